// Feeds arbitrary bytes to the UI layout loader: read as XML (making its binary twin on the way,
// which must give the same layout) and read as a binary twin. Every loaded layout is then run:
// its frames brought in with every mode, its sequences played, its transitions stepped, its focus
// moved, and every control handed pointer events, characters, scrolls, fractions and drags.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "framework/data/TGBinaryImporter.h"
#include "framework/data/TGXMLImporter.h"
#include "framework/files/TGBufferStream.h"
#include "framework/trace/TGTrace.h"
#include "fuzz/support/FuzzTarget.h"
#include "ui/TGScene.h"
#include "ui/UIButton.h"
#include "ui/UIClasses.h"
#include "ui/UIControl.h"
#include "ui/UIControlFactory.h"
#include "ui/UIFocusControl.h"
#include "ui/UIFont.h"
#include "ui/UIFontManager.h"
#include "ui/UIFrame.h"
#include "ui/UIFrameSequence.h"
#include "ui/UIListBox.h"
#include "ui/UIProgressBar.h"
#include "ui/UISliderBar.h"
#include "ui/UITextEntry.h"
#include "ui/UITransitionList.h"

namespace ui_layout_fuzz {

namespace {

// Each control kind's own operations, with values around and beyond their ranges.
void Exercise(TGScene& scene, UIControl* control, int round) {
    const float x = static_cast<float>(control->GetX()) + 3.0f;
    const float y = static_cast<float>(control->GetY()) + 3.0f;
    if (control->IsA(UIControl::TYPE_NAVIGABLE)) {
        auto* focus = static_cast<UIFocusControl*>(control);
        for (std::int32_t event = 0; event <= 5; ++event) {
            focus->HandleMouse(x, y, event, round % 3);
        }
        focus->HandleKey(static_cast<std::int32_t>(x) + 40, static_cast<std::int32_t>(y), 1, 1);
        focus->ControlAt(x, y);
    }
    if (auto* entry = dynamic_cast<UITextEntry*>(control)) {
        for (const char16_t c : {u'a', u'\b', u'\r', u'\u0141', u'~', u'7'}) {
            entry->HandleChar(c);
        }
        entry->SetMasked(round % 2 == 0);
        entry->SetFocus(round % 2 == 1);
        entry->SetMaxCharacters(round - 1);
    } else if (auto* list = dynamic_cast<UIListBox*>(control)) {
        list->Scroll(round % 2 == 0);
        list->StepForward();
        list->StepBackward();
        list->SelectByIndex(list->GetEntryCount() - 1, true);
        list->SetCueMode(static_cast<std::uint32_t>(round));
        if (round == 2 && list->GetEntryCount() > 0) {
            list->RemoveEntryAt(0, true);
        }
    } else if (auto* bar = dynamic_cast<UIProgressBar*>(control)) {
        bar->SetFraction(round == 0 ? -0.2f : round == 1 ? 0.25f : 1.5f, true);
    } else if (auto* slider = dynamic_cast<UISliderBar*>(control)) {
        slider->DragTo(x + 1e9f * static_cast<float>(round - 1), y);
    } else if (auto* button = dynamic_cast<UIButton*>(control)) {
        button->SetState(static_cast<std::uint32_t>(round + 1));
    }
    control->SetHidden(round == 1);
    control->SetAlpha(128);
}

// What a load gave, to compare the XML read with its twin's.
std::vector<std::string> Summary(const TGScene& scene) {
    std::vector<std::string> lines;
    lines.push_back(std::to_string(scene.GetScreenWidth()) + " " + std::to_string(scene.GetScreenHeight()));
    for (const UIControl* control : scene.GetControls()) {
        lines.push_back(control->GetName() + " " + std::to_string(control->GetX()) + " " +
                        std::to_string(control->GetY()) + " " + std::to_string(control->GetWidth()) + " " +
                        std::to_string(control->GetHeight()) + " " + std::to_string(control->GetFlags()));
    }
    lines.push_back(std::to_string(scene.GetFrameCount()) + " " + std::to_string(scene.GetSequenceCount()));
    return lines;
}

void Run(TGScene& scene) {
    int mode = 0;
    for (UIFrame* frame : scene.GetFrames()) {
        frame->Activate(0.25f * static_cast<float>(mode % 3), mode % 2 == 0, mode % 3);
        ++mode;
    }
    for (UIFrameSequence* sequence : scene.GetFrameSequences()) {
        sequence->Play(true, mode++ % 3);
    }
    for (int step = 0; step < 8; ++step) {
        scene.Update(0.1f);
        scene.MoveFocus(step % 4);
        scene.HandleNavigation(step % 11, step % 2 == 1, 0, 1);
    }
    for (int round = 0; round < 3; ++round) {
        // A copy: nothing here adds or removes scene controls, but the walk must not depend on it.
        const std::vector<UIControl*> controls = scene.GetControls();
        for (UIControl* control : controls) {
            Exercise(scene, control, round);
        }
        scene.Update(0.3f);
        scene.Draw();
    }
    scene.FindControlAt(100.0f, 100.0f, UIControl::TYPE_CONTROL);
    scene.DestroyAll();
    UITransitionList::Instance().Step(0.0f);
}

bool LoadXml(TGScene& scene, std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& twin) {
    TGBufferStream stream(static_cast<std::int32_t>(bytes.size()), bytes.data(), TGBufferStream::DIRECTION_READ, false);
    TGXMLImporter reader;
    reader.SetConversion(TGXMLImporter::Conversion::TO_MEMORY, &twin);
    if (!reader.OpenStream(stream, nullptr)) {
        return false;
    }
    const bool loaded = scene.LoadLayoutFrom(reader, false);
    reader.Close();
    return loaded;
}

bool LoadTwin(TGScene& scene, const std::vector<std::uint8_t>& bytes) {
    TGBinaryImporter reader;
    return reader.OpenBytes(bytes) && scene.LoadLayoutFrom(reader, false);
}

}  // namespace

// Refused inputs are traced; the messages would only slow the run down.
HALVORN_FUZZ_INITIALIZE(UILayoutFuzz)(int*, char***) {
    TGTrace::Shutdown();
    RegisterUIClasses();
    // One font whose every character is 9 pixels wide, so that texts are measured and placed.
    auto font = std::make_unique<UIFont>();
    font->SetMetrics(14, 2, 1);
    UIGlyph glyph;
    glyph.width = 9;
    font->AddGlyph(glyph);
    UIFontManager::Instance().AddFont(0, std::move(font));
    return 0;
}

HALVORN_FUZZ_TARGET(UILayoutFuzz)(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 20) {
        return 0;
    }
    std::vector<std::uint8_t> bytes(data, data + size);
    std::vector<std::uint8_t> twin;
    {
        TGScene fromXml;
        if (LoadXml(fromXml, bytes, twin)) {
            TGScene fromTwin;
            if (!LoadTwin(fromTwin, twin) || Summary(fromTwin) != Summary(fromXml)) {
                std::abort();
            }
            Run(fromXml);
            Run(fromTwin);
        }
    }
    {
        TGScene raw;
        if (LoadTwin(raw, bytes)) {
            Run(raw);
        }
    }
    TGScene::SetLayoutVersion(1, 0);
    return 0;
}

}  // namespace ui_layout_fuzz
