#pragma once
// A fixture for the mission flow against the test game server: the sample installation, a flow
// with stand-in screens over a hand-stepped host, and the network front connected to a server
// started for the test. Frames are stepped by hand while the front is serviced, so a test waits
// for what the server does as the game would, one frame at a time.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "audio/voice/VoiceLine.h"
#include "audio/voice/VoiceManager.h"
#include "engine/core/object/SgEngineClasses.h"
#include "framework/core/TGEventManager.h"
#include "framework/core/TGEventModule.h"
#include "game/world/GameClasses.h"
#include "game/world/Globals.h"
#include "game/world/flow/MissionFlow.h"
#include "game/world/flow/MissionNetGame.h"
#include "game/world/flow/StandInScreens.h"
#include "game/world/library/SceneCache.h"
#include "net/game/GameConnection.h"
#include "net/game/GameConnectionEvent.h"
#include "net/game/NetHandler.h"
#include "samples/game/GameContent.h"
#include "tests/support/EngineTest.h"
#include "tests/support/FakeFlowHost.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestGameServer.h"
#include "tests/support/TestWorld.h"

namespace halvorn::test {

class MissionServerFixture : public EngineTest {
protected:
    // `server`: the test game server's program; null where it is not built (each test is skipped).
    explicit MissionServerFixture(const char* server) : serverProgram_(server) {}

    // The sample installation, made once for the suite.
    static void SetUpTestSuite() {
        RegisterEngineClasses();
        RegisterWorldClasses();
        RegisterEventClasses();
        RegisterGameEventClasses();
        GameConnection::registerClasses();
        VoiceLine::RegisterHandlers();
        VoiceManager::RegisterHandlers();
        Installation() = std::make_unique<TempDir>();
        samples::WriteGameContent(Installation()->Path().string());
    }
    static void TearDownTestSuite() { Installation().reset(); }

    void SetUp() override {
        EngineTest::SetUp();
        if (serverProgram_ == nullptr) {
            GTEST_SKIP() << "the test game server is not built here";
        }
        BeforeMissionData();
        screens_.SetMissionFlow(&flow_);
        flow_.LoadData();
    }
    void TearDown() override {
        server_.reset();
        flow_.UnloadData();
        handler_.reset();
        TGEventManager::Instance().EmptyQueue();
        SceneCache::Instance().RemoveAll();
        EngineTest::TearDown();
    }
    // What a suite does in the installation before the flow loads its data.
    virtual void BeforeMissionData() {}

    // Starts the server with `arguments` (after its key, port, record and puzzle difficulty) and
    // points the game's settings at it; true once it listens.
    bool StartServer(const std::vector<std::string>& arguments) {
        if (!Server().Start(serverProgram_, arguments)) {
            return false;
        }
        std::snprintf(globals_.serverPublicKey, sizeof globals_.serverPublicKey, "%s", server_->PublicKey().c_str());
        std::snprintf(globals_.serverIP, sizeof globals_.serverIP, "%s", server_->Address().c_str());
        return true;
    }
    // The server of this test (made on first use, not yet started until StartServer): its folder
    // takes the files its arguments name.
    TestGameServer& Server() {
        if (server_ == nullptr) {
            server_ = std::make_unique<TestGameServer>();
        }
        return *server_;
    }
    std::string Record() const { return server_ != nullptr ? server_->Record() : std::string(); }
    // The network front for the mission's game, connecting.
    void Connect() {
        NetHandler::Hooks hooks;
        hooks.game = &game_;
        handler_ = std::make_unique<NetHandler>(hooks);
        host_.net = handler_.get();
        handler_->Connect();
    }
    // Frames of the mission (the front serviced first) until `done`; bounded.
    bool WaitFor(const std::function<bool()>& done, int maxMs = 20000) {
        for (int waited = 0; waited < maxMs; waited += 5) {
            if (handler_) {
                handler_->Service();
                TGEventManager::Instance().ProcessEvents();
            }
            if (flow_.IsEntered()) {
                host_.Step(1.0f / 60.0f);
                flow_.Update();
            }
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    static std::unique_ptr<TempDir>& Installation() {
        static std::unique_ptr<TempDir> folder;
        return folder;
    }

    const char* serverProgram_;
    Globals& globals_ = Globals::Instance();
    ScopeExit restore_{[this, ip = std::string(globals_.serverIP), key = std::string(globals_.serverPublicKey),
                        second = globals_.createSecondPlayer] {
        std::snprintf(globals_.serverIP, sizeof globals_.serverIP, "%s", ip.c_str());
        std::snprintf(globals_.serverPublicKey, sizeof globals_.serverPublicKey, "%s", key.c_str());
        globals_.createSecondPlayer = second;
        globals_.waitForServerSynchronization = false;
    }};
    ScopedInstallFolder here_{Installation()->Path()};
    ScopedGameCloneNaming naming_;
    FakeFlowHost host_;
    StandInScreens screens_;
    MissionFlow flow_{host_, screens_, globals_};
    MissionNetGame game_{globals_, flow_};
    std::unique_ptr<NetHandler> handler_;
    // Ended first in TearDown, before the flow unloads.
    std::unique_ptr<TestGameServer> server_;
};

}  // namespace halvorn::test
