#pragma once
// Helpers of the input tests: a window that has the focus, a stepped performance counter, input
// made up through SDL's queue, and a handler that records the input events delivered.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "framework/core/TGEventHandlerObject.h"
#include "framework/core/TGEventManager.h"
#include "framework/core/TGHandlerEntry.h"
#include "framework/core/TGHandlerFunctionRegistry.h"
#include "framework/files/TGBufferStream.h"
#include "framework/input/TGGamepadEvent.h"
#include "framework/input/TGInputManager.h"
#include "framework/input/TGInputModule.h"
#include "framework/input/TGKeyboardEvent.h"
#include "framework/module/TGFrame.h"
#include "framework/platform/TGPlatform.h"
#include "platform/Clock.h"
#include "platform/EventPump.h"
#include "platform/Window.h"
#include "platform/dinput/ScanCodes.h"
#include "platform/dinput/SyntheticInput.h"
#include "tests/support/StreamBytes.h"

namespace halvorn::test {

struct KeyboardRecord {
    std::uint16_t keyCode;
    std::int32_t firstWord;
    std::int32_t secondWord;
    float time;
};

struct GamepadRecord {
    float value;
    std::int32_t controller;
    std::int32_t code;
    std::int32_t state;
    bool operator==(const GamepadRecord&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const GamepadRecord& r) {
    return out << "{" << r.value << ", " << r.controller << ", 0x" << std::hex << r.code << std::dec << ", " << r.state
               << "}";
}

// Bound to the keyboard and controller event ids for any sender while it lives.
class InputRecorder : public TGEventHandlerObject {
public:
    InputRecorder() {
        Register();
        auto& map = TGEventManager::Instance().GetHandlerMap();
        EXPECT_TRUE(map.AddHandler(TGKeyboardEvent::EVENT_ID, this, "InputRecorder::OnInput", true,
                                   TGHandlerEntry::AnyObject()));
        EXPECT_TRUE(map.AddHandler(TGGamepadEvent::EVENT_ID, this, "InputRecorder::OnInput", true,
                                   TGHandlerEntry::AnyObject()));
    }

    // Registering the name again keeps the first registration.
    static void Register() { RegisterHandlerFunction(&InputRecorder::OnInput, "InputRecorder::OnInput"); }

    static void OnInput(TGEventHandlerObject* receiver, TGEvent* event) {
        auto* self = static_cast<InputRecorder*>(receiver);
        if (auto* key = TGObjectCast<TGKeyboardEvent>(event)) {
            self->keys.push_back({key->GetKeyCode(), key->GetFirstWord(), key->GetSecondWord(), key->GetTime()});
        } else if (auto* pad = TGObjectCast<TGGamepadEvent>(event)) {
            self->pads.push_back({pad->GetValue(), pad->GetController(), pad->GetCode(), pad->GetState()});
        }
    }

    std::vector<std::uint16_t> KeyCodes() const {
        std::vector<std::uint16_t> codes;
        for (const KeyboardRecord& key : keys) {
            codes.push_back(key.keyCode);
        }
        return codes;
    }

    std::vector<KeyboardRecord> keys;
    std::vector<GamepadRecord> pads;
};

// A shown main window with the focus, a performance counter that moves only when told (in
// microseconds, starting at 10 s), and a manager initialised on the window and polled once so
// that its devices are acquired. The manager's input module is in the module list, started and
// enabled, so that a frame polls it as the program's frame does.
class InputTest : public ::testing::Test {
protected:
    static constexpr std::int64_t kStart = 10'000'000;

    void SetUp() override {
        window_ = platform::CreateWindow("Halvorn", 640, 480);
        ASSERT_NE(window_, nullptr);
        TGPlatform::Instance().SetMainWindow(window_.get());
        SetFocus(true);
        TGModule::AddToList(&frameModule_);
        frameModule_.Start();
        frameModule_.Enable();
    }

    void TearDown() override {
        TGModule::RemoveFromList(&frameModule_);
        manager_.Release();
        TGEventManager::Instance().ProcessEvents();
        TGPlatform::Instance().SetMainWindow(nullptr);
    }

    void Start(std::uint32_t flags = TGInputManager::DEVICE_KEYBOARD | TGInputManager::DEVICE_MOUSE) {
        manager_.Init(flags);
        Frame();
    }

    void SetFocus(bool gained) {
        ASSERT_TRUE(platform::dinput::PushFocusChange(window_.get(), gained));
        platform::EventPump::Instance().Pump();
    }

    // One frame as the game runs it: SDL's queue, the input module's step, the event drain.
    static void Frame() { TGRunFrame(); }

    // A frame at the time `microseconds` after the start.
    void FrameAt(std::int64_t microseconds) {
        clock_.Set(kStart + microseconds);
        Frame();
    }

    static void Key(std::uint8_t key, bool down) { ASSERT_TRUE(platform::dinput::PushKey(key, down)); }

    platform::SteppableClock clock_{1'000'000, kStart};
    platform::UniqueWindow window_;
    TGInputManager manager_;
    TGInputModule frameModule_{&manager_};  // declared after the manager, which it polls
};

}  // namespace halvorn::test
