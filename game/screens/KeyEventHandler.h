#pragma once
// KeyEventHandler: the screen manager's receiver of keyboard events. It only answers whether an
// event is a keyboard event: typed keys reach the screens as window characters instead.

#include <cstdint>

#include "framework/core/TGEventHandlerObject.h"

class TGEvent;

class KeyEventHandler : public TGEventHandlerObject {
public:
    static constexpr std::int32_t TYPE_ID = 33797;
    static constexpr std::int32_t kKeyboardEventId = 0x30002;
    static constexpr std::int32_t kKeyboardEventType = 1028;
    static constexpr const char* kHandlerName = "KeyEventHandler::HandleKeyEvent";

    // Bound to the keyboard event id when the handler name is registered.
    KeyEventHandler();
    // Unbound while the event manager exists.
    ~KeyEventHandler() override;

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGEventHandlerObject::IsA(typeId); }
    const char* GetClassName() const override { return "KeyEventHandler"; }

    // True for a keyboard event.
    bool HandleKeyEvent(TGEvent* event);
    bool IsBound() const { return bound_; }

    // Registers the handler's name (once per process).
    static bool RegisterHandlers();

private:
    bool bound_ = false;
};
