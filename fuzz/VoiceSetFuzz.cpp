// Feeds arbitrary bytes to the voice-set loader (as a voice file) and to the trigger handler (as
// an event's buffer), then fires every trigger the file may name and runs the queue through.

#include <cstddef>
#include <cstdint>
#include <string>

#include "audio/voice/VoiceLine.h"
#include "audio/voice/VoiceManager.h"
#include "framework/core/TGBufferEvent.h"
#include "framework/data/TGStringTable.h"
#include "framework/data/TGStringTableWriter.h"
#include "framework/data/TGXMLImporter.h"
#include "framework/files/TGBufferStream.h"
#include "framework/trace/TGTrace.h"
#include "fuzz/support/FuzzTarget.h"
#include "platform/sound/fake/FakeSoundLibrary.h"

namespace voice_set_fuzz {

namespace {

// Panel hooks that play the next queued line as soon as the panel is asked to open, so lines
// advance with no screen; closing does nothing.
class OpenAtOnce : public VoicePanelHooks {
public:
    explicit OpenAtOnce(VoiceManager& manager) : manager_(manager) {}
    // Reaches back into the manager it was built with, so a manager that calls this hook is
    // re-entered.
    void OpenVoicePanel(VoiceLine&, bool) override { manager_.PlayNextQueuedLine(); }
    void CloseVoicePanel(bool) override {}

private:
    VoiceManager& manager_;
};

// Built once on first use and never freed, so every input shares it. The entries' third values
// include a relative path with backslash parent steps and a 400-character string.
TGStringTable& Table() {
    static TGStringTable* table = [] {
        TGStringTableWriter writer(0);
        writer.AddEntry("A", u"a line", "a", 0);
        writer.AddEntry("B", u"another line of text", "..\\..\\b", 0);
        writer.AddEntry("C", u"c", std::string(400, 'c'), 0);
        auto* t = new TGStringTable();
        t->LoadBytes(writer.Build(), "fuzz.tgl");
        return t;
    }();
    return *table;
}

}  // namespace

HALVORN_FUZZ_INITIALIZE(VoiceSetFuzz)(int*, char***) {
    TGTrace::Shutdown();
    // Static, so the library set here outlives every input.
    static platform::sound::FakeSoundLibrary fake;
    platform::sound::SetSoundLibrary(&fake);
    VoiceLine::RegisterHandlers();
    VoiceManager::RegisterHandlers();
    return 0;
}

HALVORN_FUZZ_TARGET(VoiceSetFuzz)(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) {
        return 0;
    }
    // Each input gets a fresh manager, so no state carries over between inputs.
    VoiceManager voices;
    OpenAtOnce hooks(voices);
    voices.SetHooks(&hooks);
    voices.SetStringTable(&Table());
    {
        std::string text(reinterpret_cast<const char*>(data), size);
        TGBufferStream stream(static_cast<std::int32_t>(text.size()), text.data(), TGBufferStream::DIRECTION_READ,
                              false);
        TGXMLImporter reader;
        // When the importer refuses the bytes, no voice sets are loaded, but the event and the
        // triggers below still run.
        if (reader.OpenStream(stream, nullptr)) {
            voices.LoadVoiceSets(reader);
        }
    }
    auto* event = new TGBufferEvent();
    event->SetEventId(VoiceManager::EVENT_TRIGGER_VOICE_SET);
    event->SetTime(1.0f);
    // The same raw bytes, unparsed, become the trigger event's buffer.
    event->SetBuffer(data, static_cast<std::int32_t>(size), false);
    voices.HandleTriggerVoiceSet(event);
    event->Release();
    // Each name is fired at time 2 and again at time 20.
    for (const char* trigger : {"Always", "A", "Attack", "Nag", "MissionWin"}) {
        voices.TriggerVoiceSet(trigger, 2.0f, nullptr, false);
        voices.TriggerVoiceSet(trigger, 20.0f, nullptr, false);
    }
    // Steps of 0.25 from time 0, at most 200 of them (up to 49.75), stopping early once the
    // manager is idle.
    for (int k = 0; k < 200 && !voices.IsIdle(); ++k) {
        voices.Update(static_cast<float>(k) * 0.25f);
    }
    voices.Clear();
    return 0;
}

}  // namespace voice_set_fuzz
