#pragma once
// What the network front calls of the rest of the game: the screens, the buddy list, the
// high-score tables and the game side (settings, mission flow and world). Those subsystems
// implement these interfaces; the network front holds them as plain pointers, and a null one
// means that part of the game is absent (its calls do nothing, its questions answer no).
// Main thread only, like the network front.

#include <cstdint>

class GameConnection;
class NetPlayerObject;
class TGStream;
class TGString;

namespace HNet {
class GhostConnection;
}

// The screens the network front reports to, and the texts it sends from the Authenticate screen.
class NetFrontScreens {
public:
    // --- Authenticate screen: the typed texts; false when there is none to send ---
    virtual bool GetLoginName(TGString& name) = 0;
    virtual bool GetLoginPassword(TGString& password) = 0;
    virtual bool GetCallsign(TGString& callsign) = 0;

    // --- Connecting screen ---
    virtual bool IsConnectingShown() = 0;
    // The login error report, with the error's key ("AuthenticateFailed").
    virtual void ReportLoginError(const char* key) = 0;
    // The callsign-error report with the server's three texts (the refused callsign, suggestions).
    virtual void ReportCallsignError(const TGString& first, const TGString& second, const TGString& third) = 0;
    // Asks the player for a callsign.
    virtual void RequestCallsign() = 0;
    // Loads the buddy list under the callsign and goes on to craft selection.
    virtual void LoadBuddyListAndContinue() = 0;

    // --- Lobby, invitation and waiting screens, HUD ---
    virtual bool IsLobbyShown() = 0;
    virtual void ShowInvite(const TGString& inviter) = 0;
    // A buddy's name (never empty) and state, 0..3.
    virtual void ShowBuddyState(const TGString& name, std::int32_t state) = 0;
    virtual bool IsWaitInviteShown() = 0;
    virtual void ShowInviteRejected() = 0;
    virtual void BeginGame() = 0;
    // A quick-chat message number from the partner, 0..4.
    virtual void ShowQuickChat(std::int32_t message) = 0;

protected:
    ~NetFrontScreens() = default;
};

// The player's buddy list.
class NetBuddyList {
public:
    virtual std::int32_t GetCount() = 0;
    virtual TGString GetName(std::int32_t index) = 0;
    // The entry of that name (never empty) takes the state, 0..3; no entry: nothing.
    virtual void SetState(const TGString& name, std::int32_t state) = 0;
    // The entry of that name (never empty) takes the craft type, 0..5.
    virtual void SetCraft(const TGString& name, std::int32_t craft) = 0;
    // Writes the list to the settings and empties it.
    virtual void Save() = 0;

protected:
    ~NetBuddyList() = default;
};

// The last game's result and the six high-score tables.
class NetHighScores {
public:
    static constexpr std::int32_t kTableCount = 6;
    static constexpr std::int32_t kResultValueCount = 11;

    virtual void ResetLastResult() = 0;
    // The end-of-game values in the order of the last result, and the medal byte (0 or 1).
    virtual void SetLastResult(const std::int32_t (&values)[kResultValueCount], std::uint8_t medal) = 0;
    // Table 0..5 only.
    virtual void ClearTable(std::int32_t table) = 0;
    // The flag byte is stored with the entry as given (the network front passes 1 for an entry
    // that names the player's own callsign, else 0).
    virtual void Insert(std::int32_t table, const TGString& name, std::int32_t score, std::uint8_t flag) = 0;

protected:
    ~NetHighScores() = default;
};

// The game side: settings, the mission flow and its world.
class NetGame {
public:
    // --- Settings ---
    // The server address text ("host:port"), the hex of the server's pinned public key blob
    // (empty when none), and whether "ShowWebCam" of [GameSetting] in "config.cfg" is 1.
    virtual const char* GetServerAddress() = 0;
    virtual const char* GetServerPublicKey() = 0;
    virtual bool GetShowWebCamSetting() = 0;
    // The partnered-game flag of the game settings.
    virtual void SetPartnered(bool partnered) = 0;

    // --- Mission flow ---
    // The local player number (0 or 1).
    virtual std::int32_t GetLocalPlayerNumber() = 0;
    // Craft 0..5 only.
    virtual void SetPartnerCraft(std::int32_t craft) = 0;
    // The mission flow is the current front-end state and has a world.
    virtual bool IsMissionRunning() = 0;
    // The world's flag of a game the server started.
    virtual void SetServerStartedGame() = 0;
    // The server's mission time (0..480 s) plus twice the one-way latency (at most 2 s).
    virtual void StartSynchronizedClock(float serverTime, bool flag) = 0;
    virtual void AdjustClockRate(float serverTime) = 0;

    // --- World ---
    // The local player's replicated record, or null (no world).
    virtual NetPlayerObject* GetLocalPlayerObject() = 0;
    // A partner's record arrived on the connection.
    virtual void OnRemotePlayer(HNet::GhostConnection* connection, NetPlayerObject* object) = 0;
    // The world's connection list becomes this one connection (null empties it).
    virtual void AttachConnection(GameConnection* connection) = 0;
    // `partner`: 0 the local player, 1 the partner. Handles are not 0; ranges are checked.
    virtual void DestroyMissionObject(std::int32_t partner, std::uint16_t handle) = 0;
    virtual void GrabObject(std::int32_t partner, std::uint16_t handle) = 0;
    virtual void ApplyPowerup(std::int32_t partner, std::int32_t kind, std::int32_t amount, float duration) = 0;
    virtual void DestroyComponent(std::uint16_t handle, std::int32_t index, std::int32_t partner) = 0;
    virtual void ApplyScoreDeduction(std::int32_t partner, std::int32_t amount) = 0;
    virtual void TriggerCommandActions(float time, std::uint16_t handle, std::uint8_t value) = 0;
    // The world reads the message from the stream (over the received bytes only).
    virtual void CreateBatteries(TGStream& stream) = 0;
    virtual void FireRemoteProjectile(TGStream& stream) = 0;

protected:
    ~NetGame() = default;
};
