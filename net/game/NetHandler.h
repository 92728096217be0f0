#pragma once
// NetHandler: the client's network front. It owns the network interface and the game connection,
// connects to the game server, services the interface once per frame, receives everything the
// connection hands over (each server message runs its handler from the one message table of
// ServerMessages.h, then goes on to the screens' bindings), keeps the few values the screens read,
// and offers one sender per client request. One instance; main thread only (every delivery
// happens inside Service).
//
// The server is trusted only once the handshake with the pinned server key has succeeded: the
// login is sent in answer to the server's request, which can arrive only over that connection.
// Credentials are never logged.
//
// The operations live in three files by job: NetHandler.cpp (life, connection and receiving),
// NetHandlerRequests.cpp (the senders) and NetHandlerMessages.cpp (the message handlers).

#include <cstdint>

#include "framework/core/TGEventHandlerObject.h"
#include "framework/text/TGString.h"
#include "net/Object.h"
#include "net/game/GameEventReceiver.h"
#include "net/game/NetHandlerHooks.h"
#include "net/game/NetPlayerObject.h"
#include "net/game/ServerPayloads.h"

class GameConnection;
class TGEvent;

namespace HNet {
class NetInterface;
}

class NetHandler : public TGEventHandlerObject, public GameEventReceiver, public NetPlayerObjectListener {
public:
    static constexpr std::int32_t TYPE_ID = 0x8402;

    // Connection status.
    enum Status : std::int32_t { StatusConnecting = 0, StatusConnected = 1, StatusEnded = 2 };

    // Reasons of a connection the server ended, by index; indices 2 and 11 have no text.
    static constexpr std::int32_t kReasonCount = 22;
    static const char* const kReasonTexts[kReasonCount];
    // The index of a reason text (exact comparison); unknown or null: 0 ("ServerError").
    static std::int32_t ReasonIndex(const char* text);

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

    void SetHooks(const Hooks& hooks) { hooks_ = hooks; }

    // --- Connection ---
    // Replaces interface and connection and starts the handshake to the server address of the
    // settings, pinning the server key of the settings; the new connection hands what arrives to
    // this front. An address that does not parse or resolve starts nothing: the status is then
    // StatusEnded at once.
    void Connect();
    // Ends ghosting, releases the interface (ending the connection, whose end then reaches no one:
    // it is no news), forgets the connection and saves the buddy list.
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
    // Clears the left-queue flag first. The request, like an acceptance or an own invitation,
    // begins a new wait for a game (a start taken for an earlier one is dropped).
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
    // The client waits for a game: from its queue request, its acceptance of an invitation, its
    // own invitation or the server's placing it in the queue, until the game starts or that entry
    // ends. Only then does a game start count; any other is dropped with a trace line. An entry
    // ends when the accepted invitation is declined or the own one withdrawn (before the
    // placement), the server refuses the own invitation, the exit from the queue is confirmed, or
    // the connection is dropped or made again.
    bool IsAwaitingGame() const { return awaitingGame_; }
    // A game start was taken for the current entry and not yet taken up by the waiting screen; an
    // end of the entry drops it, so a start never outlives its invitation or queue entry.
    bool HoldsGameStart() const { return startTaken_; }
    // The waiting screen takes the held start up to begin the mission: true once per start, and
    // only while its entry stands.
    bool TakeGameStart();
    bool ShowWebCam() const { return showWebCam_; }
    bool IsGameSynchronized() const { return gameSynchronized_; }

    // --- Receiving (from the game connection and its player objects) ---
    // A server message the table does not take is dropped; one it takes runs its handler when it
    // came over this front's connection (or any, where the table says so) and its payload reads
    // whole and in range, so a message acts whole or not at all and the hooks get values in their
    // ranges only; then it goes on to the screens bound to its id. Always true.
    bool OnGameEvent(GameConnection& connection, TGEvent& event, GameEventOrigin origin) override;
    // The partner's record arrived: the game side takes it.
    void OnPlayerGhostAdded(HNet::GhostConnection& connection, NetPlayerObject& object) override;
    // Only objects put in scope explicitly are ghosted: the query adds nothing.
    void OnPlayerScopeQuery(HNet::GhostConnection& connection, NetPlayerObject& object) override;

    // --- Message handlers (run by the message table with the decoded payload) ---
    void HandleDisconnect(const ReasonText& reason);
    void HandleRequestLogin(const NoPayload&);
    void HandleRequestCallsign(const CallsignRequest& request);
    void HandleStartingGame(const GameStart& start);
    void HandleSynchGameStart(const ClockStart& clock);
    void HandleSynchGame(const ClockTime& clock);
    void HandleMissionObjectDestroyed(const PlayerObjectHandle& object);
    void HandleCreateBatteries(const WorldMessage& message);
    void HandleObjectGrappled(const PlayerObjectHandle& object);
    void HandleApplyPowerup(const Powerup& powerup);
    void HandleDestroyComponent(const ComponentDestroyed& component);
    void HandleTriggerCommandActions(const CommandTrigger& trigger);
    void HandleFireProjectile(const WorldMessage& message);
    void HandleRequestBuddyList(const NoPayload&);
    void HandleReceiveInvite(const PlayerName& inviter);
    void HandleRejectInvite(const AnyPayload&);
    void HandleBuddyStateChange(const BuddyState& buddy);
    void HandleEnterQueue(const AnyPayload&);
    void HandleRideSpeed(const IntValue& speed);
    void HandleUpdateWaitTime(const WaitTimes& times);
    void HandleExitQueue(const AnyPayload&);
    void HandleEndGameStat(const EndGameStat& stat);
    void HandleSetCraftType(const BuddyCraft& buddy);
    void HandleUpdateHighScore(const HighScoreTable& scores);
    void HandleQuickChatMessage(const QuickChatNumber& message);
    void HandleGameSynchronized(const IntValue& synchronized);
    void HandleWebCamNumber(const IntValue& number);
    void HandleScoreDeduction(const ScoreDeduction& deduction);

private:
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
    // What a wait for a game came from: a queue request or placement, an invitation the client
    // accepted, or its own invitation.
    enum class WaitEntry : std::uint8_t { None, Queue, AcceptedInvitation, OwnInvitation };
    // A new entry begins (`player`: the other player of an invitation, else empty): a start counts
    // again, and one taken for the earlier entry is dropped.
    void BeginWaitForGame(WaitEntry entry, const TGString& player);
    // The entry ends: no start counts, and one taken for it is dropped.
    void EndWaitForGame();
    // The current entry is an invitation of that kind with that player (names compared as buddy
    // names).
    bool IsInvitationEntry(WaitEntry entry, const TGString& player) const;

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
    bool awaitingGame_ = false;
    bool startTaken_ = false;
    WaitEntry waitEntry_ = WaitEntry::None;
    // The other player of an invitation entry, until the server places the client in its queue;
    // empty otherwise.
    TGString invitationPlayer_;
};
