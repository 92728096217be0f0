#pragma once
// The sound library brought up for a test: the sound types and handlers registered, the module's
// start-up and bindings run against the installed sound backend, the music player on a timer
// manager of the test's own, and everything taken down again at the end.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/objects/SgSoundSystem.h"
#include "audio/sound/TGMusic.h"
#include "audio/sound/TGPlayGroup.h"
#include "audio/sound/TGSoundManager.h"
#include "audio/sound/TGSoundModule.h"
#include "audio/sound/TGSoundRegion.h"
#include "framework/core/TGEventManager.h"
#include "framework/core/TGTimerManager.h"

namespace halvorn::test {

class SoundLibraryScope {
public:
    SoundLibraryScope() {
        module.Create(0);
        module.Start();
        TGMusic::Instance().SetTimerManager(&timers);
    }
    ~SoundLibraryScope() {
        TGMusic::Instance().RemoveTrack(nullptr);
        TGMusic::Instance().SetTimerManager(nullptr);
        timers.Clear();
        module.Shutdown();
        TGSoundRegion::DeleteAllRegions();
        TGPlayGroup::SetRandomSource(nullptr);
        TGEventManager::Instance().EmptyQueue();
        SgSoundSystem::ReleaseGlobal();
    }
    SoundLibraryScope(const SoundLibraryScope&) = delete;
    SoundLibraryScope& operator=(const SoundLibraryScope&) = delete;

    // One frame at `time`: the timers fire, the events are delivered, the music steps its fades
    // and the manager its sounds, in the order the application runs them.
    void Frame(float time) {
        timers.ProcessTimers(time);
        TGEventManager::Instance().ProcessEvents();
        TGMusic::Instance().Update(time);
        module.OnIdle();
        TGEventManager::Instance().ProcessEvents();
    }

    TGSoundModule module;
    TGTimerManager timers;
};

inline void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace halvorn::test
