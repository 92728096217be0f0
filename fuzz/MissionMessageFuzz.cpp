// Feeds arbitrary server messages through the network front into a running mission: the training
// mission of the generated installation, loaded by the mission flow, with the game side the front
// calls (MissionNetGame) over it. The input is the byte buffer of one received event; every
// message the front takes acts on the world by its handles, and a malformed one must change
// nothing and never crash. The mission is loaded again after a few thousand inputs so that the
// world's objects keep coming back.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <random>
#include <span>
#include <string>
#include <string_view>

#include "audio/voice/VoiceLine.h"
#include "audio/voice/VoiceManager.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgObjectNET.h"
#include "engine/core/scene/SgNode.h"
#include "framework/core/TGEventManager.h"
#include "framework/core/TGEventModule.h"
#include "framework/platform/TGPlatform.h"
#include "framework/resources/TGArchiveManager.h"
#include "fuzz/support/FuzzTarget.h"
#include "game/world/GameClasses.h"
#include "game/world/Globals.h"
#include "game/world/flow/MissionFlow.h"
#include "game/world/flow/MissionNetGame.h"
#include "game/world/flow/StandInScreens.h"
#include "game/world/library/SceneCache.h"
#include "net/game/GameConnection.h"
#include "net/game/GameConnectionEvent.h"
#include "net/game/NetHandler.h"
#include "platform/DebugOutput.h"
#include "samples/game/GameContent.h"
#include "tests/support/FakeFlowHost.h"

namespace mission_message_fuzz {

namespace {

constexpr int kInputsPerMission = 4000;

struct Fixture {
    halvorn::test::FakeFlowHost host;
    StandInScreens screens;
    MissionFlow flow{host, screens, Globals::Instance()};
    MissionNetGame game{Globals::Instance(), flow};
    NetHandler* front = nullptr;
    int inputs = 0;

    void StartMission() {
        if (flow.GetWorld() != nullptr) {
            flow.Leave();
        }
        flow.Enter();
        for (int frame = 0; frame < 3 && !flow.IsFlightStarted(); ++frame) {
            host.Step(1.0f / 30.0f);
            flow.Update();
        }
        // A second in, the ride and its objects are under way.
        for (int frame = 0; frame < 30; ++frame) {
            host.Step(1.0f / 30.0f);
            flow.Update();
        }
    }
};

Fixture& Setup() {
    static Fixture* fixture = [] {
        platform::SetDebugOutputSink([](std::string_view) {});
        RegisterEngineClasses();
        RegisterWorldClasses();
        RegisterEventClasses();
        RegisterGameEventClasses();
        GameConnection::registerClasses();
        VoiceLine::RegisterHandlers();
        VoiceManager::RegisterHandlers();
        SgObjectNET::SetCloneNaming(SgObjectNET::kCloneSameName);
        // The installation lives in a folder of its own for the whole run.
        std::random_device random;
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("halvorn-mission-fuzz-" + std::to_string(random()));
        std::filesystem::create_directories(folder);
        halvorn::samples::WriteGameContent(folder.string());
        std::filesystem::current_path(folder);
        TGPlatform::Instance().RefreshBaseDirectory();
        TGArchiveManager::Instance().MountArchives();
        auto* f = new Fixture();
        f->screens.SetMissionFlow(&f->flow);
        f->flow.LoadData();
        NetHandler::Hooks hooks;
        hooks.game = &f->game;
        f->front = new NetHandler(hooks);
        // The front's connection to a loopback address; it never gets past its first step, and
        // the fuzzer hands it bytes directly.
        f->front->Connect();
        f->StartMission();
        return f;
    }();
    return *fixture;
}

}  // namespace

HALVORN_FUZZ_TARGET(MissionMessageFuzz)(const std::uint8_t* data, std::size_t size) {
    Fixture& fixture = Setup();
    if (size > GameConnection::kMaxEventBytes) {
        return 0;
    }
    if (++fixture.inputs % kInputsPerMission == 0) {
        fixture.StartMission();
    }
    if (GameConnection* front = fixture.front->GetConnection()) {
        front->receiveGameEvent(std::span<const std::uint8_t>(data, size));
    }
    TGEventManager::Instance().ProcessEvents();
    // A frame of the mission after each message, as the game would run one.
    fixture.host.Step(1.0f / 30.0f);
    fixture.flow.Update();
    return 0;
}

}  // namespace mission_message_fuzz
