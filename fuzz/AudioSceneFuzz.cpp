// Fuzz target of scene files holding the audio classes (sources, the listener, the sound system),
// loaded against the recording sound library: any input must load or fail cleanly, a file that
// loads saves, loads and saves again to the same bytes, and no engine object may stay behind once
// the sources have left the sound system's list.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "audio/objects/SgAudioClasses.h"
#include "audio/objects/SgListener.h"
#include "audio/objects/SgSoundSystem.h"
#include "engine/animation/SgTimeController.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "fuzz/support/FuzzTarget.h"
#include "platform/sound/fake/FakeSoundLibrary.h"

namespace audio_scene_fuzz {

HALVORN_FUZZ_TARGET(AudioSceneFuzz)(const std::uint8_t* data, std::size_t size) {
    static platform::sound::FakeSoundLibrary fake;
    static const bool ready = [] {
        RegisterEngineClasses();
        RegisterAudioClasses();
        platform::sound::SetSoundLibrary(&fake);
        fake.providers = {{platform::sound::kHardwareProviderName, 8, 0},
                          {platform::sound::kSoftwareProviderName, 16, 0}};
        SgSoundSystem::Get()->Startup("./data/Miles");
        return true;
    }();
    (void)ready;
    SgSoundSystem* system = SgSoundSystem::Get();
    const float scale = system->GetUnitScale();
    const std::uint32_t live = SgRefObject::GetLiveObjectCount();
    {
        SgStream stream;
        if (stream.LoadFromMemory(std::span<const std::uint8_t>(data, size))) {
            std::vector<std::uint8_t> saved;
            SgStream again;
            std::vector<std::uint8_t> resaved;
            if (!stream.SaveToMemory(saved) || !again.LoadFromMemory(saved) || !again.SaveToMemory(resaved) ||
                resaved != saved) {
                std::abort();
            }
            for (std::uint32_t i = 0; i < stream.GetTopObjectCount(); ++i) {
                if (SgObject* object = stream.GetTopObject(i)) {
                    SgPointer<SgObject> copy = object->Clone();
                    object->IsEqualTo(copy);
                }
            }
        }
    }
    system->RemoveAllSources();
    system->SetUnitScale(scale);
    // A listener record fills the system's own listener; what it attached goes again.
    SgListener* listener = system->GetListener();
    listener->DetachAllProperties();
    listener->SetExtraData(nullptr);
    while (SgTimeController* controller = listener->GetControllers()) {
        listener->RemoveController(controller);
    }
    if (SgRefObject::GetLiveObjectCount() != live) {
        std::abort();
    }
    return 0;
}

}  // namespace audio_scene_fuzz
