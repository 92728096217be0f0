// Feeds arbitrary bytes to the UI layout loader: read as XML (making its binary twin on the way,
// which must give the same layout) and read as a binary twin. Every loaded layout is then run:
// its frames brought in with every mode, its sequences played, its transitions stepped and its
// focus moved, with a navigable stand-in registered for buttons.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/data/TGBinaryImporter.h"
#include "framework/data/TGXMLImporter.h"
#include "framework/files/TGBufferStream.h"
#include "framework/trace/TGTrace.h"
#include "ui/TGScene.h"
#include "ui/UIClasses.h"
#include "ui/UIControl.h"
#include "ui/UIControlFactory.h"
#include "ui/UIFocusControl.h"
#include "ui/UIFrame.h"
#include "ui/UIFrameSequence.h"
#include "ui/UITransitionList.h"

namespace {

class StandInButton : public UIFocusControl {
public:
    static UIControl* Make() { return new StandInButton; }
};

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
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TGTrace::Shutdown();
    RegisterUIClasses();
    UISetControlClass("BUTTON", &StandInButton::Make);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
