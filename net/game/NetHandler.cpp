#include "net/game/NetHandler.h"

#include <cstring>
#include <vector>

#include "framework/core/TGEvent.h"
#include "framework/core/TGEventManager.h"
#include "framework/trace/TGTrace.h"
#include "net/NetInterface.h"
#include "net/SocketAddress.h"
#include "net/game/GameConnection.h"
#include "net/game/GameEventIds.h"
#include "net/game/ServerMessages.h"
#include "net/game/ServerPayloads.h"
#include "platform/AsciiCase.h"

namespace {

// The connection's fixed rates: send period, receive period, send and receive bandwidth.
constexpr std::uint32_t kMinPacketSendPeriod = 96;
constexpr std::uint32_t kMinPacketRecvPeriod = 50;
constexpr std::uint32_t kMaxSendBandwidth = 2500;
constexpr std::uint32_t kMaxRecvBandwidth = 65535;

// The hex of a key blob; empty for text that is not whole hex bytes.
std::vector<std::uint8_t> ParseHex(const char* text) {
    std::vector<std::uint8_t> bytes;
    if (text == nullptr) {
        return bytes;
    }
    const std::size_t length = std::strlen(text);
    if (length % 2 != 0) {
        return bytes;
    }
    for (std::size_t i = 0; i < length; i += 2) {
        const int high = platform::HexDigitValue(text[i]);
        const int low = platform::HexDigitValue(text[i + 1]);
        if (high < 0 || low < 0) {
            return {};
        }
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return bytes;
}

// Text from the network or the settings as a trace shows it: at most 63 characters, anything but
// printable ASCII as '?', so that no received text can make lines of its own in the log.
struct TraceText {
    explicit TraceText(const char* text) {
        std::size_t length = 0;
        for (; text != nullptr && text[length] != '\0' && length + 1 < sizeof shown; ++length) {
            const char c = text[length];
            shown[length] = c >= 0x20 && c < 0x7F ? c : '?';
        }
        shown[length] = '\0';
    }
    char shown[64];
};

// One line for each of the connection's own news: made, failed, ended.
void TraceConnectionNews(const TGEvent& event) {
    ReasonText reason;
    const char* text = ReasonText::Read(event, reason) && reason.text != nullptr ? reason.text : "";
    switch (event.GetEventId()) {
        case GameEventId::kEstablished:
            TGTRACE(TGCOMMUNICATION, "Network: connected to the game server\n");
            break;
        case GameEventId::kConnectFailed:
            TGTRACE(TGCOMMUNICATION, "Network: the connection could not be made (%s)\n", TraceText(text).shown);
            break;
        case GameEventId::kDisconnected:
            TGTRACE(TGCOMMUNICATION, "Network: the connection ended (%s)\n", TraceText(text).shown);
            break;
        default:
            break;
    }
}

}  // namespace

const char* const NetHandler::kReasonTexts[kReasonCount] = {
    "ServerError",           "ServerDone",      nullptr,           "Shutdown",        "NewConnection",
    "Reconnecting",          "Timeout",         "Invalid packet.", "Invalid Packet.", "Puzzle",
    "AuthenticationTimeout", nullptr,           "LoginTimeout",    "LoginInUse",      "TooManyLogins",
    "TooManyCallsigns",      "CallsignTimeout", "TooManyBuddies",  "LobbyTimeout",    "LoadTimeTooLong",
    "TooManyConnections",    "TooManyGames",
};

std::int32_t NetHandler::ReasonIndex(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    for (std::int32_t i = 0; i < kReasonCount; ++i) {
        if (kReasonTexts[i] != nullptr && std::strcmp(kReasonTexts[i], text) == 0) {
            return i;
        }
    }
    return 0;
}

// --- Life ----------------------------------------------------------------------------------------

NetHandler::NetHandler(const Hooks& hooks, std::uint32_t objectId) : TGEventHandlerObject(objectId), hooks_(hooks) {}

NetHandler::~NetHandler() { Disconnect(); }

// --- Connection ----------------------------------------------------------------------------------

GameConnection* NetHandler::GetConnection() const { return connection_.get(); }

void NetHandler::Connect() {
    // Replacing the interface ends the old connection (and its end reaches this front) before the
    // reason is cleared.
    interface_ = new HNet::NetInterface(HNet::SocketAddress(HNet::IPProtocol, HNet::Any, 0));
    interface_->setAllowsConnections(false);
    connection_ = nullptr;
    reasonIndex_ = 0;

    NetGame* game = hooks_.game;
    const std::vector<std::uint8_t> key = ParseHex(game != nullptr ? game->GetServerPublicKey() : nullptr);
    interface_->setPinnedServerKey(key);

    HNet::SocketAddress address;
    const char* addressText = game != nullptr ? game->GetServerAddress() : nullptr;
    // An address that cannot be had starts no connection, so the status says "ended" at once
    // instead of timing out against an address that means nothing.
    if (interface_->isValid() && addressText != nullptr && addressText[0] != '\0' && address.set(addressText)) {
        HNet::RefPtr<GameConnection> connection = new GameConnection();
        connection->setFixedRates(kMinPacketSendPeriod, kMinPacketRecvPeriod, kMaxSendBandwidth, kMaxRecvBandwidth);
        connection->setReceiver(this);
        connection_ = connection.get();
        TGTRACE(TGCOMMUNICATION, "Network: connecting to %s\n", TraceText(addressText).shown);
        connection->connect(interface_.get(), address, true, false);
    } else {
        TGTRACE(TGCOMMUNICATION, "Network: no connection: the server address \"%s\" cannot be used\n",
                TraceText(addressText).shown);
    }

    gameOver_ = false;
    loginSent_ = false;
    callsignRequested_ = false;
    leftQueue_ = false;
    EndWaitForGame();
    showWebCam_ = false;
    waitTimes_[0] = 0.0f;
    waitTimes_[1] = 0.0f;
    idleMarker_ = -1;
    gameSynchronized_ = true;
}

void NetHandler::Disconnect() {
    if (connection_.get() != nullptr) {
        TGTRACE(TGCOMMUNICATION, "Network: the client ends the connection\n");
    }
    EndGhosting();
    // A connection this client ends itself is no lost connection: its end is not told to the
    // screens (they would show the disconnect dialog over a game the player just left).
    if (GameConnection* connection = connection_.get(); connection != nullptr) {
        connection->setReceiver(nullptr);
    }
    interface_ = nullptr;
    connection_ = nullptr;
    loginSent_ = false;
    callsignRequested_ = false;
    gameOver_ = false;
    idleMarker_ = -1;
    gameSynchronized_ = true;
    EndWaitForGame();
    if (hooks_.buddies != nullptr) {
        hooks_.buddies->Save();
    }
}

NetHandler::Status NetHandler::GetConnectionStatus() const {
    const GameConnection* connection = connection_.get();
    if (connection == nullptr) {
        return StatusEnded;
    }
    switch (connection->getConnectionState()) {
        case HNet::NetConnection::ConnectTimedOut:
        case HNet::NetConnection::ConnectRejected:
        case HNet::NetConnection::Disconnected:
            return StatusEnded;
        case HNet::NetConnection::Connected:
            return StatusConnected;
        default:
            return StatusConnecting;
    }
}

bool NetHandler::Service() {
    if (!interface_) {
        return true;
    }
    // A handler may disconnect (and so release the interface) while events are delivered.
    HNet::RefPtr<HNet::NetInterface> keep = interface_;
    keep->receivePackets();
    keep->processConnections();
    return connection_.get() != nullptr;
}

void NetHandler::AttachConnectionToWorld() {
    if (hooks_.game != nullptr) {
        hooks_.game->AttachConnection(connection_.get());
    }
}

void NetHandler::StartGhosting() {
    GameConnection* connection = connection_.get();
    NetPlayerObject* player = hooks_.game != nullptr ? hooks_.game->GetLocalPlayerObject() : nullptr;
    if (connection == nullptr || player == nullptr) {
        return;
    }
    connection->setScopeObject(player);
    connection->setPlayerObjectListener(this);
    connection->activateGhosting();
    connection->setScopeAlways(player);
}

void NetHandler::BeginWaitForGame(WaitEntry entry, const TGString& player) {
    EndWaitForGame();
    awaitingGame_ = true;
    waitEntry_ = entry;
    invitationPlayer_ = player;
}

void NetHandler::EndWaitForGame() {
    if (startTaken_) {
        TGTRACE(TGCOMMUNICATION,
                "Network: the game start not yet shown is dropped: its invitation or queue entry ended\n");
    }
    awaitingGame_ = false;
    startTaken_ = false;
    waitEntry_ = WaitEntry::None;
    invitationPlayer_ = TGString();
}

bool NetHandler::IsInvitationEntry(WaitEntry entry, const TGString& player) const {
    return waitEntry_ == entry && !invitationPlayer_.IsEmpty() && player.Compare(invitationPlayer_, false) == 0;
}

bool NetHandler::TakeGameStart() {
    const bool taken = startTaken_;
    startTaken_ = false;
    return taken;
}

void NetHandler::EndGhosting() {
    GameConnection* connection = connection_.get();
    if (connection == nullptr) {
        return;
    }
    connection->resetGhosting();
    connection->setScopeObject(nullptr);
    connection->setPlayerObjectListener(nullptr);
}

// --- Receiving -----------------------------------------------------------------------------------

bool NetHandler::OnGameEvent(GameConnection& connection, TGEvent& event, GameEventOrigin origin) {
    const ServerMessage* message = FindServerMessage(event.GetEventId());
    if (origin == GameEventOrigin::Peer &&
        (message == nullptr || message->connectionNews || !message->Accepts(event))) {
        // What the server may not send (the client's own events, the connection's news, a known
        // id in another class) reaches no one.
        return true;
    }
    if (message != nullptr && message->connectionNews && &connection == connection_.get()) {
        TraceConnectionNews(event);
    }
    if (message != nullptr && message->run != nullptr && (message->anyConnection || &connection == connection_.get())) {
        message->run(*this, event);
    }
    // Then every screen bound to the id; an event without a destination goes to them alone.
    TGEventManager::Instance().DispatchEvent(&event);
    return true;
}

void NetHandler::OnPlayerGhostAdded(HNet::GhostConnection& connection, NetPlayerObject& object) {
    if (hooks_.game != nullptr) {
        hooks_.game->OnRemotePlayer(&connection, &object);
    }
}

void NetHandler::OnPlayerScopeQuery(HNet::GhostConnection&, NetPlayerObject&) {}

std::int32_t NetHandler::PartnerFlag(std::int32_t player) const {
    const std::int32_t local = hooks_.game != nullptr ? hooks_.game->GetLocalPlayerNumber() : 0;
    return player != local ? 1 : 0;
}

float NetHandler::Latency() const {
    const GameConnection* connection = connection_.get();
    const float rtt = connection != nullptr ? connection->getRoundTripTime() : 0.0f;
    const float latency = rtt * 0.0005f;
    if (!(latency > 0.0f)) {
        return 0.0f;
    }
    return latency < 1.0f ? latency : 1.0f;
}
