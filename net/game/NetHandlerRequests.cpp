// NetHandler's senders: one per client request, each built on the stack and sent guaranteed and
// ordered over the front's connection (nothing without one).

#include <vector>

#include "net/NetInterface.h"
#include "net/game/GameConnection.h"
#include "net/game/GameConnectionEvent.h"
#include "net/game/GameEventIds.h"
#include "net/game/NetHandler.h"

bool NetHandler::Send(const TGEvent& event) {
    GameConnection* connection = connection_.get();
    return connection != nullptr && connection->sendGameEvent(&event, GameConnection::DeliveryGuaranteedOrdered);
}

void NetHandler::SendName(std::int32_t eventId, const TGString& name) {
    GameConnectionTGStringEvent event;
    event.SetEventId(eventId);
    event.String() = name;
    Send(event);
}

void NetHandler::SendInt(std::int32_t eventId, std::int32_t value) {
    GameConnectionIntEvent event;
    event.SetEventId(eventId);
    event.SetValue(value);
    Send(event);
}

void NetHandler::SendBare(std::int32_t eventId) {
    GameConnectionEvent event;
    event.SetEventId(eventId);
    Send(event);
}

void NetHandler::SendLogin() {
    GameConnection* connection = connection_.get();
    if (connection == nullptr) {
        return;
    }
    TGString name;
    TGString password;
    NetFrontScreens* screens = hooks_.screens;
    if (screens == nullptr || !screens->GetLoginName(name) || !screens->GetLoginPassword(password)) {
        Disconnect();
        return;
    }
    // Credentials go only to the server that proved it holds the pinned key: over an established
    // connection whose handshake exchanged keys.
    if (!connection->isEstablished() || !connection->hasCipher()) {
        return;
    }
    // Name NUL password NUL, 16-bit characters.
    std::vector<std::uint8_t> bytes;
    bytes.reserve(static_cast<std::size_t>(name.GetLength() + password.GetLength() + 2) * 2);
    const auto put = [&bytes](const TGString& text) {
        for (std::int32_t i = 0; i < text.GetLength(); ++i) {
            const char16_t c = text.GetAt(i);
            bytes.push_back(static_cast<std::uint8_t>(c & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        bytes.push_back(0);
        bytes.push_back(0);
    };
    put(name);
    put(password);
    GameConnectionBufferEvent event;
    event.SetEventId(GameEventId::kLogin);
    event.SetBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    Send(event);
}

void NetHandler::SendCallsign() {
    if (connection_.get() == nullptr) {
        return;
    }
    TGString callsign;
    if (hooks_.screens == nullptr || !hooks_.screens->GetCallsign(callsign)) {
        Disconnect();
        return;
    }
    ownCallsign_ = callsign;
    SendName(GameEventId::kCallsign, callsign);
}

void NetHandler::SendMissionLoaded() {
    GameConnection* connection = connection_.get();
    if (connection != nullptr && connection->isEstablished()) {
        SendInt(GameEventId::kStartingGame, 1);
    }
}

void NetHandler::SendAddBuddy(const TGString& name) { SendName(GameEventId::kAddBuddy, name); }
void NetHandler::SendRemoveBuddy(const TGString& name) { SendName(GameEventId::kRemoveBuddy, name); }
void NetHandler::SendInvite(const TGString& name) {
    // The server may start the inviter's game before it places him in its queue, as it may the
    // invited player's: the pending invitation is a wait for a game too.
    BeginWaitForGame(WaitEntry::OwnInvitation, name);
    SendName(GameEventId::kInvite, name);
}

void NetHandler::SendAcceptInvite(const TGString& name) {
    BeginWaitForGame(WaitEntry::AcceptedInvitation, name);
    SendName(GameEventId::kAcceptInvite, name);
}

void NetHandler::SendRejectInvite(const TGString& name) {
    // Declining the invitation accepted before (the server has not placed the client yet) ends
    // that wait; declining anyone else leaves it.
    if (IsInvitationEntry(WaitEntry::AcceptedInvitation, name)) {
        EndWaitForGame();
    }
    SendName(GameEventId::kRejectInvite, name);
}

void NetHandler::SendCancelInvite(const TGString& name) {
    // Withdrawing the own invitation before the placement ends its wait.
    if (IsInvitationEntry(WaitEntry::OwnInvitation, name)) {
        EndWaitForGame();
    }
    SendName(GameEventId::kCancelInvite, name);
}

void NetHandler::SendBuddyState(std::int32_t state) { SendInt(GameEventId::kBuddyState, state); }

void NetHandler::SendEnterQueue(std::uint8_t value) {
    leftQueue_ = false;
    BeginWaitForGame(WaitEntry::Queue, TGString());
    SendInt(GameEventId::kEnterQueue, value);
}

void NetHandler::SendExitQueue() { SendBare(GameEventId::kExitQueue); }
void NetHandler::SendCraftType(std::int32_t craft) { SendInt(GameEventId::kCraftType, craft); }

void NetHandler::SendQuitGame() {
    GameConnection* connection = connection_.get();
    if (connection == nullptr) {
        return;
    }
    SendBare(GameEventId::kQuitGame);
    // The request leaves in a packet of its own before the connection's end is announced.
    if (connection->isEstablished() && interface_) {
        connection->trySend(true, interface_->getCurrentTime());
    }
    Disconnect();
}

void NetHandler::SendQuickChat(std::int32_t message) { SendInt(GameEventId::kQuickChat, message); }
void NetHandler::SendQueryAnswer(std::uint8_t answer) { SendInt(GameEventId::kQuery, answer); }
