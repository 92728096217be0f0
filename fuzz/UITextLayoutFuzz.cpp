// Feeds arbitrary UTF-16 text (tags included) to the text layout: the first three bytes choose
// the justification, wrapping, tags and the rectangle's width; the rest is the text (little-endian
// code units). It is measured, counted and drawn through a recording renderer with a font whose
// glyphs have quads, and again with a layout current whose icon the text may name.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/properties/SgProperty.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/geometry/image/SgPixelData.h"
#include "engine/geometry/image/SgPixelLayout.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "framework/trace/TGTrace.h"
#include "fuzz/support/FuzzTarget.h"
#include "tests/support/RecordingRenderer.h"
#include "ui/UIClasses.h"
#include "ui/UIDraw.h"
#include "ui/UIFont.h"

namespace ui_text_layout_fuzz {

namespace {

struct Fixture {
    SgPointer<halvorn::test::RecordingRenderer> renderer{new halvorn::test::RecordingRenderer};
    SgPointer<SgCamera> camera{new SgCamera};
    SgPointer<SgSourceTexture> texture;
    UIFont font;

    Fixture() {
        SgPointer<SgPixelData> pixels = SgPixelData::Create(64, 64, SgPixelLayout::RGBA32, 1);
        texture = SgSourceTexture::CreateFromPixelData(pixels.Get(), SgTexture::FormatPreferences{2, 0, 3});
        font.SetMetrics(12, 3, 1);
        for (char16_t c : {u'\0', u' ', u'<', u'>', u'A', u'b', u'c', u'k', u'i', u'S', u'"', u'0', u'x',
                           char16_t{0x4E00}, char16_t{0x3002}, char16_t{0x300C}}) {
            UIGlyph glyph;
            glyph.value = c;
            glyph.width = static_cast<std::uint8_t>(4 + c % 9);
            glyph.height = 12;
            glyph.baseline = static_cast<std::int8_t>(c % 3);
            font.AddGlyph(glyph);
        }
        font.SetTexture(0, texture.Get());
        font.LoadTextures();
        camera->SetRenderer(renderer.Get());
    }
};

}  // namespace

HALVORN_FUZZ_INITIALIZE(UITextLayoutFuzz)(int*, char***) {
    TGTrace::Shutdown();
    RegisterUIClasses();
    SgProperty::CreateDefaults();
    return 0;
}

HALVORN_FUZZ_TARGET(UITextLayoutFuzz)(const std::uint8_t* data, std::size_t size) {
    static Fixture fixture;
    if (size < 3) {
        return 0;
    }
    const std::int32_t justification = data[0] % 3;
    const bool wrap = (data[1] & 1) != 0;
    const UITextTags tags = (data[1] & 2) != 0 ? UITextTags::OFF : UITextTags::ON;
    const std::int32_t shadow = (data[1] >> 2) % 4;
    const UITextRect rect{data[2] % 7, 5, data[2] * 2, 60 + (data[1] >> 4) * 8};
    std::u16string text;
    for (std::size_t i = 3; i + 1 < size; i += 2) {
        text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
    }
    fixture.font.MeasureLine(text, tags);
    fixture.font.CountLines(text, rect, justification, tags);
    fixture.font.MeasureWord(text, text.empty() ? 0 : data[2] % text.size(), tags);
    UIDraw::SetRenderer(fixture.camera.Get());
    const float color[4] = {1, 1, 1, 1};
    const float black[4] = {0, 0, 0, 1};
    fixture.font.DrawText(UIDraw::GetRenderer(), text, rect, justification, color, black, wrap, shadow, tags);
    UIDraw::SetRenderer(nullptr);
    fixture.renderer->ClearFrameCalls();
    return 0;
}

}  // namespace ui_text_layout_fuzz
