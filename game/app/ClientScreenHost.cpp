/*
 * Serves the screens (ScreenHost) and the game flows (FlowHost) from the running GameApplication,
 * which Application() looks up again on every call. Each method checks that lookup. Queries
 * without an application give neutral answers: zero, null, false, or 1.0 for the time scale and
 * clock rate. Commands without an application do nothing. Sound, voice and music go to the
 * TGSoundManager and TGMusic singletons, and mouse movement to TGInputManager, none of which need
 * the application. The camera and net handler come from the SceneManager given to SetScreens. The
 * two GetFrameTime overloads differ: the screens get the real frame delta, the flows the game
 * frame delta.
 */
#include "game/app/ClientScreenHost.h"

#include <cstdint>
#include <cstdio>

#include "app/DataHelpers.h"
#include "app/GameApplication.h"
#include "audio/sound/TGMusic.h"
#include "audio/sound/TGSoundManager.h"
#include "engine/core/scene/SgRenderer.h"
#include "framework/config/TGConfig.h"
#include "framework/input/TGInputManager.h"
#include "framework/trace/TGTrace.h"
#include "game/screens/SceneManager.h"
#include "game/screens/online/OnlineFront.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"

// Null both when no application is active and when the active one is not a GameApplication.
GameApplication* ClientScreenHost::Application() {
    return dynamic_cast<GameApplication*>(EngineApplication::GetActive());
}

// --- ScreenHost -----------------------------------------------------------------------------------

SgRenderer* ClientScreenHost::GetRenderer() {
    GameApplication* application = Application();
    return application != nullptr ? application->GetRenderer() : nullptr;
}

// Real time, unlike FlowHost's const overload below, which reads the game frame delta.
float ClientScreenHost::GetFrameTime() {
    GameApplication* application = Application();
    return application != nullptr ? application->GetRealFrameDelta() : 0.0f;
}

float ClientScreenHost::GetTime() {
    GameApplication* application = Application();
    return application != nullptr ? static_cast<float>(application->GetCurrentTime()) : 0.0f;
}

void ClientScreenHost::ResyncClock() {
    if (GameApplication* application = Application(); application != nullptr) {
        application->ResyncClock();
    }
}

// Without an application, the default-constructed reading is returned as it is.
PointerReading ClientScreenHost::ReadPointer() {
    PointerReading reading;
    GameApplication* application = Application();
    if (application == nullptr) {
        return reading;
    }
    AppMouseState& mouse = application->GetMouseState();
    std::int64_t x = mouse.GetX();
    std::int64_t y = mouse.GetY();
    // The window may be larger or smaller than what is drawn into it: positions are the render
    // target's pixels.
    int windowWidth = 0;
    int windowHeight = 0;
    const SgRenderer* renderer = application->GetRenderer();
    if (renderer != nullptr && platform::GetClientSize(application->GetMainWindow(), &windowWidth, &windowHeight) &&
        windowWidth > 0 && windowHeight > 0) {
        // Products are taken in 64 bits, and the division truncates. Example: window width 1600,
        // renderer width 800, mouse x 400 gives 400 * 800 / 1600 = 200. When the client size is
        // unknown or zero, the window's own pixels pass through unscaled.
        x = x * renderer->GetWidth() / windowWidth;
        y = y * renderer->GetHeight() / windowHeight;
    }
    reading.x = static_cast<std::int32_t>(x);
    reading.y = static_cast<std::int32_t>(y);
    // Buttons 0 and 1 of the screens are the left and the right button.
    reading.down[0] = mouse.IsDown(1);
    reading.down[1] = mouse.IsDown(3);
    reading.releases[0] = mouse.TakeReleases(1);
    reading.releases[1] = mouse.TakeReleases(3);
    return reading;
}

void ClientScreenHost::ShowSystemCursor(bool shown) { platform::ShowCursor(shown); }

void ClientScreenHost::PlaySound(const char* name) {
    TGSoundManager& sounds = TGSoundManager::Instance();
    // Sounds asked for before the manager starts are dropped. The three volume setters below act
    // without that check.
    if (sounds.IsStarted()) {
        sounds.PlaySound(name);
    }
}

void ClientScreenHost::SetEffectsVolume(float volume) { TGSoundManager::Instance().SetEffectsVolume(volume); }

void ClientScreenHost::SetVoiceVolume(float volume) { TGSoundManager::Instance().SetVoiceVolume(volume); }

void ClientScreenHost::SetMusicVolume(float volume) { TGMusic::Instance().SetVolume(volume); }

void ClientScreenHost::PlayMusic(const char* name) { TGMusic::Instance().PlayTrack(0.0f, name, true); }

void ClientScreenHost::Quit() {
    if (GameApplication* application = Application(); application != nullptr) {
        application->Quit();
    }
}

void ClientScreenHost::QuitForUpdate() {
    if (GameApplication* application = Application(); application != nullptr) {
        application->QuitForUpdate(true);
    }
}

void ClientScreenHost::SetPaused(bool paused) {
    if (GameApplication* application = Application(); application != nullptr) {
        application->SetPaused(paused);
    }
}

// A missing application reads as normal speed, 1.0, not as 0.
float ClientScreenHost::GetTimeScale() const {
    const GameApplication* application = Application();
    return application != nullptr ? application->GetTimeScale() : 1.0f;
}

void ClientScreenHost::SetTimeScale(float scale) {
    if (GameApplication* application = Application(); application != nullptr) {
        application->SetTimeScale(scale);
    }
}

bool ClientScreenHost::ResetVideoMode() {
    GameApplication* application = Application();
    if (application == nullptr) {
        return false;
    }
    // Taken before the reset, only so the trace can show the size before and after.
    const std::uint32_t width = application->GetVideoWidth();
    const std::uint32_t height = application->GetVideoHeight();
    const bool changed = application->ResetVideoMode(false);
    // A depth of 0 is the windowed renderer, which keeps the window's size.
    const std::uint32_t depth = application->GetVideoDepth();
    // Three outcomes: no change; a change with a new renderer; a change after which no renderer
    // exists. The return value is true for both of the last two.
    const char* result =
        !changed ? "the renderer stays"
                 : (application->GetRenderer() != nullptr ? "the renderer is made again" : "no renderer could be made");
    // Example: depth 32 gives "full screen at 32 bits". snprintf truncates within the 40 bytes if
    // it must.
    char mode[40] = "in a window";
    if (depth != 0) {
        std::snprintf(mode, sizeof mode, "full screen at %u bits", depth);
    }
    const TGConfig& config = TGConfig::Instance();
    // Puts the mode the settings ask for beside the one actually obtained.
    TGTRACE(TGSYSTEM, "Video: the settings ask for %d x %d at %d bits; %s: %u x %u %s (before %u x %u)\n",
            config.GetInt("Video", "FlightWidth"), config.GetInt("Video", "FlightHeight"),
            config.GetInt("Video", "ColorDepth"), result, application->GetVideoWidth(), application->GetVideoHeight(),
            mode, width, height);
    return changed;
}

// The global qualifier calls the free function from DataHelpers, not this member again.
bool ClientScreenHost::LaunchBrowser(const char* address) { return ::LaunchBrowser(address); }

// --- FlowHost -------------------------------------------------------------------------------------

void ClientScreenHost::ResetClock() {
    if (GameApplication* application = Application(); application != nullptr) {
        application->ResetClock();
    }
}

void ClientScreenHost::RestartFrameTimer() {
    if (GameApplication* application = Application(); application != nullptr) {
        application->RestartFrameTimer();
    }
}

void ClientScreenHost::DrainPendingInput() {
    if (GameApplication* application = Application(); application != nullptr) {
        application->DrainPendingInput();
    }
}

double ClientScreenHost::GetGameClockNow() const {
    const GameApplication* application = Application();
    // Without an application, the game clock reads 0 here and in GetGameClockStart, and its rate
    // reads 1.0 further down.
    return application != nullptr ? application->GetGameClockNow() : 0.0;
}

double ClientScreenHost::GetGameClockStart() const {
    const GameApplication* application = Application();
    return application != nullptr ? application->GetGameClockStart() : 0.0;
}

void ClientScreenHost::RestartGameClock() {
    if (GameApplication* application = Application(); application != nullptr) {
        application->RestartGameClock();
    }
}

void ClientScreenHost::SetGameClockStartBack(double seconds) {
    if (GameApplication* application = Application(); application != nullptr) {
        application->SetGameClockStartBack(seconds);
    }
}

void ClientScreenHost::SetGameClockRate(double rate) {
    if (GameApplication* application = Application(); application != nullptr) {
        application->SetGameClockRate(rate);
    }
}

double ClientScreenHost::GetGameClockRate() const {
    const GameApplication* application = Application();
    return application != nullptr ? application->GetGameClockRate() : 1.0;
}

double ClientScreenHost::GetCurrentTime() const {
    const GameApplication* application = Application();
    return application != nullptr ? application->GetCurrentTime() : 0.0;
}

float ClientScreenHost::GetFrameTime() const {
    const GameApplication* application = Application();
    // Game time, as opposed to the screens' real-time overload.
    return application != nullptr ? application->GetGameFrameDelta() : 0.0f;
}

bool ClientScreenHost::IsPaused() const {
    const GameApplication* application = Application();
    return application != nullptr && application->IsPaused();
}

void ClientScreenHost::GetMouseMovement(float& dx, float& dy) {
    const TGInputManager& input = TGInputManager::Instance();
    // With its fraction: the aim carries what a frame leaves below its threshold, and a truncated
    // reading would lose up to a pixel per axis every frame.
    dx = input.GetMouseMovementX();
    dy = input.GetMouseMovementY();
}

std::int32_t ClientScreenHost::GetWindowWidth() const {
    const GameApplication* application = Application();
    int width = 0;
    int height = 0;
    // Zero whenever there is no application or the client size cannot be read; GetWindowHeight
    // below does the same.
    return application != nullptr && platform::GetClientSize(application->GetMainWindow(), &width, &height) ? width : 0;
}

std::int32_t ClientScreenHost::GetWindowHeight() const {
    const GameApplication* application = Application();
    int width = 0;
    int height = 0;
    return application != nullptr && platform::GetClientSize(application->GetMainWindow(), &width, &height) ? height
                                                                                                            : 0;
}

bool ClientScreenHost::IsMouseButtonDown(int button) const {
    GameApplication* application = Application();
    return application != nullptr && application->GetMouseState().IsDown(button);
}

bool ClientScreenHost::PopMouseButton(int button, bool& pressed) {
    GameApplication* application = Application();
    std::uint8_t state = 0;
    // state stays 0 unless an event is popped, so pressed is false both for a popped release and
    // for no event at all. Only the return value tells the two apart.
    const bool popped = application != nullptr && application->GetMouseState().PopButtonEvent(button, state);
    pressed = state != 0;
    return popped;
}

SgRenderer* ClientScreenHost::GetRenderer() const {
    const GameApplication* application = Application();
    return application != nullptr ? application->GetRenderer() : nullptr;
}

// Null until SetScreens has run.
SgCamera* ClientScreenHost::GetFrontEndCamera() const { return screens_ != nullptr ? screens_->GetCamera() : nullptr; }

void ClientScreenHost::AddScreenElement(SgScreenPolygon* element) {
    if (GameApplication* application = Application()) {
        application->AddScreenElement(element);
    }
}

void ClientScreenHost::RemoveScreenElement(SgScreenPolygon* element) {
    if (GameApplication* application = Application()) {
        application->RemoveScreenElement(element);
    }
}

void ClientScreenHost::DrawScreenElements(SgCamera& camera) {
    if (const GameApplication* application = Application()) {
        application->DrawScreenElements(camera);
    }
}

NetHandler* ClientScreenHost::GetNetHandler() const {
    // Null if there are no screens yet, no online side, or that side has no handler.
    OnlineFront* online = screens_ != nullptr ? screens_->GetOnline() : nullptr;
    return online != nullptr ? online->GetNetHandler() : nullptr;
}
