#include "net/game/NetHandler.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "framework/core/TGEvent.h"
#include "framework/core/TGEventHandlerTable.h"
#include "framework/core/TGHandlerFunctionRegistry.h"
#include "framework/core/TGIntEvent.h"
#include "framework/files/TGBufferStream.h"
#include "net/NetInterface.h"
#include "net/SocketAddress.h"
#include "net/game/GameConnection.h"
#include "net/game/GameConnectionEvent.h"
#include "net/game/NetPlayerObject.h"
#include "platform/AsciiCase.h"

namespace {

// The connection's fixed rates: send period, receive period, send and receive bandwidth.
constexpr std::uint32_t kMinPacketSendPeriod = 96;
constexpr std::uint32_t kMinPacketRecvPeriod = 50;
constexpr std::uint32_t kMaxSendBandwidth = 2500;
constexpr std::uint32_t kMaxRecvBandwidth = 65535;

constexpr std::int32_t kCraftCount = 6;
constexpr float kMaxPowerupDuration = 3600.0f;

// Reads the little-endian fields of a buffer event's payload. Any short read leaves it failed;
// the handler then skips its work.
class PayloadReader {
public:
    explicit PayloadReader(const GameConnectionBufferEvent& event)
        : stream_(event.GetSize() > 0 ? event.GetSize() : 1,
                  event.GetSize() > 0 ? const_cast<std::uint8_t*>(event.GetBuffer()) : empty_,
                  TGBufferStream::DIRECTION_READ, false),
          size_(event.GetSize() > 0 ? event.GetSize() : 0) {}

    bool ok() const { return ok_; }
    std::int32_t Remaining() { return ok_ ? size_ - stream_.Tell() : 0; }
    TGStream& stream() { return stream_; }

    std::uint8_t U8() {
        std::uint8_t b[1] = {0};
        Take(b, 1);
        return b[0];
    }
    std::uint16_t U16() {
        std::uint8_t b[2] = {0, 0};
        Take(b, 2);
        return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
    }
    std::int32_t I32() {
        std::uint8_t b[4] = {0, 0, 0, 0};
        Take(b, 4);
        return static_cast<std::int32_t>(std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) |
                                         (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[3]} << 24));
    }
    float F32() {
        const std::uint32_t bits = static_cast<std::uint32_t>(I32());
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // The wide-string form: count, then 16-bit characters. The string reads no more than the
    // data holds, whatever the count says.
    bool Wide(TGString& text) {
        if (!ok_ || Remaining() < 4 || !text.LoadFromStream(stream_)) {
            ok_ = false;
        }
        return ok_;
    }
    // 16-bit characters up to the end; an odd last byte is left out.
    TGString RestAsWide() {
        std::u16string chars;
        while (ok_ && Remaining() >= 2) {
            const char16_t c = static_cast<char16_t>(U16());
            if (c == 0) {
                break;
            }
            chars.push_back(c);
        }
        return TGString(chars.c_str());
    }

private:
    void Take(std::uint8_t* out, std::int32_t count) {
        if (!ok_ || Remaining() < count || stream_.Read(out, count) != count) {
            ok_ = false;
            std::memset(out, 0, static_cast<std::size_t>(count));
        }
    }

    std::uint8_t empty_[1] = {0};
    TGBufferStream stream_;
    std::int32_t size_;
    bool ok_ = true;
};

const GameConnectionBufferEvent* AsBuffer(const TGEvent* event) {
    return event != nullptr && event->IsA(GameConnectionBufferEvent::TYPE_ID)
               ? static_cast<const GameConnectionBufferEvent*>(event)
               : nullptr;
}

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

bool AcceptServerMessage(const TGEvent& event, void*) {
    return NetHandler::IsServerMessage(event.GetEventId(), event.GetTypeId());
}

void OnGhostAdded(HNet::GhostConnection* connection, NetPlayerObject* object, void* context) {
    static_cast<NetGame*>(context)->OnRemotePlayer(connection, object);
}

// Only objects put in scope explicitly are ghosted.
void NoScopeQuery(HNet::GhostConnection*, NetPlayerObject*, void*) {}

// Payload classes a server message may come in, as a mask of type-id bits.
constexpr std::uint32_t Bit(std::int32_t typeId) { return 1u << (typeId - GameConnectionEvent::TYPE_ID); }
constexpr std::uint32_t kBare = Bit(GameConnectionEvent::TYPE_ID);
constexpr std::uint32_t kText = Bit(GameConnectionTGStringEvent::TYPE_ID);
constexpr std::uint32_t kBuffer = Bit(GameConnectionBufferEvent::TYPE_ID);
constexpr std::uint32_t kInt = Bit(GameConnectionIntEvent::TYPE_ID);
constexpr std::uint32_t kFloat = Bit(GameConnectionFloatEvent::TYPE_ID);
constexpr std::uint32_t kAnyGame = 0x3Fu;          // the six kinds
constexpr std::uint32_t kFrameworkInt = 1u << 31;  // TGIntEvent

struct ServerMessage {
    std::int32_t eventId;
    std::uint32_t classes;
};

constexpr ServerMessage kServerMessages[] = {
    {NetHandler::EVENT_REQUEST_LOGIN, kBare},
    {NetHandler::EVENT_REQUEST_CALLSIGN, kAnyGame},
    {NetHandler::EVENT_STARTING_GAME, kInt | kBuffer},
    {NetHandler::EVENT_SYNCH_GAME_START, kBuffer},
    {NetHandler::EVENT_SYNCH_GAME, kFloat},
    {NetHandler::EVENT_MISSION_OBJECT_DESTROYED, kBuffer},
    {NetHandler::EVENT_CREATE_BATTERIES, kBuffer},
    {NetHandler::EVENT_OBJECT_GRAPPLED, kBuffer},
    {NetHandler::EVENT_APPLY_POWERUP, kBuffer},
    {NetHandler::EVENT_DESTROY_COMPONENT, kBuffer},
    {NetHandler::EVENT_TRIGGER_COMMAND_ACTIONS, kBuffer},
    {NetHandler::EVENT_DELAYED_COMMAND, kFrameworkInt},
    {NetHandler::EVENT_FIRE_PROJECTILE, kBuffer},
    {NetHandler::EVENT_REQUEST_BUDDY_LIST, kBare},
    {NetHandler::EVENT_INVITE, kText},
    {NetHandler::EVENT_REJECT_INVITE, kAnyGame},
    {NetHandler::EVENT_BUDDY_STATE, kBuffer},
    {NetHandler::EVENT_BUDDY_DISCONNECTED, kAnyGame},
    {NetHandler::EVENT_ENTER_QUEUE, kAnyGame},
    {NetHandler::EVENT_RIDE_SPEED, kInt},
    {NetHandler::EVENT_WAIT_TIME, kBuffer},
    {NetHandler::EVENT_EXIT_QUEUE, kAnyGame},
    {NetHandler::EVENT_END_GAME_STAT, kBuffer},
    {NetHandler::EVENT_CRAFT_TYPE, kBuffer},
    {NetHandler::EVENT_HIGH_SCORE, kBuffer},
    {NetHandler::EVENT_PARTNER_LEFT, kAnyGame},
    {NetHandler::EVENT_QUICK_CHAT, kInt},
    {NetHandler::EVENT_QUERY, kAnyGame},
    {NetHandler::EVENT_GAME_SYNCHRONIZED, kInt},
    {NetHandler::EVENT_WEB_CAM_NUMBER, kInt},
    {NetHandler::EVENT_SCORE_DEDUCTION, kBuffer},
};

// Handler functions by name, with the event id each is bound to.
struct Binding {
    std::int32_t eventId;
    const char* name;
    TGHandlerFunction function;
};

const Binding kBindings[] = {
    {GameConnection::EVENT_CONNECT_FAILED, "NetHandler::HandleConnectFailed",
     &TGMemberHandler<&NetHandler::HandleConnectFailed>},
    {GameConnection::EVENT_DISCONNECTED, "NetHandler::HandleDisconnect",
     &TGMemberHandler<&NetHandler::HandleDisconnect>},
    {NetHandler::EVENT_REQUEST_LOGIN, "NetHandler::HandleRequestLogin",
     &TGMemberHandler<&NetHandler::HandleRequestLogin>},
    {NetHandler::EVENT_REQUEST_CALLSIGN, "NetHandler::HandleRequestCallsign",
     &TGMemberHandler<&NetHandler::HandleRequestCallsign>},
    {NetHandler::EVENT_STARTING_GAME, "NetHandler::HandleStartingGame",
     &TGMemberHandler<&NetHandler::HandleStartingGame>},
    {NetHandler::EVENT_SYNCH_GAME_START, "NetHandler::HandleSynchGameStart",
     &TGMemberHandler<&NetHandler::HandleSynchGameStart>},
    {NetHandler::EVENT_SYNCH_GAME, "NetHandler::HandleSynchGame", &TGMemberHandler<&NetHandler::HandleSynchGame>},
    {NetHandler::EVENT_MISSION_OBJECT_DESTROYED, "NetHandler::HandleMissionObjectDestroyed",
     &TGMemberHandler<&NetHandler::HandleMissionObjectDestroyed>},
    {NetHandler::EVENT_CREATE_BATTERIES, "NetHandler::HandleCreateBatteries",
     &TGMemberHandler<&NetHandler::HandleCreateBatteries>},
    {NetHandler::EVENT_OBJECT_GRAPPLED, "NetHandler::HandleObjectGrappled",
     &TGMemberHandler<&NetHandler::HandleObjectGrappled>},
    {NetHandler::EVENT_APPLY_POWERUP, "NetHandler::HandleApplyPowerup",
     &TGMemberHandler<&NetHandler::HandleApplyPowerup>},
    {NetHandler::EVENT_DESTROY_COMPONENT, "NetHandler::HandleDestroyComponent",
     &TGMemberHandler<&NetHandler::HandleDestroyComponent>},
    {NetHandler::EVENT_TRIGGER_COMMAND_ACTIONS, "NetHandler::HandleTriggerCommandActions",
     &TGMemberHandler<&NetHandler::HandleTriggerCommandActions>},
    {NetHandler::EVENT_FIRE_PROJECTILE, "NetHandler::HandleFireProjectile",
     &TGMemberHandler<&NetHandler::HandleFireProjectile>},
    {NetHandler::EVENT_REQUEST_BUDDY_LIST, "NetHandler::HandleRequestBuddyList",
     &TGMemberHandler<&NetHandler::HandleRequestBuddyList>},
    {NetHandler::EVENT_INVITE, "NetHandler::HandleReceiveInvite", &TGMemberHandler<&NetHandler::HandleReceiveInvite>},
    {NetHandler::EVENT_REJECT_INVITE, "NetHandler::HandleRejectInvite",
     &TGMemberHandler<&NetHandler::HandleRejectInvite>},
    {NetHandler::EVENT_BUDDY_STATE, "NetHandler::HandleBuddyStateChange",
     &TGMemberHandler<&NetHandler::HandleBuddyStateChange>},
    {NetHandler::EVENT_ENTER_QUEUE, "NetHandler::HandleEnterQueue", &TGMemberHandler<&NetHandler::HandleEnterQueue>},
    {NetHandler::EVENT_RIDE_SPEED, "NetHandler::HandleRideSpeed", &TGMemberHandler<&NetHandler::HandleRideSpeed>},
    {NetHandler::EVENT_WAIT_TIME, "NetHandler::HandleUpdateWaitTime",
     &TGMemberHandler<&NetHandler::HandleUpdateWaitTime>},
    {NetHandler::EVENT_EXIT_QUEUE, "NetHandler::HandleExitQueue", &TGMemberHandler<&NetHandler::HandleExitQueue>},
    {NetHandler::EVENT_END_GAME_STAT, "NetHandler::HandleEndGameStat",
     &TGMemberHandler<&NetHandler::HandleEndGameStat>},
    {NetHandler::EVENT_CRAFT_TYPE, "NetHandler::HandleSetCraftType", &TGMemberHandler<&NetHandler::HandleSetCraftType>},
    {NetHandler::EVENT_HIGH_SCORE, "NetHandler::HandleUpdateHighScore",
     &TGMemberHandler<&NetHandler::HandleUpdateHighScore>},
    {NetHandler::EVENT_QUICK_CHAT, "NetHandler::HandleQuickChatMessage",
     &TGMemberHandler<&NetHandler::HandleQuickChatMessage>},
    {NetHandler::EVENT_GAME_SYNCHRONIZED, "NetHandler::HandleGameSynchronized",
     &TGMemberHandler<&NetHandler::HandleGameSynchronized>},
    {NetHandler::EVENT_WEB_CAM_NUMBER, "NetHandler::HandleWebCamNumber",
     &TGMemberHandler<&NetHandler::HandleWebCamNumber>},
    {NetHandler::EVENT_SCORE_DEDUCTION, "NetHandler::HandleScoreDeduction",
     &TGMemberHandler<&NetHandler::HandleScoreDeduction>},
};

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

bool NetHandler::IsServerMessage(std::int32_t eventId, std::int32_t typeId) {
    std::uint32_t bit = 0;
    if (typeId == TGIntEvent::TYPE_ID) {
        bit = kFrameworkInt;
    } else if (typeId >= GameConnectionEvent::TYPE_ID && typeId <= GameConnectionFloatEvent::TYPE_ID) {
        bit = Bit(typeId);
    } else {
        return false;
    }
    for (const ServerMessage& message : kServerMessages) {
        if (message.eventId == eventId) {
            return (message.classes & bit) != 0;
        }
    }
    return false;
}

// --- Life and registration ---------------------------------------------------------------------

NetHandler::NetHandler(const Hooks& hooks, std::uint32_t objectId) : TGEventHandlerObject(objectId), hooks_(hooks) {}

NetHandler::~NetHandler() { Disconnect(); }

TGEventHandlerTable& NetHandler::ClassHandlerTable() {
    static TGEventHandlerTable table(&TGEventHandlerObject::ClassHandlerTable());
    static const bool registered = TGEventHandlerTable::RegisterClassTable(&table);
    (void)registered;
    return table;
}

TGEventHandlerTable* NetHandler::GetClassHandlerTable() const { return &ClassHandlerTable(); }

bool NetHandler::RegisterHandlers() {
    bool ok = true;
    TGEventHandlerTable& table = ClassHandlerTable();
    for (const Binding& binding : kBindings) {
        ok = RegisterHandlerFunction(binding.function, binding.name) && ok;
        if (table.FindChain(binding.eventId) == nullptr) {
            ok = table.AddHandlerByName(binding.eventId, binding.name) && ok;
        }
    }
    return ok;
}

// --- Connection ----------------------------------------------------------------------------------

GameConnection* NetHandler::GetConnection() const { return connection_.get(); }

void NetHandler::Connect() {
    // Replacing the interface ends the old connection (and its end reaches the handlers) before
    // the reason is cleared.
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
        connection->SetHandlerId(GetObjectId());
        connection->SetEventFilter(&AcceptServerMessage, nullptr);
        connection_ = connection.get();
        connection->connect(interface_.get(), address, true, false);
    }

    gameOver_ = false;
    loginSent_ = false;
    callsignRequested_ = false;
    leftQueue_ = false;
    showWebCam_ = false;
    waitTimes_[0] = 0.0f;
    waitTimes_[1] = 0.0f;
    idleMarker_ = -1;
    gameSynchronized_ = true;
}

void NetHandler::Disconnect() {
    EndGhosting();
    interface_ = nullptr;
    connection_ = nullptr;
    loginSent_ = false;
    callsignRequested_ = false;
    gameOver_ = false;
    idleMarker_ = -1;
    gameSynchronized_ = true;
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
    NetPlayerObjectCallbacks& callbacks = connection->playerObjectCallbacks();
    callbacks.ghostAdded = &OnGhostAdded;
    callbacks.ghostAddedContext = hooks_.game;
    callbacks.scopeQuery = &NoScopeQuery;
    callbacks.scopeQueryContext = this;
    connection->activateGhosting();
    connection->setScopeAlways(player);
}

void NetHandler::EndGhosting() {
    GameConnection* connection = connection_.get();
    if (connection == nullptr) {
        return;
    }
    connection->resetGhosting();
    connection->setScopeObject(nullptr);
    connection->playerObjectCallbacks() = NetPlayerObjectCallbacks{};
}

// --- Requests ------------------------------------------------------------------------------------

bool NetHandler::Send(const TGEvent& event) {
    GameConnection* connection = connection_.get();
    return connection != nullptr && connection->SendGameEvent(&event, GameConnection::DeliveryGuaranteedOrdered);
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
    event.SetEventId(EVENT_LOGIN);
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
    SendName(EVENT_CALLSIGN, callsign);
}

void NetHandler::SendMissionLoaded() {
    GameConnection* connection = connection_.get();
    if (connection != nullptr && connection->isEstablished()) {
        SendInt(EVENT_STARTING_GAME, 1);
    }
}

void NetHandler::SendAddBuddy(const TGString& name) { SendName(EVENT_ADD_BUDDY, name); }
void NetHandler::SendRemoveBuddy(const TGString& name) { SendName(EVENT_REMOVE_BUDDY, name); }
void NetHandler::SendInvite(const TGString& name) { SendName(EVENT_INVITE, name); }
void NetHandler::SendAcceptInvite(const TGString& name) { SendName(EVENT_ACCEPT_INVITE, name); }
void NetHandler::SendRejectInvite(const TGString& name) { SendName(EVENT_REJECT_INVITE, name); }
void NetHandler::SendCancelInvite(const TGString& name) { SendName(EVENT_CANCEL_INVITE, name); }
void NetHandler::SendBuddyState(std::int32_t state) { SendInt(EVENT_BUDDY_STATE, state); }

void NetHandler::SendEnterQueue(std::uint8_t value) {
    leftQueue_ = false;
    SendInt(EVENT_ENTER_QUEUE, value);
}

void NetHandler::SendExitQueue() { SendBare(EVENT_EXIT_QUEUE); }
void NetHandler::SendCraftType(std::int32_t craft) { SendInt(EVENT_CRAFT_TYPE, craft); }

void NetHandler::SendQuitGame() {
    GameConnection* connection = connection_.get();
    if (connection == nullptr) {
        return;
    }
    SendBare(EVENT_QUIT_GAME);
    // The request leaves in a packet of its own before the connection's end is announced.
    if (connection->isEstablished() && interface_) {
        connection->trySend(true, interface_->getCurrentTime());
    }
    Disconnect();
}

void NetHandler::SendQuickChat(std::int32_t message) { SendInt(EVENT_QUICK_CHAT, message); }
void NetHandler::SendQueryAnswer(std::uint8_t answer) { SendInt(EVENT_QUERY, answer); }

// --- Handlers ------------------------------------------------------------------------------------

bool NetHandler::IsOwn(const TGEvent* event, std::int32_t typeId) const {
    if (event == nullptr || !event->IsA(typeId) || !event->IsA(GameConnectionEvent::TYPE_ID)) {
        return false;
    }
    const HNet::Object* from = static_cast<const GameConnectionEvent*>(event)->GetConnection();
    return from != nullptr && from == connection_.get();
}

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

void NetHandler::HandleConnectFailed(TGEvent* event) { CallNextHandler(event); }

void NetHandler::HandleDisconnect(TGEvent* event) {
    if (IsOwn(event, GameConnectionStringEvent::TYPE_ID)) {
        reasonIndex_ = ReasonIndex(static_cast<GameConnectionStringEvent*>(event)->GetString());
    }
    CallNextHandler(event);
}

void NetHandler::HandleRequestLogin(TGEvent* event) {
    if (IsOwn(event, GameConnectionEvent::TYPE_ID)) {
        if (!loginSent_) {
            SendLogin();
            loginSent_ = true;
        } else if (hooks_.screens != nullptr && hooks_.screens->IsConnectingShown()) {
            hooks_.screens->ReportLoginError("AuthenticateFailed");
        }
    }
    CallNextHandler(event);
}

void NetHandler::HandleRequestCallsign(TGEvent* event) {
    if (IsOwn(event, GameConnectionEvent::TYPE_ID)) {
        NetFrontScreens* screens = hooks_.screens;
        if (const GameConnectionBufferEvent* buffer = AsBuffer(event); buffer != nullptr) {
            PayloadReader reader(*buffer);
            TGString texts[3];
            if (reader.Wide(texts[0]) && reader.Wide(texts[1]) && reader.Wide(texts[2]) && screens != nullptr &&
                screens->IsConnectingShown()) {
                screens->ReportCallsignError(texts[0], texts[1], texts[2]);
            }
        } else {
            if (screens != nullptr && screens->IsConnectingShown()) {
                screens->RequestCallsign();
            }
            callsignRequested_ = true;
        }
    }
    CallNextHandler(event);
}

void NetHandler::HandleStartingGame(TGEvent* event) {
    if (IsOwn(event, GameConnectionIntEvent::TYPE_ID)) {
        if (static_cast<GameConnectionIntEvent*>(event)->GetValue() == -1) {
            StartGhosting();
        }
    } else if (IsOwn(event, GameConnectionBufferEvent::TYPE_ID)) {
        PayloadReader reader(*AsBuffer(event));
        const std::uint8_t partnered = reader.U8();
        NetGame* game = hooks_.game;
        bool whole = reader.ok();
        if (whole && game != nullptr) {
            game->SetPartnered(partnered != 0);
        }
        if (whole && partnered == 1) {
            const std::uint8_t craft = reader.U8();
            TGString name;
            whole = reader.ok() && craft < kCraftCount && reader.Wide(name);
            if (whole) {
                if (game != nullptr) {
                    game->SetPartnerCraft(craft);
                }
                partnerName_ = name;
            }
        }
        if (whole) {
            if (game != nullptr && game->IsMissionRunning()) {
                game->SetServerStartedGame();
            }
            if (hooks_.screens != nullptr) {
                hooks_.screens->BeginGame();
            }
            if (hooks_.highScores != nullptr) {
                hooks_.highScores->ResetLastResult();
            }
            gameOver_ = false;
        }
    }
    CallNextHandler(event);
}

void NetHandler::HandleSynchGameStart(TGEvent* event) {
    if (IsOwn(event, GameConnectionBufferEvent::TYPE_ID)) {
        PayloadReader reader(*AsBuffer(event));
        const std::uint8_t flag = reader.U8();
        const float time = reader.F32();
        if (reader.ok() && flag <= 1 && std::isfinite(time) && hooks_.game != nullptr) {
            hooks_.game->StartSynchronizedClock(time + 2.0f * Latency(), flag == 1);
        }
    }
    CallNextHandler(event);
}

void NetHandler::HandleSynchGame(TGEvent* event) {
    if (IsOwn(event, GameConnectionFloatEvent::TYPE_ID)) {
        const float time = static_cast<GameConnectionFloatEvent*>(event)->GetValue();
        if (std::isfinite(time) && hooks_.game != nullptr) {
            hooks_.game->AdjustClockRate(time + 2.0f * Latency());
        }
    }
    CallNextHandler(event);
}

void NetHandler::HandleMissionObjectDestroyed(TGEvent* event) {
    if (IsOwn(event, GameConnectionBufferEvent::TYPE_ID)) {
        PayloadReader reader(*AsBuffer(event));
        const std::uint8_t player = reader.U8();
        const std::uint16_t handle = reader.U16();
        if (reader.ok() && player <= 1 && handle != 0 && hooks_.game != nullptr) {
            hooks_.game->DestroyMissionObject(player == 0 ? 0 : PartnerFlag(player), handle);
        }
    }
    CallNextHandler(event);
}

void NetHandler::HandleCreateBatteries(TGEvent* event) {
    if (IsOwn(event, GameConnectionBufferEvent::TYPE_ID) && AsBuffer(event)->GetSize() > 0 && hooks_.game != nullptr) {
        PayloadReader reader(*AsBuffer(event));
        hooks_.game->CreateBatteries(reader.stream());
    }
    CallNextHandler(event);
}

void NetHandler::HandleObjectGrappled(TGEvent* event) {
    if (IsOwn(event, GameConnectionBufferEvent::TYPE_ID)) {
        PayloadReader reader(*AsBuffer(event));
        const std::uint8_t player = reader.U8();
        const std::uint16_t handle = reader.U16();
        if (reader.ok() && player <= 1 && hooks_.game != nullptr) {
            hooks_.game->GrabObject(PartnerFlag(player), handle);
        }
    }
    CallNextHandler(event);
}

void NetHandler::HandleApplyPowerup(TGEvent* event) {
    // Not passed on.
    if (!IsOwn(event, GameConnectionBufferEvent::TYPE_ID)) {
        return;
    }
    PayloadReader reader(*AsBuffer(event));
    const std::uint8_t player = reader.U8();
    const std::uint8_t kind = reader.U8();
    const std::int32_t amount = reader.I32();
    const float duration = reader.F32();
    if (reader.ok() && player <= 1 && kind <= 5 && amount >= 0 && std::isfinite(duration) && duration >= 0.0f &&
        duration < kMaxPowerupDuration && hooks_.game != nullptr) {
        hooks_.game->ApplyPowerup(PartnerFlag(player), kind, amount, duration);
    }
}

void NetHandler::HandleDestroyComponent(TGEvent* event) {
    if (IsOwn(event, GameConnectionBufferEvent::TYPE_ID)) {
        PayloadReader reader(*AsBuffer(event));
        const std::uint16_t handle = reader.U16();
        const std::uint8_t index = reader.U8();
        const std::uint8_t player = reader.U8();
        if (reader.ok() && handle != 0 && index <= 127 && player <= 2 && hooks_.game != nullptr) {
            hooks_.game->DestroyComponent(handle, index, player == 0 ? 0 : PartnerFlag(player));
        }
    }
    CallNextHandler(event);
}

void NetHandler::HandleTriggerCommandActions(TGEvent* event) {
    if (IsOwn(event, GameConnectionBufferEvent::TYPE_ID)) {
        PayloadReader reader(*AsBuffer(event));
        const float time = reader.F32();
        const std::uint16_t handle = reader.U16();
        const std::uint8_t value = reader.U8();
        if (reader.ok() && std::isfinite(time) && time >= 0.0f && handle != 0 && hooks_.game != nullptr &&
            hooks_.game->IsMissionRunning()) {
            hooks_.game->TriggerCommandActions(time, handle, value);
        }
    }
    CallNextHandler(event);
}

void NetHandler::HandleFireProjectile(TGEvent* event) {
    if (IsOwn(event, GameConnectionBufferEvent::TYPE_ID) && AsBuffer(event)->GetSize() > 0 && hooks_.game != nullptr) {
        PayloadReader reader(*AsBuffer(event));
        hooks_.game->FireRemoteProjectile(reader.stream());
    }
    CallNextHandler(event);
}

void NetHandler::HandleRequestBuddyList(TGEvent* event) {
    if (IsOwn(event, GameConnectionEvent::TYPE_ID)) {
        if (hooks_.screens != nullptr && hooks_.screens->IsConnectingShown()) {
            hooks_.screens->LoadBuddyListAndContinue();
        }
        SendBare(EVENT_BUDDY_LIST_START);
        if (NetBuddyList* buddies = hooks_.buddies; buddies != nullptr) {
            const std::int32_t count = buddies->GetCount();
            for (std::int32_t i = 0; i < count; ++i) {
                SendAddBuddy(buddies->GetName(i));
            }
        }
    }
    CallNextHandler(event);
}

void NetHandler::HandleReceiveInvite(TGEvent* event) {
    // The inviter's name; the connection is not checked.
    if (event != nullptr && event->IsA(GameConnectionTGStringEvent::TYPE_ID) && hooks_.screens != nullptr &&
        hooks_.screens->IsLobbyShown()) {
        hooks_.screens->ShowInvite(static_cast<GameConnectionTGStringEvent*>(event)->String());
    }
    CallNextHandler(event);
}

void NetHandler::HandleRejectInvite(TGEvent* event) {
    if (IsOwn(event, GameConnectionEvent::TYPE_ID) && hooks_.screens != nullptr &&
        hooks_.screens->IsWaitInviteShown()) {
        hooks_.screens->ShowInviteRejected();
    }
    CallNextHandler(event);
}

void NetHandler::HandleBuddyStateChange(TGEvent* event) {
    if (IsOwn(event, GameConnectionBufferEvent::TYPE_ID)) {
        PayloadReader reader(*AsBuffer(event));
        const std::uint8_t state = reader.U8();
        if (reader.ok()) {
            const TGString name = reader.RestAsWide();
            if (hooks_.buddies != nullptr) {
                hooks_.buddies->SetState(name, state);
            }
            if (hooks_.screens != nullptr && hooks_.screens->IsLobbyShown()) {
                hooks_.screens->ShowBuddyState(name, state);
            }
        }
    }
    CallNextHandler(event);
}

void NetHandler::HandleEnterQueue(TGEvent* event) {
    if (IsOwn(event, GameConnectionEvent::TYPE_ID)) {
        leftQueue_ = false;
    }
    CallNextHandler(event);
}

void NetHandler::HandleRideSpeed(TGEvent* event) {
    // Not passed on.
    if (!IsOwn(event, GameConnectionIntEvent::TYPE_ID)) {
        return;
    }
    rideSpeed_ = static_cast<GameConnectionIntEvent*>(event)->GetValue();
    const bool setting = hooks_.game != nullptr && hooks_.game->GetShowWebCamSetting();
    showWebCam_ = setting && (rideSpeed_ == 0 || rideSpeed_ == 1) && gameSynchronized_;
}

void NetHandler::HandleUpdateWaitTime(TGEvent* event) {
    if (IsOwn(event, GameConnectionBufferEvent::TYPE_ID)) {
        PayloadReader reader(*AsBuffer(event));
        const float first = reader.F32();
        const float second = reader.F32();
        // Wait times are shown as minutes and seconds: only real, non-negative times are kept.
        if (reader.ok() && std::isfinite(first) && std::isfinite(second) && first >= 0.0f && second >= 0.0f) {
            waitTimes_[0] = first;
            waitTimes_[1] = second;
        }
    }
    CallNextHandler(event);
}

void NetHandler::HandleExitQueue(TGEvent* event) {
    if (IsOwn(event, GameConnectionEvent::TYPE_ID)) {
        leftQueue_ = true;
    }
    CallNextHandler(event);
}

void NetHandler::HandleEndGameStat(TGEvent* event) {
    // The connection is not checked.
    const GameConnectionBufferEvent* buffer = AsBuffer(event);
    if (buffer != nullptr && buffer->GetSize() > 0) {
        PayloadReader reader(*buffer);
        std::int32_t values[5];
        std::int32_t a[6];
        std::int32_t b[6];
        std::uint8_t c[6];
        std::uint8_t d[2];
        for (std::int32_t& v : values) {
            v = reader.I32();
        }
        for (std::int32_t& v : a) {
            v = reader.I32();
        }
        for (std::int32_t& v : b) {
            v = reader.I32();
        }
        for (std::uint8_t& v : c) {
            v = reader.U8();
        }
        for (std::uint8_t& v : d) {
            v = reader.U8();
        }
        if (reader.ok()) {
            // Sums of four received values, held to the 32-bit range instead of overflowing.
            const auto sum4 = [](const std::int32_t* v) {
                constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
                constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
                const std::int64_t s = std::int64_t{v[0]} + v[1] + v[2] + v[3];
                return static_cast<std::int32_t>(s > kMax ? kMax : (s < kMin ? kMin : s));
            };
            const std::int32_t result[NetHighScores::kResultValueCount] = {
                values[0], values[1], values[2], values[3], values[4], sum4(a), a[4], sum4(b), b[4], d[0], d[1],
            };
            const std::uint8_t medal = (c[0] == 1 || c[1] == 1 || c[3] == 1 || c[4] == 1) ? 1 : 0;
            if (hooks_.highScores != nullptr) {
                hooks_.highScores->SetLastResult(result, medal);
            }
            gameOver_ = true;
            EndGhosting();
        }
    }
    CallNextHandler(event);
}

void NetHandler::HandleSetCraftType(TGEvent* event) {
    if (IsOwn(event, GameConnectionBufferEvent::TYPE_ID)) {
        PayloadReader reader(*AsBuffer(event));
        const std::uint8_t craft = reader.U8();
        // The craft becomes a picture index: only known crafts are taken.
        if (reader.ok() && craft < kCraftCount) {
            const TGString name = reader.RestAsWide();
            if (hooks_.buddies != nullptr) {
                hooks_.buddies->SetCraft(name, craft);
            }
        }
    }
    CallNextHandler(event);
}

void NetHandler::HandleUpdateHighScore(TGEvent* event) {
    if (IsOwn(event, GameConnectionBufferEvent::TYPE_ID)) {
        PayloadReader reader(*AsBuffer(event));
        const std::uint8_t table = reader.U8();
        const std::uint8_t limit = reader.U8();
        NetHighScores* scores = hooks_.highScores;
        // Only the six tables exist; a message naming another is ignored whole.
        if (reader.ok() && table < NetHighScores::kTableCount && scores != nullptr) {
            scores->ClearTable(table);
            for (std::uint32_t entry = 0; entry < limit && reader.Remaining() > 0; ++entry) {
                const std::uint8_t names = reader.U8();
                if (!reader.ok() || (names != 1 && names != 2)) {
                    break;
                }
                TGString joined;
                bool own = false;
                bool whole = true;
                for (std::uint8_t n = 0; n < names && whole; ++n) {
                    TGString name;
                    whole = reader.Wide(name);
                    if (!whole) {
                        break;
                    }
                    own = own || (!ownCallsign_.IsEmpty() && name == ownCallsign_);
                    if (n > 0) {
                        joined.AppendNarrow("\n  +  ");
                    }
                    joined.AppendString(name);
                }
                const std::int32_t score = reader.I32();
                if (!whole || !reader.ok()) {
                    break;
                }
                scores->Insert(table, joined, score, own);
            }
        }
    }
    CallNextHandler(event);
}

void NetHandler::HandleQuickChatMessage(TGEvent* event) {
    // Not passed on.
    if (IsOwn(event, GameConnectionIntEvent::TYPE_ID) && hooks_.screens != nullptr) {
        hooks_.screens->ShowQuickChat(static_cast<GameConnectionIntEvent*>(event)->GetValue());
    }
}

void NetHandler::HandleGameSynchronized(TGEvent* event) {
    if (IsOwn(event, GameConnectionIntEvent::TYPE_ID)) {
        gameSynchronized_ = static_cast<GameConnectionIntEvent*>(event)->GetValue() == 1;
    }
    CallNextHandler(event);
}

void NetHandler::HandleWebCamNumber(TGEvent* event) {
    if (IsOwn(event, GameConnectionIntEvent::TYPE_ID)) {
        webCamNumber_ = static_cast<GameConnectionIntEvent*>(event)->GetValue();
    }
    CallNextHandler(event);
}

void NetHandler::HandleScoreDeduction(TGEvent* event) {
    if (IsOwn(event, GameConnectionBufferEvent::TYPE_ID)) {
        PayloadReader reader(*AsBuffer(event));
        const std::int32_t player = reader.I32();
        const std::int32_t amount = reader.I32();
        if (reader.ok() && (player == 0 || player == 1) && hooks_.game != nullptr) {
            hooks_.game->ApplyScoreDeduction(PartnerFlag(player), amount);
        }
    }
    CallNextHandler(event);
}
