#pragma once
// NetHandler: the client's network front. It owns the network interface and the game connection,
// connects to the game server, services the interface once per frame, reacts to every server
// message through handler functions registered by name, keeps the few values the screens read,
// and offers one sender per client request. One instance; main thread only (every delivery
// happens inside Service).
//
// The server is trusted only once the handshake with the pinned server key has succeeded: the
// login is sent in answer to the server's request, which can arrive only over that connection.
// Credentials are never logged.

#include <cstdint>

#include "framework/core/TGEventHandlerObject.h"
#include "framework/text/TGString.h"
#include "net/Object.h"
#include "net/game/NetHandlerHooks.h"

class GameConnection;
class TGEvent;

namespace HNet {
class NetInterface;
}

class NetHandler : public TGEventHandlerObject {
public:
    static constexpr std::int32_t TYPE_ID = 0x8402;

    // Connection status.
    enum Status : std::int32_t { StatusConnecting = 0, StatusConnected = 1, StatusEnded = 2 };

    // Event ids of the messages with the server.
    enum : std::int32_t {
        EVENT_REQUEST_LOGIN = 0x800006,
        EVENT_LOGIN = 0x800007,
        EVENT_REQUEST_CALLSIGN = 0x800008,
        EVENT_CALLSIGN = 0x800009,
        EVENT_STARTING_GAME = 0x80000a,  // also the client's "mission loaded"
        EVENT_SYNCH_GAME_START = 0x80000c,
        EVENT_SYNCH_GAME = 0x80000d,
        EVENT_MISSION_OBJECT_DESTROYED = 0x80000e,
        EVENT_CREATE_BATTERIES = 0x80000f,
        EVENT_OBJECT_GRABBED = 0x800010,
        EVENT_OBJECT_GRAPPLED = 0x800011,
        EVENT_APPLY_POWERUP = 0x800012,
        EVENT_DESTROY_COMPONENT = 0x800013,
        EVENT_TRIGGER_COMMAND_ACTIONS = 0x800017,
        EVENT_DELAYED_COMMAND = 0x800018,
        EVENT_FIRE_PROJECTILE = 0x80001a,
        EVENT_REQUEST_BUDDY_LIST = 0x80001b,
        EVENT_BUDDY_LIST_START = 0x80001c,
        EVENT_ADD_BUDDY = 0x80001d,
        EVENT_REMOVE_BUDDY = 0x80001e,
        EVENT_INVITE = 0x80001f,
        EVENT_ACCEPT_INVITE = 0x800020,
        EVENT_REJECT_INVITE = 0x800021,
        EVENT_CANCEL_INVITE = 0x800022,
        EVENT_BUDDY_STATE = 0x800023,
        EVENT_BUDDY_DISCONNECTED = 0x800024,
        EVENT_ENTER_QUEUE = 0x800025,
        EVENT_RIDE_SPEED = 0x800026,
        EVENT_WAIT_TIME = 0x800027,
        EVENT_EXIT_QUEUE = 0x800028,
        EVENT_END_GAME_STAT = 0x80002a,
        EVENT_CRAFT_TYPE = 0x80002b,
        EVENT_HIGH_SCORE = 0x80002d,
        EVENT_QUIT_GAME = 0x80002f,
        EVENT_PARTNER_LEFT = 0x800030,
        EVENT_QUICK_CHAT = 0x800031,
        EVENT_QUERY = 0x800034,
        EVENT_GAME_SYNCHRONIZED = 0x800035,
        EVENT_WEB_CAM_NUMBER = 0x800036,
        EVENT_SCORE_DEDUCTION = 0x800038,
    };

    // Reasons of a connection the server ended, by index; indices 2 and 11 have no text.
    static constexpr std::int32_t kReasonCount = 22;
    static const char* const kReasonTexts[kReasonCount];
    // The index of a reason text (exact comparison); unknown or null: 0 ("ServerError").
    static std::int32_t ReasonIndex(const char* text);

    // True when the server may send an event of this id and class: the server messages of the
    // table, each with its payload class, and the ids the screens handle. Everything else (the
    // client's own internal events among them) is dropped before delivery.
    static bool IsServerMessage(std::int32_t eventId, std::int32_t typeId);

    // The screens and game parts it calls; any may be null.
    struct Hooks {
        NetFrontScreens* screens = nullptr;
        NetBuddyList* buddies = nullptr;
        NetHighScores* highScores = nullptr;
        NetGame* game = nullptr;
    };

    explicit NetHandler(const Hooks& hooks, std::uint32_t objectId = 0);
    // Disconnect, then the strings go.
    ~NetHandler() override;

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGEventHandlerObject::IsA(typeId); }
    const char* GetClassName() const override { return "NetHandler"; }
    TGEventHandlerTable* GetClassHandlerTable() const override;
    static TGEventHandlerTable& ClassHandlerTable();
    // Registers every handler function under its name and binds it to its event id in the
    // class table. Once, at start; later calls change nothing.
    static bool RegisterHandlers();

    void SetHooks(const Hooks& hooks) { hooks_ = hooks; }

    // --- Connection ---
    // Replaces interface and connection and starts the handshake to the server address of the
    // settings, pinning the server key of the settings. An address that does not parse or resolve
    // starts nothing: the status is then StatusEnded at once.
    void Connect();
    // Ends ghosting, releases the interface (ending the connection), forgets the connection and
    // saves the buddy list.
    void Disconnect();
    Status GetConnectionStatus() const;
    // Receives the waiting packets and processes the connections (received events are delivered
    // in here). False when there is no connection afterwards; true without an interface.
    bool Service();
    // The world's connection list becomes the game connection.
    void AttachConnectionToWorld();
    GameConnection* GetConnection() const;

    // --- Requests (delivery 0; nothing without a connection) ---
    // Name and password of the Authenticate screen; without both: Disconnect.
    void SendLogin();
    // The callsign of the Authenticate screen, also kept as own callsign; without it: Disconnect.
    void SendCallsign();
    // Only while connected.
    void SendMissionLoaded();
    void SendAddBuddy(const TGString& name);
    void SendRemoveBuddy(const TGString& name);
    void SendInvite(const TGString& name);
    void SendAcceptInvite(const TGString& name);
    void SendRejectInvite(const TGString& name);
    void SendCancelInvite(const TGString& name);
    void SendBuddyState(std::int32_t state);
    // Clears the left-queue flag first.
    void SendEnterQueue(std::uint8_t value);
    void SendExitQueue();
    void SendCraftType(std::int32_t craft);
    // Then the connection is closed.
    void SendQuitGame();
    void SendQuickChat(std::int32_t message);
    void SendQueryAnswer(std::uint8_t answer);

    // --- Values for the screens ---
    float GetWaitTime(std::int32_t index) const { return index == 0 ? waitTimes_[0] : waitTimes_[1]; }
    std::int32_t GetWebCamNumber() const { return webCamNumber_; }
    std::int32_t GetRideSpeed() const { return rideSpeed_; }
    const TGString& GetPartnerName() const { return partnerName_; }
    const TGString& GetOwnCallsign() const { return ownCallsign_; }
    std::int32_t GetReasonIndex() const { return reasonIndex_; }
    const char* GetReasonText() const { return kReasonTexts[reasonIndex_]; }
    bool IsGameOver() const { return gameOver_; }
    bool IsLoginSent() const { return loginSent_; }
    bool IsCallsignRequested() const { return callsignRequested_; }
    bool HasLeftQueue() const { return leftQueue_; }
    bool ShowWebCam() const { return showWebCam_; }
    bool IsGameSynchronized() const { return gameSynchronized_; }

    // --- Handlers (bound by RegisterHandlers) ---
    void HandleConnectFailed(TGEvent* event);
    void HandleDisconnect(TGEvent* event);
    void HandleRequestLogin(TGEvent* event);
    void HandleRequestCallsign(TGEvent* event);
    void HandleStartingGame(TGEvent* event);
    void HandleSynchGameStart(TGEvent* event);
    void HandleSynchGame(TGEvent* event);
    void HandleMissionObjectDestroyed(TGEvent* event);
    void HandleCreateBatteries(TGEvent* event);
    void HandleObjectGrappled(TGEvent* event);
    void HandleApplyPowerup(TGEvent* event);
    void HandleDestroyComponent(TGEvent* event);
    void HandleTriggerCommandActions(TGEvent* event);
    void HandleFireProjectile(TGEvent* event);
    void HandleRequestBuddyList(TGEvent* event);
    void HandleReceiveInvite(TGEvent* event);
    void HandleRejectInvite(TGEvent* event);
    void HandleBuddyStateChange(TGEvent* event);
    void HandleEnterQueue(TGEvent* event);
    void HandleRideSpeed(TGEvent* event);
    void HandleUpdateWaitTime(TGEvent* event);
    void HandleExitQueue(TGEvent* event);
    void HandleEndGameStat(TGEvent* event);
    void HandleSetCraftType(TGEvent* event);
    void HandleUpdateHighScore(TGEvent* event);
    void HandleQuickChatMessage(TGEvent* event);
    void HandleGameSynchronized(TGEvent* event);
    void HandleWebCamNumber(TGEvent* event);
    void HandleScoreDeduction(TGEvent* event);

private:
    // The event is of that class and came over this handler's connection.
    bool IsOwn(const TGEvent* event, std::int32_t typeId) const;
    // 1 when the player number is not the local player's, else 0.
    std::int32_t PartnerFlag(std::int32_t player) const;
    // The connection's round-trip estimate as a one-way latency in seconds, 0..1.
    float Latency() const;
    bool Send(const TGEvent& event);
    void SendName(std::int32_t eventId, const TGString& name);
    void SendInt(std::int32_t eventId, std::int32_t value);
    void SendBare(std::int32_t eventId);
    void StartGhosting();
    void EndGhosting();

    Hooks hooks_;
    HNet::RefPtr<HNet::NetInterface> interface_;
    HNet::WeakPtr<GameConnection> connection_;
    float waitTimes_[2] = {0.0f, 0.0f};
    std::int32_t idleMarker_ = -1;  // set to -1 while idle; nothing reads it
    std::int32_t webCamNumber_ = 0;
    std::int32_t rideSpeed_ = 0;
    TGString partnerName_;
    TGString ownCallsign_;
    std::int32_t reasonIndex_ = 0;
    bool gameOver_ = false;
    bool loginSent_ = false;
    bool callsignRequested_ = false;
    bool leftQueue_ = false;
    bool showWebCam_ = false;
    bool gameSynchronized_ = true;
};
