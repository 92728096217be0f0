#pragma once
// HudChatLink: what the HUD needs of the network front: whether a game connection is up, the two
// players' names, sending a quick-chat message number to the partner, and the time left that the
// front holds (the queue's wait time). Main thread only.

#include <cstdint>
#include <string>

class HudChatLink {
public:
    virtual bool IsConnected() const = 0;
    virtual std::u16string GetLocalName() const = 0;
    virtual std::u16string GetPartnerName() const = 0;
    virtual void SendQuickChat(std::int32_t number) = 0;
    // Seconds left, as the time-left text shows them.
    virtual float GetTimeLeft() const = 0;

protected:
    ~HudChatLink() = default;
};
