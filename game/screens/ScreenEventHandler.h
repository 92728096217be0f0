#pragma once
// ScreenEventHandler: the server events one online screen listens to while it is shown. Each
// binding names its handler as the event manager knows it; the screen supplies what the event
// does. The disconnect event's reaction is shared: the disconnect dialog, unless it is shown.

#include <cstdint>
#include <functional>
#include <map>

#include "framework/core/TGEventHandlerObject.h"

class SceneManager;
class TGEvent;

// Main thread only; lives while its screen is shown.
class ScreenEventHandler : public TGEventHandlerObject {
public:
    static constexpr std::int32_t kDisconnectEventId = 0x800002;
    using Action = std::function<void(TGEvent* event)>;

    ScreenEventHandler(std::int32_t typeId, const char* className);
    ~ScreenEventHandler() override;

    std::int32_t GetTypeId() const override { return typeId_; }
    bool IsA(std::int32_t typeId) const override { return typeId == typeId_ || TGEventHandlerObject::IsA(typeId); }
    const char* GetClassName() const override { return className_; }

    // Binds the event under the handler's name (registered first when it is not yet); false when
    // the binding failed.
    bool Bind(std::int32_t eventId, const char* handlerName, Action action);
    // Binds the disconnect event to the shared reaction.
    bool BindDisconnect(const char* handlerName, SceneManager& manager);
    // Runs the action bound to the event's id.
    void Handle(TGEvent* event);

    // The shared disconnect reaction.
    static void ShowServerDisconnect(SceneManager& manager);

private:
    std::int32_t typeId_;
    const char* className_;
    std::map<std::int32_t, Action> actions_;
    bool bound_ = false;
};
