#pragma once
// LobbyHelpEventHandler: the lobby help screen's receiver of the server's disconnect event, which
// shows the disconnect dialog over it.

#include <cstdint>

#include "framework/core/TGEventHandlerObject.h"

class SceneManager;
class TGEvent;

class LobbyHelpEventHandler : public TGEventHandlerObject {
public:
    static constexpr std::int32_t TYPE_ID = 33805;
    static constexpr std::int32_t kDisconnectEventId = 0x800002;
    static constexpr const char* kHandlerName = "LobbyHelpEventHandler::HandleDisconnect";

    // Bound to the disconnect event when the handler name is registered.
    explicit LobbyHelpEventHandler(SceneManager& manager);
    ~LobbyHelpEventHandler() override;

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGEventHandlerObject::IsA(typeId); }
    const char* GetClassName() const override { return "LobbyHelpEventHandler"; }

    // Pushes the disconnect dialog unless it is shown already.
    void HandleDisconnect(TGEvent* event);
    bool IsBound() const { return bound_; }

    static bool RegisterHandlers();

private:
    SceneManager& manager_;
    bool bound_ = false;
};
