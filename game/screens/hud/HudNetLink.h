#pragma once
// HudNetLink: the HUD's link to the network front of the run (the front-end module's NetHandler,
// looked up at each call, so a front made or dropped later is followed). Without a front it is
// not connected, has no names and sends nothing. Main thread only.

#include <functional>

#include "game/screens/hud/HudChatLink.h"

class NetHandler;

class HudNetLink final : public HudChatLink {
public:
    explicit HudNetLink(std::function<NetHandler*()> front) : front_(std::move(front)) {}

    // Connected while the front's game connection is established.
    bool IsConnected() const override;
    std::u16string GetLocalName() const override;
    std::u16string GetPartnerName() const override;
    void SendQuickChat(std::int32_t number) override;
    // The front's first wait time (0 without a front).
    float GetTimeLeft() const override;

private:
    std::function<NetHandler*()> front_;
};
