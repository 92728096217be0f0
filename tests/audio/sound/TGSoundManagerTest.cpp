// The sound manager against the recording fake: named sounds and their playing copies, handles
// and priority eviction, the shared file cache, volume setters, regions and their state, and the
// delete-sound event.

#include "audio/sound/TGSoundManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "audio/sound/TGSound.h"
#include "audio/sound/TGSoundRegion.h"
#include "platform/sound/fake/FakeSoundLibrary.h"
#include "tests/audio/SoundLibraryTestSupport.h"
#include "tests/framework/core/CoreTestSupport.h"
#include "tests/support/SoundSamples.h"

namespace tg_sound_manager_test {

namespace {

using halvorn::test::PcmWavFile;
using halvorn::test::SineSamples;
using platform::sound::FakeSoundLibrary;

class TGSoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(manager.IsStarted());
        const auto tone = PcmWavFile(22050, 1, SineSamples(22050, 1, 2205));
        halvorn::test::WriteFile(std::filesystem::current_path() / "fx.wav", tone);
        halvorn::test::WriteFile(std::filesystem::current_path() / "fx3.wav", tone);
    }

    std::string Path(const char* name) { return (std::filesystem::current_path() / name).string(); }

    halvorn::test::TraceCapture trace;
    FakeSoundLibrary fake;
    platform::sound::ScopedSoundLibrary installed{fake};
    halvorn::test::SoundLibraryScope library;
    TGSoundManager& manager = TGSoundManager::Instance();
};

TEST_F(TGSoundManagerTest, ANamedSoundPlayedThreeTimesGivesThreeCopiesSharingOneFile) {
    auto* named = new TGSound(Path("fx.wav").c_str(), "Shot", 0);
    ASSERT_TRUE(named->IsLoaded());
    std::set<std::uint32_t> handles;
    std::set<TGSound*> copies;
    for (int i = 0; i < 3; ++i) {
        const std::uint32_t handle = manager.PlaySound("Shot");
        ASSERT_NE(handle, 0u);
        handles.insert(handle);
        TGSound* copy = manager.GetSoundByHandle(handle);
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(copy->IsSingleShot());
        EXPECT_EQ(copy->IsDone(), TGSound::kPlaying);
        copies.insert(copy);
    }
    EXPECT_EQ(handles.size(), 3u);
    EXPECT_EQ(copies.size(), 3u);
    EXPECT_EQ(manager.GetCachedFileCount(), 1u);
    EXPECT_EQ(fake.CallsStartingWith("FileRead").size(), 1u) << "the file is read once";

    // Copies that played out are stopped and freed; the named sound keeps the file cached.
    for (std::uint32_t handle : handles) {
        fake.SetStatus(manager.GetSoundByHandle(handle)->GetSource()->GetHandle(), platform::sound::kStatusDone);
    }
    manager.Update(true);
    for (std::uint32_t handle : handles) {
        EXPECT_EQ(manager.GetSoundByHandle(handle), nullptr);
    }
    EXPECT_EQ(manager.GetCachedFileCount(), 1u);
    // A second named sound of the same file shares the entry; the entry goes with the last user.
    new TGSound(Path("fx.wav").c_str(), "Shot2", 0);
    EXPECT_EQ(manager.GetCachedFileCount(), 1u);
    delete named;
    EXPECT_EQ(manager.GetCachedFileCount(), 1u) << "still held by the other sound";
    EXPECT_EQ(manager.PlaySound("Shot2") != 0, true);
    EXPECT_EQ(fake.CallsStartingWith("FileRead").size(), 1u) << "never cached twice";
    // Deleting by name stops the playing copies too, and with them goes the last user of the file.
    EXPECT_TRUE(manager.DeleteSoundByName("Shot2"));
    EXPECT_EQ(manager.GetCachedFileCount(), 0u);
    EXPECT_EQ(manager.GetCachedBytes(), 0u);
}

TEST_F(TGSoundManagerTest, FullSlotsEvictOnlyForAHigherPriorityAndOldHandlesGoStale) {
    new TGSound(Path("fx.wav").c_str(), "Flat", 0);
    new TGSound(Path("fx3.wav").c_str(), "Spatial", TGSound::kFlag3D);
    auto* music = new TGSound(Path("fx.wav").c_str(), "Tune", 0);
    music->SetPriority(1.0f);
    std::vector<std::uint32_t> handles;
    // The fake gives 16 3D and 16 2D handles: together they fill the 32 slots.
    for (int i = 0; i < 16; ++i) {
        handles.push_back(manager.PlaySound("Flat"));
        handles.push_back(manager.PlaySound("Spatial"));
    }
    ASSERT_EQ(manager.GetSlotCount(), 32);
    for (std::uint32_t handle : handles) {
        ASSERT_NE(handle, 0u);
    }
    EXPECT_EQ(manager.PlaySound("Spatial"), 0u) << "an equal priority cannot evict";
    const std::uint32_t first = handles.front();
    TGSound* evicted = manager.GetSoundByHandle(first);
    ASSERT_NE(evicted, nullptr);
    const std::uint32_t tune = manager.PlaySound("Tune");
    // The first priority-0.5 sound's slot, with a handle base moved on by the slot count.
    EXPECT_EQ(tune, first + 32u);
    EXPECT_EQ(manager.GetSoundByHandle(first), nullptr) << "the old handle is stale";
    ASSERT_NE(manager.GetSoundByHandle(tune), nullptr);
    EXPECT_EQ(manager.GetSoundByHandle(tune)->GetName(), "Tune");
    // A stale handle stops nothing.
    EXPECT_TRUE(manager.StopSoundByHandle(first));
    EXPECT_NE(manager.GetSoundByHandle(tune), nullptr);
}

// A button's click (a tenth of a second) pressed forty times: each play gives its 2D handle back
// once the library has played it out. Plays that never end hold their handles: the seventeenth
// then finds none.
TEST_F(TGSoundManagerTest, SoundsThatPlayedOutGiveTheir2DHandlesBack) {
    new TGSound(Path("fx.wav").c_str(), "Click", 0);
    for (int i = 0; i < 40; ++i) {
        const std::uint32_t handle = manager.PlaySound("Click");
        ASSERT_NE(handle, 0u) << "click " << i;
        fake.AdvancePlays(0.05f);
        manager.Update(true);
        ASSERT_NE(manager.GetSoundByHandle(handle), nullptr) << "half-way through it still plays";
        fake.AdvancePlays(0.06f);
        manager.Update(true);
        EXPECT_EQ(manager.GetSoundByHandle(handle), nullptr) << "played out";
    }
    EXPECT_EQ(manager.GetHandleManager().GetInUseCount(nullptr), 0);
    EXPECT_EQ(trace.Text().find("No more 2D sound handles"), std::string::npos);

    int played = 0;
    while (manager.PlaySound("Click") != 0 && played < 40) {
        ++played;
        manager.Update(true);
    }
    EXPECT_EQ(played, 16) << "the 2D handles, all lent to plays that never end";
    EXPECT_NE(trace.Text().find("No more 2D sound handles"), std::string::npos);
}

TEST_F(TGSoundManagerTest, VolumeSettersClampToTheUnitRange) {
    struct Case {
        float given;
        float stored;
    } cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.25f, 0.25f}};
    for (const Case& c : cases) {
        manager.SetMasterVolume(c.given);
        manager.SetEffectsVolume(c.given);
        manager.SetVoiceVolume(c.given);
        manager.SetDuckVolume(c.given);
        EXPECT_EQ(manager.GetMasterVolume(), c.stored);
        EXPECT_EQ(manager.GetEffectsVolume(), c.stored);
        EXPECT_EQ(manager.GetVoiceVolume(), c.stored);
        EXPECT_EQ(manager.GetDuckLevel(), c.stored);
    }
    manager.SetMasterVolume(1.0f);
    manager.SetEffectsVolume(1.0f);
    manager.SetVoiceVolume(1.0f);
    manager.SetDuckVolume(0.8f);
}

TEST_F(TGSoundManagerTest, ADisabledRegionStopsItsSoundsAndLetsThemPlayAgain) {
    auto* region = new TGSoundRegion("Main");
    auto* named = new TGSound(Path("fx3.wav").c_str(), "Hum", TGSound::kFlag3D);
    region->AddSound(named);
    const std::uint32_t handle = manager.PlaySound("Hum");
    ASSERT_NE(handle, 0u);
    region->SetState(TGSoundRegion::kDisabled);
    EXPECT_EQ(manager.GetSoundByHandle(handle), nullptr);
    EXPECT_EQ(manager.PlaySound("Hum"), 0u) << "a disabled sound does not play";
    region->SetState(TGSoundRegion::kEnabled);
    EXPECT_NE(manager.PlaySound("Hum"), 0u);

    // A second "Main" replaces the first, which lets its sounds go.
    new TGSoundRegion("Main");
    EXPECT_TRUE(trace.Contains("Duplicate region (Main) created.  Deleting old region."));
    EXPECT_EQ(named->GetRegion(), nullptr);
}

TEST_F(TGSoundManagerTest, AStoppedSoundMarkedForUnloadingDeletesItsNamedSound) {
    auto* named = new TGSound(Path("fx.wav").c_str(), "Once", 0);
    named->SetUnloadAfterStop(true);
    const std::uint32_t handle = manager.PlaySound("Once");
    ASSERT_NE(handle, 0u);
    manager.StopSoundByHandle(handle);
    EXPECT_TRUE(trace.Contains("Unloading single-shot sound \"Once\"..."));
    EXPECT_NE(manager.FindSound("Once"), nullptr);
    library.Frame(0.0f);
    EXPECT_EQ(manager.FindSound("Once"), nullptr);
}

TEST_F(TGSoundManagerTest, MissingFilesFailOnceAndAreNotRetried) {
    auto* missing = new TGSound(Path("none.wav").c_str(), "Gone", 0);
    EXPECT_TRUE(missing->HasLoadFailed());
    EXPECT_EQ(manager.PlaySound("Gone"), 0u);
    EXPECT_TRUE(trace.Contains("Failed to load sound file"));
    EXPECT_EQ(fake.CallsStartingWith("FileRead").size(), 1u);
}

}  // namespace

}  // namespace tg_sound_manager_test
