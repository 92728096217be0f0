// Feeds arbitrary RPC byte buffers to the game connection's event decoding, the remote body of
// its three event RPCs. The first byte picks the receiving end: even, the connection of the network
// front (its message table, then every handler of the front with its payload reads); odd, a
// connection whose receiver passes every event on to the screens' bindings as it is: the lobby's,
// the waiting screen's and the result screen's handlers, which read the craft-type buffer, the
// synchronisation value and the finished track's name themselves. The rest is the buffer.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "framework/config/TGConfig.h"
#include "framework/core/TGEventManager.h"
#include "framework/core/TGEventModule.h"
#include "framework/files/TGStream.h"
#include "framework/text/TGString.h"
#include "fuzz/support/FuzzTarget.h"
#include "game/screens/SceneManager.h"
#include "game/screens/ScreenHost.h"
#include "game/screens/online/Lobby.h"
#include "game/screens/online/OnlineFront.h"
#include "game/screens/online/Waiting.h"
#include "game/screens/results/WinLoss.h"
#include "net/game/GameConnection.h"
#include "net/game/GameConnectionEvent.h"
#include "net/game/GameEventReceiver.h"
#include "net/game/NetHandler.h"
#include "platform/DebugOutput.h"

namespace game_event_receive_fuzz {

namespace {

// Every part of the game the front calls: answers "shown" and "running" so that each handler
// goes as far as it can, reads the world's streams to their end, and stops the run (a crash the
// fuzzer reports) when a value outside its range reaches it.
class Game : public NetFrontScreens, public NetBuddyList, public NetHighScores, public NetGame {
public:
    bool GetLoginName(TGString& name) override {
        name = "pilot";
        return true;
    }
    bool GetLoginPassword(TGString& password) override {
        password = "secret";
        return true;
    }
    bool GetCallsign(TGString& callsign) override {
        callsign = "Ace";
        return true;
    }
    bool IsConnectingShown() override { return true; }
    void ReportLoginError(const char*) override {}
    void ReportCallsignError(const TGString&, const TGString&, const TGString&) override {}
    void RequestCallsign() override {}
    void LoadBuddyListAndContinue() override {}
    bool IsLobbyShown() override { return true; }
    void ShowInvite(const TGString&) override {}
    void ShowBuddyState(const TGString& name, std::int32_t state) override { CheckBuddy(name, state); }
    bool IsWaitInviteShown() override { return true; }
    void ShowInviteRejected() override {}
    void BeginGame() override {}
    void ShowQuickChat(std::int32_t message) override { Check(message >= 0 && message <= 4); }

    std::int32_t GetCount() override { return 2; }
    TGString GetName(std::int32_t index) override { return index == 0 ? "Bo" : "Cy"; }
    void SetState(const TGString& name, std::int32_t state) override { CheckBuddy(name, state); }
    void SetCraft(const TGString& name, std::int32_t craft) override {
        Check(!name.IsEmpty() && craft >= 0 && craft <= 5);
    }
    void Save() override {}

    void ResetLastResult() override {}
    void SetLastResult(const std::int32_t (&)[kResultValueCount], std::uint8_t) override {}
    void ClearTable(std::int32_t table) override { CheckTable(table); }
    void Insert(std::int32_t table, const TGString&, std::int32_t, std::uint8_t) override { CheckTable(table); }

    const char* GetServerAddress() override { return "127.0.0.1:1"; }
    const char* GetServerPublicKey() override { return ""; }
    bool GetShowWebCamSetting() override { return true; }
    void SetPartnered(bool) override {}
    std::int32_t GetLocalPlayerNumber() override { return 0; }
    void SetPartnerCraft(std::int32_t craft) override { Check(craft >= 0 && craft <= 5); }
    bool IsMissionRunning() override { return true; }
    void SetServerStartedGame() override {}
    void StartSynchronizedClock(float time, bool) override { CheckClock(time); }
    void AdjustClockRate(float time) override { CheckClock(time); }
    NetPlayerObject* GetLocalPlayerObject() override { return nullptr; }
    void OnRemotePlayer(HNet::GhostConnection*, NetPlayerObject*) override {}
    void AttachConnection(GameConnection*) override {}
    void DestroyMissionObject(std::int32_t partner, std::uint16_t handle) override {
        Check(IsFlag(partner) && handle != 0);
    }
    void GrabObject(std::int32_t partner, std::uint16_t handle) override { Check(IsFlag(partner) && handle != 0); }
    void ApplyPowerup(std::int32_t partner, std::int32_t kind, std::int32_t amount, float duration) override {
        Check(IsFlag(partner) && kind >= 0 && kind <= 5 && amount >= 0 && std::isfinite(duration) && duration >= 0.0f &&
              duration < 3600.0f);
    }
    void DestroyComponent(std::uint16_t handle, std::int32_t index, std::int32_t partner) override {
        Check(handle != 0 && index >= 0 && index <= 127 && IsFlag(partner));
    }
    void ApplyScoreDeduction(std::int32_t partner, std::int32_t) override { Check(IsFlag(partner)); }
    void TriggerCommandActions(float time, std::uint16_t handle, std::uint8_t) override {
        Check(std::isfinite(time) && time >= 0.0f && handle != 0);
    }
    void CreateBatteries(TGStream& stream) override { Drain(stream); }
    void FireRemoteProjectile(TGStream& stream) override { Drain(stream); }

private:
    static void Check(bool inRange) {
        if (!inRange) {
            __builtin_trap();
        }
    }
    static bool IsFlag(std::int32_t partner) { return partner == 0 || partner == 1; }
    static void CheckTable(std::int32_t table) { Check(table >= 0 && table < kTableCount); }
    static void CheckBuddy(const TGString& name, std::int32_t state) {
        Check(!name.IsEmpty() && state >= 0 && state <= 3);
    }
    // The mission clock (0..480 s) and twice a latency of at most one second.
    static void CheckClock(float time) { Check(std::isfinite(time) && time >= 0.0f && time <= 482.0f); }
    static void Drain(TGStream& stream) {
        std::uint8_t bytes[64];
        while (stream.Read(bytes, sizeof bytes) > 0) {}
    }
};

// The screens' application: nothing to draw, play or open.
class QuietHost : public ScreenHost {
public:
    SgRenderer* GetRenderer() override { return nullptr; }
    float GetFrameTime() override { return 0.0f; }
    float GetTime() override { return 0.0f; }
    void ResyncClock() override {}
    PointerReading ReadPointer() override { return {}; }
    void ShowSystemCursor(bool) override {}
    void PlaySound(const char*) override {}
    void SetEffectsVolume(float) override {}
    void SetVoiceVolume(float) override {}
    void SetMusicVolume(float) override {}
    void PlayMusic(const char*) override {}
    void Quit() override {}
    void QuitForUpdate() override {}
    void SetPaused(bool) override {}
    bool ResetVideoMode() override { return false; }
    bool LaunchBrowser(const char*) override { return false; }
};

// The screens that listen to server messages, with their handlers bound (no layouts: they change
// no controls, but read every payload they take).
struct Screens {
    QuietHost host;
    TGConfig config;
    SceneManager manager{host};
    OnlineFront online{manager, config};
    Lobby lobby{manager};
    Waiting waiting{manager};
    WinLoss result{manager};

    Screens() {
        manager.SetOnline(&online);
        online.GetBuddies().Load(TGString("Ace"));
        online.GetBuddies().Add(TGString("Bo"));
        lobby.BindServerEvents();
        waiting.BindServerEvents();
        result.BindServerEvents();
    }
};

// A receiver that passes every event on to the handlers bound to its id.
class Sink : public GameEventReceiver {
public:
    bool OnGameEvent(GameConnection&, TGEvent& event, GameEventOrigin) override {
        TGEventManager::Instance().DispatchEvent(&event);
        return true;
    }
};

struct Fixture {
    Game game;
    Screens screens;
    NetHandler* front = nullptr;
    Sink sink;
    HNet::RefPtr<GameConnection> plain;
};

Fixture& Setup() {
    static Fixture* fixture = [] {
        platform::SetDebugOutputSink([](std::string_view) {});
        RegisterEventClasses();
        RegisterGameEventClasses();
        GameConnection::registerClasses();
        auto* f = new Fixture();
        NetHandler::Hooks hooks;
        hooks.screens = &f->game;
        hooks.buddies = &f->game;
        hooks.highScores = &f->game;
        hooks.game = &f->game;
        f->front = new NetHandler(hooks);
        // The front's connection to a loopback address; it never gets past its first step, and
        // the fuzzer hands it bytes directly.
        f->front->Connect();
        f->plain = new GameConnection();
        f->plain->setReceiver(&f->sink);
        return f;
    }();
    return *fixture;
}

}  // namespace

HALVORN_FUZZ_TARGET(GameEventReceiveFuzz)(const std::uint8_t* data, std::size_t size) {
    Fixture& fixture = Setup();
    if (size < 1 || size > GameConnection::kMaxEventBytes + 1) {
        return 0;
    }
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    GameConnection* front = fixture.front->GetConnection();
    if ((data[0] & 1) == 0 && front != nullptr) {
        front->receiveGameEvent(bytes);
    } else {
        fixture.plain->receiveGameEvent(bytes);
    }
    TGEventManager::Instance().ProcessEvents();
    return 0;
}

}  // namespace game_event_receive_fuzz
