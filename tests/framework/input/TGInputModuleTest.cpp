/*
 * Tests TGInputModule against the test fixture's input manager. Create registers four event type
 * ids with the object factory whatever its argument, but the device flags are set only when the
 * argument is zero. After Start, each OnIdle polls the devices, so keys and mouse motion pumped
 * through the platform event pump reach the manager. Shutdown clears the flags and the first
 * controller, and later input no longer arrives.
 */
#include "framework/input/TGInputModule.h"

#include <gtest/gtest.h>

#include <memory>

#include "framework/core/TGObjectFactory.h"
#include "tests/framework/input/InputTestSupport.h"

namespace tg_input_module_test {

namespace {

using namespace platform::dinput;
using halvorn::test::InputTest;

using InputModule = InputTest;

TEST_F(InputModule, CreateRegistersTheEventClassesAndInitialisesOnlyWithArgumentZero) {
    // Unregistering first means the later lookups succeed only if Create itself registered each
    // id.
    for (const std::int32_t typeId : {1027, 1028, 1029, 1030}) {
        TGObjectFactory::Unregister(typeId);
    }
    TGInputModule module(&manager_);
    module.Create(1);
    for (const std::int32_t typeId : {1027, 1028, 1029, 1030}) {
        std::unique_ptr<TGObject> object(CreateObjectByTypeId(typeId, 0));
        ASSERT_NE(object, nullptr) << typeId;
        EXPECT_EQ(object->GetTypeId(), typeId);
    }
    EXPECT_EQ(manager_.GetDeviceFlags(), 0u) << "created with another argument: no devices";

    module.Create(0);
    EXPECT_EQ(manager_.GetDeviceFlags(), 7u);
}

TEST_F(InputModule, EachIdlePollsTheDevicesAndShutdownReleasesThem) {
    TGInputModule module(&manager_);
    module.Create(0);
    module.Start();
    module.OnIdle();  // acquires
    Key(DIK_A, true);
    ASSERT_TRUE(PushMouseMotion(64, 0));
    // Queued key and motion events reach the module only once the pump runs, so the pump must come
    // before the OnIdle that reads them.
    platform::EventPump::Instance().Pump();
    module.OnIdle();
    EXPECT_EQ(manager_.GetHeldKeys(), (std::vector<std::uint16_t>{DIK_A}));
    EXPECT_FLOAT_EQ(manager_.GetPositionX(), 0.6f);

    module.Stop();
    module.Shutdown();
    EXPECT_EQ(manager_.GetDeviceFlags(), 0u);
    EXPECT_EQ(manager_.GetController(0), nullptr);
    Key(DIK_B, true);
    platform::EventPump::Instance().Pump();
    module.OnIdle();  // nothing left to poll
    // Still only DIK_A: the press of DIK_B after Shutdown never reaches the manager.
    EXPECT_EQ(manager_.GetHeldKeys(), (std::vector<std::uint16_t>{DIK_A}));
}

}  // namespace

}  // namespace tg_input_module_test
