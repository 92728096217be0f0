// Feeds arbitrary bytes to the font file loader as XML, then measures and counts a text with
// whatever font came out (glyph records, spacing and heights as the file says).

#include <cstddef>
#include <cstdint>
#include <string>

#include "framework/data/TGXMLImporter.h"
#include "framework/files/TGBufferStream.h"
#include "framework/trace/TGTrace.h"
#include "fuzz/support/FuzzTarget.h"
#include "ui/UIClasses.h"
#include "ui/UIFont.h"

namespace ui_font_file_fuzz {

HALVORN_FUZZ_INITIALIZE(UIFontFileFuzz)(int*, char***) {
    TGTrace::Shutdown();
    RegisterUIClasses();
    return 0;
}

HALVORN_FUZZ_TARGET(UIFontFileFuzz)(const std::uint8_t* data, std::size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    TGBufferStream stream(static_cast<std::int32_t>(bytes.size()), bytes.data(), TGBufferStream::DIRECTION_READ, false);
    TGXMLImporter reader;
    reader.SetConversion(TGXMLImporter::Conversion::OFF);
    if (!reader.OpenStream(stream, nullptr)) {
        return 0;
    }
    UIFont font;
    if (font.LoadFrom(reader, false)) {
        const std::u16string text = u"Wide <c=FF0000FF>text</c> with\r\nlines <b=8>and \x4E00\x3002 glyphs";
        font.MeasureLine(text);
        font.CountLines(text, {0, 0, 120, 400}, UI_JUSTIFY_CENTER);
        font.MeasureWord(text, 5);
        for (const UIGlyph& glyph : font.GetGlyphs()) {
            font.FindGlyph(glyph.value);
        }
    }
    reader.Close();
    return 0;
}

}  // namespace ui_font_file_fuzz
