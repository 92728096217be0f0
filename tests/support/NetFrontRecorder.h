/*
 * One object stands in for all four hooks the network handler reads, so every call the handler
 * makes, whatever interface it goes through, lands in the same log and reads the same answer
 * fields. Answers are read at the moment of each call, so a test can change a field between two
 * steps and the next query sees the new value. Queries that only return an answer (IsLobbyShown,
 * GetCount, GetServerAddress and the like) write no log line; only calls that tell the game
 * something are logged. A test drives the handler, then calls Take() to compare the lines in order
 * and start afresh.
 */
#pragma once
// A recording stand-in for every part of the game the network front calls (screens, buddy list,
// high scores, game side): each call is logged as one line, "Name(arg, ...)", and the answers
// the front asks for are fields a test sets.

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "framework/files/TGStream.h"
#include "framework/text/TGString.h"
#include "net/game/NetHandler.h"
#include "net/game/NetHandlerHooks.h"

namespace halvorn::test {

class NetFrontRecorder : public NetFrontScreens, public NetBuddyList, public NetHighScores, public NetGame {
public:
    // Each of the four slots gets this same recorder, which is what lets one log show the order of
    // calls across screens, buddies, high scores and game side.
    NetHandler::Hooks Hooks() {
        NetHandler::Hooks hooks;
        hooks.screens = this;
        hooks.buddies = this;
        hooks.highScores = this;
        hooks.game = this;
        return hooks;
    }
    // The calls made so far, then forgotten.
    std::vector<std::string> Take() { return std::exchange(log, {}); }

    static std::string Narrow(const TGString& text) {
        std::string out;
        for (std::int32_t i = 0; i < text.GetLength(); ++i) {
            const char16_t c = text.GetAt(i);
            out += c < 0x80 ? static_cast<char>(c) : '?';
        }
        return out;
    }
    // "%g" gives the short form a test can write by hand: 0.5f logs as "0.5", 2.0f as "2", 1e7f as
    // "1e+07".
    static std::string Float(float value) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
        return text;
    }

    // --- Answers ---
    std::string loginName = "pilot";
    std::string password = "pass word";
    std::string callsign = "Ace";
    // Governs both GetLoginName and GetLoginPassword; when false, the name and password are still
    // written into the out parameters, only the answer is false.
    bool hasLogin = true;
    bool connectingShown = true;
    bool lobbyShown = true;
    bool waitInviteShown = true;
    std::vector<std::string> buddies;
    std::string serverAddress = "127.0.0.1:1";
    std::string serverKey;
    bool showWebCamSetting = true;
    std::int32_t localPlayer = 0;
    bool missionRunning = true;
    // Handed back as is by GetLocalPlayerObject, so it stays null unless a test sets it.
    NetPlayerObject* playerObject = nullptr;

    // Public so a test can inspect it in place; Take() swaps it for an empty vector and returns
    // the old lines.
    std::vector<std::string> log;

    // --- Screens ---
    bool GetLoginName(TGString& name) override {
        name = loginName.c_str();
        return hasLogin;
    }
    bool GetLoginPassword(TGString& text) override {
        text = password.c_str();
        return hasLogin;
    }
    bool GetCallsign(TGString& text) override {
        text = callsign.c_str();
        // The text is always filled in, but setting callsign to "" makes the answer false, the
        // case where no callsign was given.
        return !callsign.empty();
    }
    bool IsConnectingShown() override { return connectingShown; }
    void ReportLoginError(const char* key) override { log.push_back(std::string("ReportLoginError(") + key + ")"); }
    void ReportCallsignError(const TGString& a, const TGString& b, const TGString& c) override {
        log.push_back("ReportCallsignError(" + Narrow(a) + ", " + Narrow(b) + ", " + Narrow(c) + ")");
    }
    void RequestCallsign() override { log.push_back("RequestCallsign()"); }
    void LoadBuddyListAndContinue() override { log.push_back("LoadBuddyListAndContinue()"); }
    bool IsLobbyShown() override { return lobbyShown; }
    void ShowInvite(const TGString& inviter) override { log.push_back("ShowInvite(" + Narrow(inviter) + ")"); }
    void ShowBuddyState(const TGString& name, std::int32_t state) override {
        log.push_back("ShowBuddyState(" + Narrow(name) + ", " + std::to_string(state) + ")");
    }
    bool IsWaitInviteShown() override { return waitInviteShown; }
    void ShowInviteRejected() override { log.push_back("ShowInviteRejected()"); }
    void BeginGame() override { log.push_back("BeginGame()"); }
    void ShowQuickChat(std::int32_t message) override {
        log.push_back("ShowQuickChat(" + std::to_string(message) + ")");
    }

    // --- Buddy list ---
    std::int32_t GetCount() override { return static_cast<std::int32_t>(buddies.size()); }
    // No bounds check: the index must lie in [0, GetCount()), that is, within the buddies a test
    // put in.
    TGString GetName(std::int32_t index) override { return TGString(buddies[static_cast<std::size_t>(index)].c_str()); }
    void SetState(const TGString& name, std::int32_t state) override {
        log.push_back("SetState(" + Narrow(name) + ", " + std::to_string(state) + ")");
    }
    void SetCraft(const TGString& name, std::int32_t craft) override {
        log.push_back("SetCraft(" + Narrow(name) + ", " + std::to_string(craft) + ")");
    }
    void Save() override { log.push_back("Save()"); }

    // --- High scores ---
    void ResetLastResult() override { log.push_back("ResetLastResult()"); }
    // Each of the kResultValueCount values is followed by ", ", then the medal as a number, so
    // values {3, 5} with medal 2 log as "SetLastResult(3, 5, medal 2)".
    void SetLastResult(const std::int32_t (&values)[kResultValueCount], std::uint8_t medal) override {
        std::string line = "SetLastResult(";
        for (std::int32_t v : values) {
            line += std::to_string(v) + ", ";
        }
        log.push_back(line + "medal " + std::to_string(medal) + ")");
    }
    void ClearTable(std::int32_t table) override { log.push_back("ClearTable(" + std::to_string(table) + ")"); }
    // Flag 1 logs as "own", 0 as "other", anything else by its number: Insert(0, "Ace", 100, 2)
    // logs as "Insert(0, Ace, 100, flag 2)".
    void Insert(std::int32_t table, const TGString& name, std::int32_t score, std::uint8_t flag) override {
        log.push_back("Insert(" + std::to_string(table) + ", " + Narrow(name) + ", " + std::to_string(score) + ", " +
                      (flag == 1   ? "own"
                       : flag == 0 ? "other"
                                   : "flag " + std::to_string(flag)) +
                      ")");
    }

    // --- Game side ---
    const char* GetServerAddress() override { return serverAddress.c_str(); }
    const char* GetServerPublicKey() override { return serverKey.c_str(); }
    bool GetShowWebCamSetting() override { return showWebCamSetting; }
    void SetPartnered(bool partnered) override {
        log.push_back(std::string("SetPartnered(") + (partnered ? "1" : "0") + ")");
    }
    std::int32_t GetLocalPlayerNumber() override { return localPlayer; }
    void SetPartnerCraft(std::int32_t craft) override {
        log.push_back("SetPartnerCraft(" + std::to_string(craft) + ")");
    }
    bool IsMissionRunning() override { return missionRunning; }
    void SetServerStartedGame() override { log.push_back("SetServerStartedGame()"); }
    // Logs as, for example, "StartSynchronizedClock(1.5, 1)".
    void StartSynchronizedClock(float time, bool flag) override {
        log.push_back("StartSynchronizedClock(" + Float(time) + ", " + (flag ? "1" : "0") + ")");
    }
    void AdjustClockRate(float time) override { log.push_back("AdjustClockRate(" + Float(time) + ")"); }
    NetPlayerObject* GetLocalPlayerObject() override { return playerObject; }
    // Both pointers are ignored; the line shows only that a remote player arrived and where it
    // falls in the call order.
    void OnRemotePlayer(HNet::GhostConnection*, NetPlayerObject*) override { log.push_back("OnRemotePlayer()"); }
    // Only whether a connection was given is logged, since pointer values differ from run to run.
    void AttachConnection(GameConnection* connection) override {
        log.push_back(std::string("AttachConnection(") + (connection != nullptr ? "connection" : "null") + ")");
    }
    void DestroyMissionObject(std::int32_t partner, std::uint16_t handle) override {
        log.push_back("DestroyMissionObject(" + std::to_string(partner) + ", " + std::to_string(handle) + ")");
    }
    void GrabObject(std::int32_t partner, std::uint16_t handle) override {
        log.push_back("GrabObject(" + std::to_string(partner) + ", " + std::to_string(handle) + ")");
    }
    void ApplyPowerup(std::int32_t partner, std::int32_t kind, std::int32_t amount, float duration) override {
        log.push_back("ApplyPowerup(" + std::to_string(partner) + ", " + std::to_string(kind) + ", " +
                      std::to_string(amount) + ", " + Float(duration) + ")");
    }
    void DestroyComponent(std::uint16_t handle, std::int32_t index, std::int32_t partner) override {
        log.push_back("DestroyComponent(" + std::to_string(handle) + ", " + std::to_string(index) + ", " +
                      std::to_string(partner) + ")");
    }
    void ApplyScoreDeduction(std::int32_t partner, std::int32_t amount) override {
        log.push_back("ApplyScoreDeduction(" + std::to_string(partner) + ", " + std::to_string(amount) + ")");
    }
    void TriggerCommandActions(float time, std::uint16_t handle, std::uint8_t value) override {
        log.push_back("TriggerCommandActions(" + Float(time) + ", " + std::to_string(handle) + ", " +
                      std::to_string(value) + ")");
    }
    // The rest of the stream is read and counted, so the line shows how many payload bytes the
    // handler left for the game side.
    void CreateBatteries(TGStream& stream) override { log.push_back("CreateBatteries(" + Rest(stream) + ")"); }
    void FireRemoteProjectile(TGStream& stream) override {
        log.push_back("FireRemoteProjectile(" + Rest(stream) + ")");
    }

private:
    // The bytes left in the stream, as a count.
    static std::string Rest(TGStream& stream) {
        // Reads 64-byte chunks until Read answers 0 or less; 150 bytes left read as 64 + 64 + 22
        // and log as "150 bytes". The stream is consumed by this.
        std::uint8_t bytes[64];
        std::int32_t count = 0;
        for (std::int32_t got; (got = stream.Read(bytes, sizeof bytes)) > 0;) {
            count += got;
        }
        return std::to_string(count) + " bytes";
    }
};

}  // namespace halvorn::test
