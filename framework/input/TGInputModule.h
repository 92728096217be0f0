#pragma once
// TGInputModule: the module that starts the input manager, polls it once per frame and releases
// it at shut-down.

#include <cstdint>

#include "framework/module/TGModule.h"

class TGInputManager;

class TGInputModule : public TGModule {
public:
    // Device flags of the module's own initialisation: keyboard, mouse and controllers.
    static constexpr std::uint32_t kCreateDeviceFlags = 7;

    // Drives `manager` (the program's by default); the manager must outlive the module.
    explicit TGInputModule(TGInputManager* manager = nullptr);

    // Registers the four input event classes with the type-id factory; with argument 0 also
    // initialises the manager with kCreateDeviceFlags.
    void Create(std::int32_t argument) override;
    // Polls the manager, then advances its glide, inside the profiler sample
    // "TGInputModule::OnIdle".
    void OnIdle() override;
    // Releases the manager.
    void Shutdown() override;

    // Registers 1027 TGIEvent, 1028 TGKeyboardEvent, 1029 TGMouseEvent, 1030 TGGamepadEvent;
    // false when one cannot be registered.
    static bool RegisterEventClasses();

private:
    TGInputManager& manager_;
};
