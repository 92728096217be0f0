#pragma once
// HudChatLink: what the HUD's quick chat needs of the network front: whether a game connection is
// up, the two players' names, and sending a message number to the partner. Main thread only.

#include <cstdint>
#include <string>

class HudChatLink {
public:
    virtual bool IsConnected() const = 0;
    virtual std::u16string GetLocalName() const = 0;
    virtual std::u16string GetPartnerName() const = 0;
    virtual void SendQuickChat(std::int32_t number) = 0;

protected:
    ~HudChatLink() = default;
};
