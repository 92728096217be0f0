/*
 * Each call asks the front function for the current NetHandler. An empty function or a null result
 * gives the default answer: not connected, empty names, no message sent, or 0 seconds.
 */
#include "game/screens/hud/HudNetLink.h"

#include "net/game/NetHandler.h"

namespace {

// A null buffer gives an empty name; otherwise exactly GetLength characters are copied, with no
// terminator needed.
std::u16string WideName(const TGString& text) {
    return text.GetBuffer() != nullptr ? std::u16string(text.GetBuffer(), static_cast<std::size_t>(text.GetLength()))
                                       : std::u16string();
}

}  // namespace

bool HudNetLink::IsConnected() const {
    const NetHandler* net = front_ ? front_() : nullptr;
    return net != nullptr && net->GetConnectionStatus() == NetHandler::StatusConnected;
}

std::u16string HudNetLink::GetLocalName() const {
    const NetHandler* net = front_ ? front_() : nullptr;
    return net != nullptr ? WideName(net->GetOwnCallsign()) : std::u16string();
}

std::u16string HudNetLink::GetPartnerName() const {
    const NetHandler* net = front_ ? front_() : nullptr;
    return net != nullptr ? WideName(net->GetPartnerName()) : std::u16string();
}

void HudNetLink::SendQuickChat(std::int32_t number) {
    if (NetHandler* net = front_ ? front_() : nullptr) {
        net->SendQuickChat(number);
    }
}

float HudNetLink::GetTimeLeft() const {
    const NetHandler* net = front_ ? front_() : nullptr;
    // Only wait time 0 is read.
    return net != nullptr ? net->GetWaitTime(0) : 0.0f;
}
