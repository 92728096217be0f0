// Sound start-up and handle pools against the recording fake: the hardware and no-hardware
// provider cases, lending and returning handles, failed start-ups and the shut-down order.

#include "audio/objects/TGSoundHandleManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "audio/objects/SgProvider_Info.h"
#include "audio/objects/SgSoundSystem.h"
#include "platform/sound/fake/FakeSoundLibrary.h"
#include "tests/framework/core/CoreTestSupport.h"

namespace tg_sound_handle_manager_test {

namespace {

using platform::sound::FakeSoundLibrary;
using platform::sound::Handle;
using platform::sound::kHardwareProviderName;
using platform::sound::kSoftwareProviderName;

// `installed` is declared before `manager`, so the fake is active before the manager exists and
// still active when it is destroyed. TearDown shuts the manager down and releases the global so
// that each test starts with a fresh system.
class TGSoundHandleManagerTest : public ::testing::Test {
protected:
    void TearDown() override {
        manager.Shutdown();
        SgSoundSystem::ReleaseGlobal();
    }

    // The lookup is by exact name in the global system and returns null for a provider the fake
    // does not list.
    SgProvider_Info* Provider(const char* name) { return SgSoundSystem::Get()->FindProvider(name); }

    halvorn::test::TraceCapture trace;
    FakeSoundLibrary fake;
    platform::sound::ScopedSoundLibrary installed{fake};
    TGSoundHandleManager manager;
};

TEST_F(TGSoundHandleManagerTest, ProviderCasesGiveTheHandleCounts) {
    struct Case {
        const char* name;
        std::vector<FakeSoundLibrary::ProviderScript> providers;
        std::int32_t hardware;  // -1: no pool
        std::int32_t software;
        std::int32_t cap;
        std::int32_t plain;
    } cases[] = {
        {"eight hardware handles", {{kHardwareProviderName, 8, 0}, {kSoftwareProviderName, 64, 0}}, 8, 16, 24, 16},
        {"no hardware", {{kSoftwareProviderName, 64, 0}}, -1, 16, 16, 16},
        {"plenty of hardware", {{kHardwareProviderName, 100, 0}, {kSoftwareProviderName, 64, 0}}, 32, -1, 32, 16},
    };
    // The manager aims for 32 slots. With 8 hardware handles it takes those 8 plus 16 software,
    // giving a cap of 24 and the traced shortfall. With 100 hardware handles all 32 come from
    // hardware and no software pool is made. The plain 2D pool is always 16.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.providers = c.providers;
        ASSERT_TRUE(manager.Startup(nullptr, "./data/Miles"));
        EXPECT_TRUE(manager.AreHandlesReserved());
        SgProvider_Info* hardware = Provider(kHardwareProviderName);
        EXPECT_EQ(hardware != nullptr ? manager.GetFreeCount(hardware) : -1, c.hardware);
        EXPECT_EQ(manager.GetFreeCount(Provider(kSoftwareProviderName)), c.software);
        EXPECT_EQ(manager.GetHandleCap(), c.cap);
        EXPECT_EQ(manager.GetFreeCount(nullptr), c.plain);
        EXPECT_EQ(manager.GetSlotCount(), 32);
        EXPECT_EQ(manager.GetOutputRate(), 22050u);
        EXPECT_EQ(manager.GetOutputBits(), 16);
        // Every 3D handle had its effects level set to 0.
        EXPECT_EQ(fake.CallsStartingWith("Set3DSampleEffectsLevel").size(),
                  static_cast<std::size_t>(std::max(c.hardware, 0) + std::max(c.software, 0)));
        // The listener takes a 3D handle of its own.
        EXPECT_NE(SgSoundSystem::Get()->GetListener()->GetHandle(), 0u);
        // Shutting down inside the loop lets the next case start up again. The live count then
        // checks that the listener's handle was returned too.
        manager.Shutdown();
        EXPECT_FALSE(manager.IsStarted());
        EXPECT_EQ(fake.LiveHandleCount(), 0u) << "every handle and the listener went back";
        fake.ClearCalls();
    }
    EXPECT_TRUE(trace.Contains("Tried to allocate 32 sound handles, but only 24 are available."));
    EXPECT_TRUE(trace.Contains("Reserved 8 handles for provider Halvorn Hardware 3D Audio"));
    EXPECT_TRUE(trace.Contains("Reserved 16 handles for provider NULL"));
}

TEST_F(TGSoundHandleManagerTest, TakingAndReleasingHandles) {
    fake.providers = {{kHardwareProviderName, 8, 0}, {kSoftwareProviderName, 64, 0}};
    ASSERT_TRUE(manager.Startup(nullptr, "./data/Miles"));
    SgProvider_Info* hardware = Provider(kHardwareProviderName);
    SgProvider_Info* software = Provider(kSoftwareProviderName);

    // 3D handles come from the hardware pool first, then from the software pool, then none.
    std::vector<Handle> taken;
    std::set<Handle> distinct;
    // 24 is the 8 hardware handles plus the 16 software ones.
    for (int i = 0; i < 24; ++i) {
        SgProvider_Info* provider = nullptr;
        const Handle handle = manager.TakeHandle(provider, false);
        ASSERT_NE(handle, 0u) << i;
        EXPECT_EQ(provider, i < 8 ? hardware : software) << i;
        taken.push_back(handle);
        distinct.insert(handle);
    }
    EXPECT_EQ(distinct.size(), 24u);
    SgProvider_Info* provider = hardware;
    // When nothing is left, TakeHandle returns 0 and sets the provider to null, even though it was
    // passed in non-null.
    EXPECT_EQ(manager.TakeHandle(provider, false), 0u);
    EXPECT_EQ(provider, nullptr);
    EXPECT_EQ(manager.GetInUseCount(hardware), 8);
    EXPECT_EQ(manager.GetFreeCount(software), 0);

    // 2D handles come from the plain pool, with no provider.
    for (int i = 0; i < 16; ++i) {
        ASSERT_NE(manager.TakeHandle(provider, true), 0u) << i;
        EXPECT_EQ(provider, nullptr);
    }
    // The seventeenth 2D take fails because the plain pool holds 16.
    EXPECT_EQ(manager.TakeHandle(provider, true), 0u);

    // A returned handle is lent again; a second return of it is refused and traced.
    EXPECT_TRUE(manager.ReleaseHandle(taken[3]));
    EXPECT_EQ(manager.GetFreeCount(hardware), 1);
    // A released handle returns to its own pool and is the next one lent from there, with that
    // pool's provider.
    EXPECT_EQ(manager.TakeHandle(provider, false), taken[3]);
    EXPECT_EQ(provider, hardware);
    EXPECT_TRUE(manager.ReleaseHandle(taken[20]));
    EXPECT_FALSE(manager.ReleaseHandle(taken[20]));
    char text[64];
    // The trace prints the handle in hex.
    std::snprintf(text, sizeof text, "Tried to release an invalid sound handle: %x", taken[20]);
    EXPECT_TRUE(trace.Contains(text));
    // A handle that was never lent is refused as well.
    EXPECT_FALSE(manager.ReleaseHandle(0xABCDu));
}

TEST_F(TGSoundHandleManagerTest, FailedStartUpsLeaveNothingOpen) {
    struct Case {
        const char* name;
        std::vector<FakeSoundLibrary::ProviderScript> providers;
        bool quickStartupFails;
        std::int32_t plainHandles;
        const char* traced;
    } cases[] = {
        {"no output", {{kSoftwareProviderName, 64, 0}}, true, 64, "SgSoundSystem Startup failed: no output device"},
        {"no provider", {}, false, 64, "SgSoundSystem Startup failed"},
        {"provider does not open", {{kSoftwareProviderName, 64, 5}}, false, 64, "SgSoundSystem Startup failed"},
        {"no 3D handle", {{kSoftwareProviderName, 0, 0}}, false, 64, "but only 0 are available"},
        {"no 2D handle", {{kSoftwareProviderName, 64, 0}}, false, 0, "Reserved 0 handles for provider NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.providers = c.providers;
        fake.quickStartupFails = c.quickStartupFails;
        fake.sampleHandleLimit = c.plainHandles;
        // Each case fails at a different stage of start-up, and every one must leave the output
        // closed and no handles alive.
        EXPECT_FALSE(manager.Startup(nullptr, "./data/Miles"));
        EXPECT_FALSE(manager.IsStarted());
        EXPECT_TRUE(trace.Contains(c.traced));
        EXPECT_EQ(fake.LiveHandleCount(), 0u);
        EXPECT_FALSE(fake.IsOutputOpen());
        SgProvider_Info* provider = nullptr;
        // After a failed start-up no handle can be taken.
        EXPECT_EQ(manager.TakeHandle(provider, false), 0u);
    }
}

TEST_F(TGSoundHandleManagerTest, StartUpAndShutDownOrder) {
    ASSERT_TRUE(manager.Startup(nullptr, "./data/Miles"));
    // A second start-up returns the started flag and does not run the start-up steps again.
    EXPECT_TRUE(manager.Startup(nullptr, "./data/Miles")) << "a second start-up answers the flag";
    const std::vector<std::string> head(fake.calls.begin(), fake.calls.begin() + 5);
    EXPECT_EQ(head, (std::vector<std::string>{"SetRedistDirectory(./data/Miles)", "Startup()",
                                              "QuickStartup(1,0,0,0,0)", "QuickHandles()", "Open3DProvider(16)"}));
    EXPECT_EQ(fake.calls[5], "Close3DProvider(16)");
    fake.ClearCalls();
    manager.Shutdown();
    ASSERT_GE(fake.calls.size(), 3u);
    const std::vector<std::string> tail(fake.calls.end() - 3, fake.calls.end());
    // Shut-down ends by closing the output, then the quick layer, then the library itself.
    EXPECT_EQ(tail, (std::vector<std::string>{"WaveOutClose(1)", "QuickShutdown()", "Shutdown()"}));
    EXPECT_FALSE(fake.IsProviderOpen(16));
}

}  // namespace

}  // namespace tg_sound_handle_manager_test
