/*
 * Runs the game on top of the engine application. Game-specific behaviour comes from a
 * GameApplicationHooks object, or from a shared one that keeps every default. Initialize loads the
 * argument file, registers and starts the modules, creates the renderer and hides the cursor.
 * After that, OnIdle drives each due frame in order: game time, module step, rendering, music,
 * cursor recentring. The class keeps a nested pause count, a scaled game time and a clamped game
 * clock on top of the base frame clock. Activation messages pause, mute and resync the game.
 * Terminate shuts things down in reverse order and can start the updater.
 */
#include "app/GameApplication.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/AppCommandLine.h"
#include "app/TGApplication.h"
#include "engine/core/object/SgElapsedSeconds.h"
#include "engine/core/sorting/SgAlphaAccumulator.h"
#include "engine/dx8/SgDX8AdapterList.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/geometry/image/SgImageLoader.h"
#include "engine/geometry/image/SgJPEGReader.h"
#include "framework/config/CommandArgumentList.h"
#include "framework/config/TGConfig.h"
#include "framework/input/TGInputManager.h"
#include "framework/module/TGFrame.h"
#include "framework/module/TGModule.h"
#include "framework/platform/TGPlatform.h"
#include "framework/platform/TGUpdateHandOver.h"
#include "framework/trace/TGTrace.h"
#include "platform/Process.h"

namespace {

// Switches of "commandline.arg" that something reads.
constexpr const char* kArgumentSwitches[] = {"ReadOnlyXML", "ReadBinaryOrXML", "ImporterConvertXMLToBinary"};

using platform::d3d8::D3DFORMAT;

// The display modes of the first adapter with a hardware device; empty when there is none.
std::vector<SgDX8AdapterList::DisplayMode> HardwareModes() {
    // A null list or no adapter with hardware capabilities gives an empty result, which makes
    // TakeOfferedMode leave the requested mode unchanged.
    const std::unique_ptr<SgDX8AdapterList> list = SgDX8AdapterList::Create();
    if (list == nullptr) {
        return {};
    }
    // Only the first adapter with hardware capabilities counts; later adapters are never consulted
    // even if they list more modes.
    for (std::uint32_t i = 0; i < list->GetAdapterCount(); ++i) {
        const SgDX8AdapterList::Adapter* adapter = list->GetAdapter(i);
        if (adapter != nullptr && adapter->hal.hasCaps) {
            return adapter->modes;
        }
    }
    return {};
}

// Only the three 16-bit formats count as 16; every other format, including any unrecognised one,
// is classed as 32.
std::uint32_t DepthOf(const SgDX8AdapterList::DisplayMode& mode) {
    const bool is16 = mode.format == platform::d3d8::D3DFMT_R5G6B5 || mode.format == platform::d3d8::D3DFMT_X1R5G5B5 ||
                      mode.format == platform::d3d8::D3DFMT_A1R5G5B5;
    return is16 ? 16u : 32u;
}

bool Offers(const std::vector<SgDX8AdapterList::DisplayMode>& modes, std::uint32_t width, std::uint32_t height,
            std::uint32_t depth) {
    // An exact match on both sides and on depth class; for example, 1024x768 listed only as R5G6B5
    // is offered at 16 but not at 32.
    return std::ranges::any_of(modes, [&](const SgDX8AdapterList::DisplayMode& mode) {
        return mode.width == width && mode.height == height && DepthOf(mode) == depth;
    });
}

// The listed size at `depth` nearest to the wanted one (by the sum of the differences of the
// sides); false when the display lists nothing at that depth.
bool TakeNearestOfferedSize(const std::vector<SgDX8AdapterList::DisplayMode>& modes, std::uint32_t& width,
                            std::uint32_t& height, std::uint32_t depth) {
    // The distance is summed in 64 bits, so two differences near the 32-bit limit cannot wrap.
    const auto distance = [&](const SgDX8AdapterList::DisplayMode& mode) {
        const auto apart = [](std::uint32_t a, std::uint32_t b) { return a > b ? a - b : b - a; };
        return std::uint64_t{apart(mode.width, width)} + apart(mode.height, height);
    };
    const SgDX8AdapterList::DisplayMode* nearest = nullptr;
    for (const SgDX8AdapterList::DisplayMode& mode : modes) {
        // The strict comparison keeps the first listed mode on a tie. Example: wanting 1024x768
        // with 800x600 (224+168=392) and 1280x1024 (256+256=512) listed gives 800x600.
        if (DepthOf(mode) == depth && (nearest == nullptr || distance(mode) < distance(*nearest))) {
            nearest = &mode;
        }
    }
    // Width and height are written only on success, so a failed search leaves the caller's values
    // intact for the search at the other depth.
    if (nearest == nullptr) {
        return false;
    }
    width = nearest->width;
    height = nearest->height;
    return true;
}

// A full-screen mode the display lists: the wanted one; else the wanted size at the other depth
// (32 for 16, 16 for any other); else the nearest listed size at the wanted depth, or at the other
// when the display lists none at the wanted one. A display that lists nothing leaves the mode as
// wanted, and the renderer's creation says what it lacks.
void TakeOfferedMode(std::uint32_t& width, std::uint32_t& height, std::uint32_t& depth) {
    const std::vector<SgDX8AdapterList::DisplayMode> modes = HardwareModes();
    if (Offers(modes, width, height, depth)) {
        return;
    }
    // Example: 1024x768 wanted at 32 and listed only at 16 switches depth to 16 and keeps the
    // size.
    const std::uint32_t other = depth == 16 ? 32 : 16;
    if (Offers(modes, width, height, other)) {
        depth = other;
    } else if (!TakeNearestOfferedSize(modes, width, height, depth) &&
               TakeNearestOfferedSize(modes, width, height, other)) {
        depth = other;
    }
}

// The hooks of an application without a game: every default.
class NoGame final : public GameApplicationHooks {};

GameApplicationHooks& NoGameHooks() {
    // One function-local instance shared by every application made without hooks.
    static NoGame hooks;
    return hooks;
}

}  // namespace

// Menu, status parts and colour depth 0 make a windowed application. A null hooks pointer falls
// back to the shared default hooks, and the reference is kept for the object's life.
GameApplication::GameApplication(int width, int height, GameApplicationHooks* hooks)
    : EngineApplication("Kell Ostrander Halvorn Online", width, height, 0, 0, 0),
      hooks_(hooks != nullptr ? *hooks : NoGameHooks()) {
    // Promotion pictures and some textures are JPEG files.
    SgImageLoader::GetCurrent()->AppendReader(std::make_unique<SgJPEGReader>());
}

GameApplication::~GameApplication() = default;

// The flag is only read in Terminate, after the loop that Quit ends has returned.
void GameApplication::QuitForUpdate(bool startUpdater) {
    startUpdater_ = startUpdater;
    Quit();
}

void GameApplication::SetTimeScale(float scale) {
    // Values outside [0.001, 1000) are ignored rather than clamped, and so is NaN, since every
    // comparison with it is false.
    if (scale >= 0.001f && scale < 1000.0f) {
        timeScale_ = scale;
    }
}

// Pauses nest: pause, pause, resume still leaves the game paused, and only the 0-to-1 and 1-to-0
// transitions act.
void GameApplication::SetPaused(bool paused) {
    const bool wasPaused = pauseCount_ > 0;
    if (paused) {
        ++pauseCount_;
    } else if (pauseCount_ > 0) {
        // Never below 0: an unmatched resume must not make the next pause ineffective.
        --pauseCount_;
    }
    if (pauseCount_ > 0 && !wasPaused) {
        savedAccumulatedTime_ = accumulatedTime_;
        if (hooks_.IsMissionCurrent()) {
            hooks_.PauseVoiceLine(true);
        }
    } else if (pauseCount_ <= 0 && wasPaused) {
        // Restoring the accumulated time saved at pause removes the paused span from it. Resetting
        // the last-frame mark with it keeps IsFrameDue from measuring against a later value.
        accumulatedTime_ = savedAccumulatedTime_;
        accumulatedAtLastFrame_ = savedAccumulatedTime_;
        if (hooks_.IsMissionCurrent()) {
            hooks_.PauseVoiceLine(false);
        }
    }
}

void GameApplication::SetGameClockStartBack(double seconds) {
    if (std::isfinite(seconds)) {
        // Moves the start earlier by `seconds`; infinities and NaN are ignored so the start stays
        // finite.
        gameClockStart_ -= seconds;
    }
}

void GameApplication::SetGameClockRate(double rate) {
    if (std::isnan(rate)) {
        return;
    }
    // Clamped to [0.5, 1.5]: 2.0 becomes 1.5, 0.2 becomes 0.5; NaN leaves the rate unchanged.
    gameClockRate_ = rate > 1.5 ? 1.5 : (rate < 0.5 ? 0.5 : rate);
}

void GameApplication::ResetClock() {
    gameTime_ = 0.0f;
    realTime_ = 0.0f;
    scaleOffset_ = 0.0f;
    gameClock_ = 0.0;
    gameClockStart_ = 0.0;
    // realTime_ and gameTime_ are measured from this base, so they restart at 0 from here.
    accumulatedBase_ = accumulatedTime_;
}

// The next clock step measures from now, so time spent before this call never appears as one
// frame's delta.
void GameApplication::ResyncClock() { lastTime_ = SgElapsedSeconds(); }

void GameApplication::DrainPendingInput() {
    platform::WindowMessageQueue& queue = platform::WindowMessageQueue::Instance();
    std::vector<platform::WindowMessage> kept;
    platform::WindowMessage message;
    // Every waiting message is taken out. Keyboard messages (WM_KEYDOWN through WM_SYSCHAR) and
    // mouse messages (WM_MOUSEMOVE through WM_MBUTTONUP) are dropped; the rest are collected.
    while (queue.PeekMessage(&message)) {
        const bool input = (message.message >= platform::WM_KEYDOWN && message.message <= platform::WM_SYSCHAR) ||
                           (message.message >= platform::WM_MOUSEMOVE && message.message <= platform::WM_MBUTTONUP);
        if (!input) {
            kept.push_back(message);
        }
    }
    // The kept messages are posted again in the order they were taken, so their relative order
    // survives.
    for (const platform::WindowMessage& keep : kept) {
        queue.PostMessage(keep.message, keep.wParam, keep.lParam);
    }
    std::uint8_t state = 0;
    // Empties the queued press and release events of buttons 1 to 3 as well, since those do not
    // travel through the message queue.
    for (int button = 1; button <= 3; ++button) {
        while (mouseState_.PopButtonEvent(button, state)) {}
    }
}

void GameApplication::LoadArgumentFile() {
    CommandArgumentList::LoadFile("commandline.arg");
    for (std::uint32_t i = 0; i < CommandArgumentList::GetCount(); ++i) {
        const char* word = CommandArgumentList::GetAt(i);
        bool known = false;
        for (const char* name : kArgumentSwitches) {
            // A word is known when it matches any of the three switches; a null word is traced as
            // an empty string.
            known = known || CommandArgumentList::MatchSwitch(word, name);
        }
        if (!known) {
            TGTRACE(TGSYSTEM, "commandline.arg: \"%s\" is not a switch of this program; ignored\n",
                    word != nullptr ? word : "");
        }
    }
}

void GameApplication::TraceUnusedOptions() {
    const AppCommandLine* commandLine = GetCommandLine();
    if (commandLine == nullptr) {
        return;
    }
    // Every switch the program knows has been looked up by now: what no search took is unknown.
    for (std::uint32_t i = 1; i < commandLine->GetWordCount(); ++i) {
        if (!commandLine->IsUsed(i)) {
            TGTRACE(TGSYSTEM, "command line: \"%s\" is not a switch of this program; ignored\n",
                    commandLine->GetWord(i).c_str());
        }
    }
}

bool GameApplication::Initialize() {
    // Black background, applied to the renderer in CreateRendererFor.
    background_[0] = background_[1] = background_[2] = 0.0f;
    LoadArgumentFile();
    platformApplication_ = std::make_unique<TGApplication>(GetMainWindow());
    // Null modules are skipped; each listed module is added and enabled before CreateAll.
    for (TGModule* module : hooks_.GetModules()) {
        if (module != nullptr) {
            TGModule::AddToList(module);
            module->Enable();
        }
    }
    TGModule::CreateAll(0);
    if (TGModule* resources = hooks_.GetResourceModule(); resources != nullptr) {
        TGModule::AddToList(resources);
    }
    // The renderer is made before StartAll, so started modules find one; on failure no module is
    // started and Initialize fails.
    if (!CreateRendererFor(true)) {
        return false;
    }
    TGModule::StartAll();
    // Again without controllers: the game polls keyboard and mouse only.
    TGInputManager::Instance().Init(3);
    hooks_.RegisterHandlerNames();
    // Calls repeat until the returned display count is below zero, so the cursor ends hidden
    // however many earlier calls showed it.
    while (platform::ShowCursor(false) >= 0) {}
    std::uint8_t success = 0;
    std::uint8_t failed = 0;
    // Each found flag stays 0 when its switch is absent, giving false to SetUpdateResult.
    FindOption(TGUpdateHandOver::kSuccessSwitch, success);
    FindOption(TGUpdateHandOver::kFailedSwitch, failed);
    hooks_.SetUpdateResult(success != 0, failed != 0);
    hooks_.StartHitCounter();
    // Runs last, after every lookup of this start-up, so only genuinely unmatched words are
    // reported.
    TraceUnusedOptions();
    return true;
}

GameApplication::VideoMode GameApplication::ChooseVideoMode(bool useDefaults) const {
    const GameApplicationSettings settings = hooks_.GetSettings();
    // A windowed setting keeps depth 0 with the settings' size; CreateRendererFor reads depth 0 as
    // windowed.
    VideoMode mode{static_cast<std::uint32_t>(settings.uiWidth), static_cast<std::uint32_t>(settings.uiHeight), 0};
    if (settings.fullscreen) {
        mode.depth = 32;
        if (!useDefaults) {
            const TGConfig& config = TGConfig::Instance();
            mode.width = static_cast<std::uint32_t>(config.GetInt("Video", "FlightWidth"));
            mode.height = static_cast<std::uint32_t>(config.GetInt("Video", "FlightHeight"));
            mode.depth = static_cast<std::uint32_t>(config.GetInt("Video", "ColorDepth"));
        }
        // Only full-screen requests are fitted to what the display lists.
        TakeOfferedMode(mode.width, mode.height, mode.depth);
    }
    return mode;
}

bool GameApplication::CreateRendererFor(bool useDefaults) {
    const VideoMode mode = ChooseVideoMode(useDefaults);
    const std::uint32_t width = mode.width;
    const std::uint32_t height = mode.height;
    const std::uint32_t depth = mode.depth;
    // optionBytes_[1] is the stencil option byte of the base class.
    const std::uint32_t stencil = optionBytes_[1] != 0 ? SgDX8Renderer::kWindowStencil : 0u;
    SgDX8Renderer::CreateParameters parameters{
        .windowFlags = stencil, .deviceWindow = GetMainWindow(), .focusWindow = GetMainWindow()};
    // A depth of 16 or 32 means full screen at the chosen size. Otherwise the "-full" switch alone
    // gives full screen at 640x480, and without it the renderer stays windowed with no size set.
    if (depth == 16 || depth == 32) {
        parameters.width = width;
        parameters.height = height;
        parameters.windowFlags |= SgDX8Renderer::kWindowFullScreen | (depth == 16 ? SgDX8Renderer::kWindow16Bit : 0u);
    } else if (IsFullScreen()) {
        parameters.width = 640;
        parameters.height = 480;
        parameters.windowFlags |= SgDX8Renderer::kWindowFullScreen;
    }
    SgDX8Renderer::CreateResult made = SgDX8Renderer::Create(parameters);
    if (!made) {
        TGTRACE(TGSYSTEM, "Renderer Creation Failure: %s\n", made.failure.c_str());
        return false;
    }
    SgDX8Renderer* renderer = made.renderer.Get();
    SetRenderer(renderer);
    // The stored size is what the renderer reports, while the stored depth is the requested one.
    videoWidth_ = renderer->GetWidth();
    videoHeight_ = renderer->GetHeight();
    videoDepth_ = depth;
    renderer->SetBackgroundColor(background_[0], background_[1], background_[2]);
    // A new one for each renderer: what a renderer kept of its last frame goes with it.
    accumulator_ = new SgAlphaAccumulator;
    renderer->SetAccumulator(accumulator_.Get());
    // IsFrameDue uses this interval, which caps frames at 60 per second.
    minimumFrameInterval_ = 1.0 / 60.0;
    SetShowFrameRate(true);
    // Clearing, showing, then clearing again puts a background-coloured frame on screen at once
    // and leaves the next buffer cleared too.
    renderer->ClearBuffer(nullptr, SgRenderer::kClearColor);
    renderer->DisplayFrame();
    renderer->ClearBuffer(nullptr, SgRenderer::kClearColor);
    return true;
}

void GameApplication::ReleaseRenderer() {
    // The accumulator's objects go while the device still stands; the application has let go of
    // the renderer by then, so nothing draws through it in between.
    const SgPointer<SgRenderer> renderer = GetRenderer();
    SetRenderer(nullptr);
    if (renderer != nullptr) {
        renderer->SetAccumulator(nullptr);
    }
}

bool GameApplication::ResetVideoMode(bool useDefaults) {
    // With no renderer, one is created and true is returned whether or not creation succeeded.
    if (GetRenderer() == nullptr) {
        CreateRendererFor(useDefaults);
        return true;
    }
    const GameApplicationSettings settings = hooks_.GetSettings();
    std::uint32_t width = static_cast<std::uint32_t>(settings.uiWidth);
    std::uint32_t height = static_cast<std::uint32_t>(settings.uiHeight);
    std::uint32_t depth = 32;
    if (!useDefaults) {
        const TGConfig& config = TGConfig::Instance();
        width = static_cast<std::uint32_t>(config.GetInt("Video", "FlightWidth"));
        height = static_cast<std::uint32_t>(config.GetInt("Video", "FlightHeight"));
        depth = static_cast<std::uint32_t>(config.GetInt("Video", "ColorDepth"));
    }
    // The requested values are compared with the current mode before any fitting to the display's
    // list. An unchanged request returns false and keeps the renderer.
    if (width == videoWidth_ && height == videoHeight_ && depth == videoDepth_) {
        return false;
    }
    TGTRACE(TGSYSTEM, "Video mode %ux%u at %u bits wanted (now %ux%u at %u): the renderer is made again\n", width,
            height, depth, videoWidth_, videoHeight_, videoDepth_);
    // The old device must have ended before the new one is made on the same window: the game lets
    // go of the renderer first, so the release below destroys it.
    hooks_.DetachRenderer();
    // Any count above this function's own view means another holder remains, so releasing here
    // cannot end the old device.
    if (GetRenderer()->GetRefCount() > 1) {
        TGTRACE(TGSYSTEM, "ResetVideoMode: the old renderer is still held elsewhere and outlives its replacement\n");
    }
    ReleaseRenderer();
    if (!CreateRendererFor(useDefaults)) {
        TGTRACE(TGSYSTEM, "ResetVideoMode: no renderer could be made for the new video mode\n");
    }
    hooks_.AttachRenderer(GetRenderer());
    return true;
}

bool GameApplication::PumpMessage(int& exitCode) {
    // Only an active application runs the base loop with its sleeps and OnIdle frames. Inactive,
    // each turn dispatches one message and never renders.
    if (active_) {
        return EngineApplication::PumpMessage(exitCode);
    }
    platform::WindowMessage message;
    if (!platform::WindowMessageQueue::Instance().GetMessage(&message)) {
        // A failed get ends the loop; the exit code is the quit message's wParam, or 0 for
        // anything else.
        exitCode = message.message == platform::WM_QUIT ? static_cast<int>(message.wParam) : 0;
        return false;
    }
    WindowProcedure(message);
    return true;
}

void GameApplication::SetActive(bool active) {
    if (active == active_) {
        return;
    }
    active_ = active;
    // Losing focus pauses only during a mission that is not waiting for server synchronisation;
    // the volume follows activation regardless.
    if (hooks_.IsMissionCurrent() && !hooks_.GetSettings().waitForServerSynchronization) {
        SetPaused(!active);
    }
    hooks_.SetMasterVolume(active ? 1.0f : 0.0f);
    if (active) {
        // The time spent inactive is not a frame's time.
        ResyncClock();
    }
}

bool GameApplication::OnWindowMessage(const platform::WindowMessage& message) {
    if (message.message != platform::WM_ACTIVATE) {
        return false;
    }
    // The low word is the activation state and a non-zero high word means minimised, so a
    // minimised window counts as inactive even when activated.
    const std::uint32_t state = static_cast<std::uint32_t>(message.wParam) & 0xFFFFu;
    const bool minimised = ((message.wParam >> 16) & 0xFFFFu) != 0;
    SetActive((state == platform::WA_ACTIVE || state == platform::WA_CLICKACTIVE) && !minimised);
    // WM_ACTIVATE is always reported handled, so it never reaches default processing.
    return true;
}

bool GameApplication::OnChar(std::uint32_t character, std::uint32_t flags) {
    // Characters are ignored while inactive, and the base class then sees them as unhandled.
    if (!active_) {
        return false;
    }
    return hooks_.HandleChar(character, flags);
}

void GameApplication::UpdateGameTime() {
    frameDelta_ = static_cast<float>(elapsedTime_);
    currentTimeF_ = static_cast<float>(currentTime_);
    // While paused both deltas are 0, and gameTime_ and the game clock keep their last values.
    if (pauseCount_ > 0) {
        realFrameDelta_ = 0.0f;
        gameFrameDelta_ = 0.0f;
        return;
    }
    gameFrameDelta_ = frameDelta_ * timeScale_;
    // Example: a delta of 0.02 s at scale 2 gives a game delta of 0.04 and adds 0.02 to the
    // offset, so gameTime_ runs ahead of realTime_ by the accumulated difference.
    scaleOffset_ += gameFrameDelta_ - frameDelta_;
    const float accumulated = static_cast<float>(accumulatedTime_ - accumulatedBase_);
    gameTime_ = accumulated + scaleOffset_;
    realTime_ = accumulated;
    realFrameDelta_ = frameDelta_;
    // The game clock advances by the scaled delta times its clamped rate.
    gameClock_ += static_cast<double>(gameFrameDelta_) * gameClockRate_;
}

void GameApplication::RecentreCursor() {
    // Recentring is skipped when inactive or when the game lets the pointer move freely.
    // Otherwise, for an 800x600 client area, the cursor is put at (400, 300) each frame while the
    // window has focus.
    if (!active_ || hooks_.IsPointerFree()) {
        return;
    }
    int width = 0;
    int height = 0;
    if (!platform::GetClientSize(GetMainWindow(), &width, &height)) {
        return;
    }
    if (TGPlatform::Instance().HasFocus()) {
        platform::WarpCursor(GetMainWindow(), width / 2, height / 2);
    }
}

void GameApplication::OnIdle() {
    // The base OnIdle is not called, so clearing and showing the frame is left to the hooks'
    // RenderFrame.
    if (!IsFrameDue()) {
        return;
    }
    UpdateGameTime();
    // Pump, every started module's step, then the event drain.
    TGRunFrame();
    hooks_.RenderFrame(*this);
    hooks_.UpdateMusic(currentTime_);
    RecentreCursor();
    // Counted after rendering and before AfterFrame, so AfterFrame sees this frame's number.
    ++frameCounter_;
    hooks_.AfterFrame(*this);
}

void GameApplication::Terminate() {
    hooks_.StopHitCounter();
    TGModule::StopAll();
    char path[TGPlatform::kMaxPath + 1] = {};
    const bool built = TGPlatform::Instance().BuildPath(path, "config.cfg");
    // When the path cannot be built, Save receives null instead of a path.
    if (!TGConfig::Instance().Save(built ? path : nullptr)) {
        TGTRACE(TGSYSTEM, "config.cfg could not be saved\n");
    }
    TGModule::ShutdownAll();
    // The list holds the program's modules only while an application runs them.
    while (TGModule::GetHead() != nullptr) {
        TGModule::RemoveFromList(TGModule::GetHead());
    }
    // The platform application and the renderer go after every module has shut down, in that
    // order.
    platformApplication_.reset();
    ReleaseRenderer();
    if (startUpdater_) {
        // By absolute path in the installation folder, never through the search path.
        const std::string folder = TGPlatform::Instance().GetBaseDirectory();
        // A return of 0 is treated as failure to start; the updater runs from, and in, the base
        // directory.
        if (platform::StartProcess(folder + TGUpdateHandOver::kUpdaterProgram, {}, folder.c_str()) == 0) {
            TGTRACE(TGSYSTEM, "the updater could not be started\n");
        }
    }
}
