/*
 * Connects the game application's hooks to one set of client modules per process, built on the
 * first call to Modules() and kept until exit. ClientModules owns most of the modules, the screen
 * host, the password store, the front-end module and two HUD adapters. Its constructor links the
 * host to the front end's screens and installs the factory that turns a state key into a game
 * flow. Most hooks pass their call to the front end's screens or to the sound, music or
 * hit-counter singletons. The one shared variable, missionVoices, is written by
 * SetMissionVoiceManager and read by PauseVoiceLine.
 */
#include "game/app/ClientHooks.h"

#include "app/GameApplication.h"
#include "audio/sound/TGMusic.h"
#include "audio/sound/TGSoundManager.h"
#include "audio/sound/TGSoundModule.h"
#include "audio/voice/VoiceLine.h"
#include "audio/voice/VoiceManager.h"
#include "engine/core/scene/SgRenderer.h"
#include "framework/config/TGConfig.h"
#include "framework/core/TGEventModule.h"
#include "framework/core/TGObjectModule.h"
#include "framework/input/TGInputModule.h"
#include "framework/module/TGDebugModule.h"
#include "framework/resources/TGResourceModule.h"
#include "game/app/ClientScreenHost.h"
#include "game/app/DesktopPasswordStore.h"
#include "game/screens/FrontEndModule.h"
#include "game/screens/KeyEventHandler.h"
#include "game/screens/SceneManager.h"
#include "game/screens/front/TitleScreen.h"
#include "game/screens/hud/HUD.h"
#include "game/screens/online/LobbyHelpEventHandler.h"
#include "game/world/Globals.h"
#include "game/world/SharedModule.h"
#include "game/world/flow/FlowPopups.h"
#include "game/world/flow/FlowWebCam.h"
#include "game/world/flow/FrontEndFlow.h"
#include "game/world/flow/MissionFlow.h"
#include "net/game/HitCounter.h"
#include "net/game/NetworkModule.h"
#include "platform/WindowMessages.h"
#include "ui/UIDrawModule.h"

namespace {

// The HUD of the screens, once they are made (the flows are made before the screens).
HUD* FindHud(FrontEndModule& frontEnd) { return dynamic_cast<HUD*>(frontEnd.GetScreens().GetScene(SceneManager::HUD)); }

// The mission flow's talking heads: the HUD's sets.
class HudPopupsOf final : public FlowPopups {
public:
    explicit HudPopupsOf(FrontEndModule& frontEnd) : frontEnd_(frontEnd) {}
    bool Load(const char* fileName) override {
        // The HUD is looked up again on every call, so before the screens hold one Load returns
        // false, and UpdateCurrent and Clear below do nothing.
        HUD* hud = FindHud(frontEnd_);
        return hud != nullptr && hud->GetPopups().Load(fileName);
    }
    void UpdateCurrent(float time) override {
        if (HUD* hud = FindHud(frontEnd_)) {
            hud->GetPopups().UpdateCurrent(time);
        }
    }
    void Clear() override {
        if (HUD* hud = FindHud(frontEnd_)) {
            hud->GetPopups().Clear();
        }
    }

private:
    FrontEndModule& frontEnd_;
};

// The mission flow's web-camera feed: the HUD's panel.
class HudWebCamOf final : public FlowWebCam {
public:
    explicit HudWebCamOf(FrontEndModule& frontEnd) : frontEnd_(frontEnd) {}
    void Start() override {
        // As with the popups, each call looks up the HUD again and is dropped while there is none.
        if (HUD* hud = FindHud(frontEnd_)) {
            hud->GetWebCam().Start();
        }
    }
    void Update(float frameTime, double missionTime) override {
        if (HUD* hud = FindHud(frontEnd_)) {
            hud->GetWebCam().Update(frameTime, missionTime);
        }
    }
    void Stop() override {
        if (HUD* hud = FindHud(frontEnd_)) {
            hud->GetWebCam().Stop();
        }
    }

private:
    FrontEndModule& frontEnd_;
};

// The program's modules, in the order of the start-up. Later libraries add theirs at their places.
struct ClientModules {
    TGDebugModule debug;
    TGObjectModule object;
    TGEventModule event;
    TGInputModule input;
    UIDrawModule uiDraw;
    TGSoundModule sound;
    // The network and shared modules are their libraries' own.
    ClientScreenHost screenHost;
    DesktopPasswordStore passwords;
    // Members are built in declaration order, so screenHost exists before the front end takes it
    // by reference, and the front end exists before the two adapters that hold it.
    FrontEndModule frontEnd{screenHost, TGConfig::Instance()};
    HudPopupsOf hudPopups{frontEnd};
    HudWebCamOf hudWebCam{frontEnd};

    ClientModules() {
        // Until this runs, the host's front-end camera and net handler answer null.
        screenHost.SetScreens(&frontEnd.GetScreens());
        frontEnd.SetPasswordStore(&passwords);
        // The front-end key yields a FrontEndFlow. Every other key, kMissionState included, yields
        // a MissionFlow. The adapter pointers it receives are members of this same static object,
        // so they stay valid as long as the flows can reach them.
        frontEnd.SetStateFactory([this](std::int32_t key, FrontEndModule& module) -> std::unique_ptr<GameFlow> {
            if (key == FrontEndModule::kFrontEndState) {
                return std::make_unique<FrontEndFlow>(screenHost, module.GetScreens());
            }
            // The HUD shows the mission's web-camera pictures and talking heads.
            return std::make_unique<MissionFlow>(screenHost, module.GetScreens(), Globals::Instance(), &hudWebCam,
                                                 &hudPopups);
        });
    }
};

ClientModules& Modules() {
    // A function-local static is built once, on the first call from any hook, and its members are
    // destroyed in reverse declaration order at process exit.
    static ClientModules modules;
    return modules;
}

// The running mission's voice manager, whose line pauses with the game; null between missions.
VoiceManager* missionVoices = nullptr;

}  // namespace

void ClientHooks::AttachMainWindow(platform::WindowHandle window) { Modules().sound.SetWindow(window); }

GameApplicationSettings ClientHooks::GetSettings() const {
    const Globals& globals = Globals::Instance();
    GameApplicationSettings settings;
    settings.uiWidth = globals.uiWidth;
    settings.uiHeight = globals.uiHeight;
    settings.fullscreen = globals.fullscreen;
    settings.waitForServerSynchronization = globals.waitForServerSynchronization;
    return settings;
}

std::vector<TGModule*> ClientHooks::GetModules() {
    ClientModules& modules = Modules();
    // The vector's order is the start-up order. The network and shared modules are their
    // libraries' singletons placed between the members: network after uiDraw, shared after sound.
    // The front end comes last.
    return {&modules.debug, &modules.object,           &modules.event,
            &modules.input, &modules.uiDraw,           &TGNetwork::NetworkModule::Instance(),
            &modules.sound, &SharedModule::Instance(), &modules.frontEnd};
}

TGModule* ClientHooks::GetResourceModule() { return &TGResourceModule::Instance(); }

void ClientHooks::RegisterHandlerNames() {
    VoiceLine::RegisterHandlers();
    VoiceManager::RegisterHandlers();
    KeyEventHandler::RegisterHandlers();
    LobbyHelpEventHandler::RegisterHandlers();
}

void ClientHooks::StartHitCounter() { HitCounter::Instance().Initialize(Globals::Instance().ignoreProxy); }

void ClientHooks::StopHitCounter() { HitCounter::Instance().Shutdown(); }

void ClientHooks::SetMasterVolume(float volume) {
    TGSoundManager& manager = TGSoundManager::Instance();
    // Before the sound manager starts, the volume is dropped, not kept for later.
    if (manager.IsStarted()) {
        manager.SetMasterVolume(volume);
    }
}

void ClientHooks::PauseVoiceLine(bool pause) {
    if (missionVoices != nullptr) {
        missionVoices->PauseCurrentLine(pause);
    }
}

void ClientHooks::RenderFrame(GameApplication& application) {
    FrontEndModule& frontEnd = Modules().frontEnd;
    // While a flow is current, it draws the whole frame and nothing else is drawn here.
    if (frontEnd.GetCurrentState() != nullptr) {
        frontEnd.Render();
        return;
    }
    // With no flow, a present renderer clears colour and depth and shows that empty frame. Without
    // a renderer, nothing is drawn at all.
    SgRenderer* renderer = application.GetRenderer();
    if (renderer != nullptr) {
        renderer->ClearBuffer(nullptr, SgRenderer::kClearColor | SgRenderer::kClearDepth);
        renderer->DisplayFrame();
    }
}

void ClientHooks::DetachRenderer() { Modules().frontEnd.GetScreens().DetachRenderer(); }

// The screens take up the renderer again by themselves; the passed pointer is not forwarded.
void ClientHooks::AttachRenderer(SgRenderer*) { Modules().frontEnd.GetScreens().AttachRenderer(); }

void ClientHooks::UpdateMusic(double time) { TGMusic::Instance().Update(static_cast<float>(time)); }

bool ClientHooks::HandleChar(std::uint32_t character, std::uint32_t flags) {
    // The character becomes the parameter of a WM_CHAR message to the screens. The return value
    // says whether they handled it.
    return Modules().frontEnd.GetScreens().HandleWindowMessage(platform::WM_CHAR, character);
}

void ClientHooks::SetUpdateResult(bool success, bool failed) {
    // If the title screen is not built or is not a TitleScreen, the result is dropped.
    auto* title = dynamic_cast<TitleScreen*>(Modules().frontEnd.GetScreens().GetScene(SceneManager::TITLE_SCREEN));
    if (title != nullptr) {
        title->SetUpdateResult(success, failed);
    }
}

bool ClientHooks::IsMissionCurrent() const { return Modules().frontEnd.IsCurrentState(FrontEndModule::kMissionState); }

bool ClientHooks::IsPointerFree() const { return Modules().frontEnd.IsPointerFree(); }

FrontEndModule& ClientHooks::GetFrontEnd() { return Modules().frontEnd; }

// Stores the pointer without owning it. The caller must set it back to null before the manager
// goes, because PauseVoiceLine dereferences any non-null value.
void SetMissionVoiceManager(VoiceManager* voices) { missionVoices = voices; }
