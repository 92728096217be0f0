/*
 * Runs the application's window, message loop and frame timing, and owns the camera, renderer,
 * scene and the screen elements drawn over them. CreateMainWindow makes the window, attaches the
 * message queue and calls OnCreate. CreateRenderer hands that window to the renderer, so
 * CreateMainWindow is to run before Initialize builds the camera, renderer and scene. Run then
 * handles one queued message per turn, or waits for the next frame and runs OnIdle. IsFrameDue,
 * GetTimeToNextFrame and the frame-rate text share lastTime_ and the accumulated-time fields.
 */
#include "app/EngineApplication.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/AppCommandLine.h"
#include "engine/core/object/SgElapsedSeconds.h"
#include "engine/core/object/SgMessageBox.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgNode.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/geometry/image/SgImageLoader.h"
#include "engine/geometry/image/SgStandardImageLoader.h"
#include "engine/geometry/shape/SgScreenPolygon.h"
#include "framework/trace/TGTrace.h"
#include "platform/Clock.h"
#include "platform/EventPump.h"
#include "platform/d3d8/D3D8Library.h"

namespace {

// Points to the most recently constructed application. Its destructor clears it only if that
// application is still the active one.
EngineApplication* g_application = nullptr;
// Process-wide: shared by every application and reset by each destructor.
std::unique_ptr<AppCommandLine> g_commandLine;
// Set by the "forceSWTNL" option in ReadRendererOptions and cleared by the destructor.
bool g_forceSoftwareVertexProcessing = false;

// Takes the signed 16-bit halves of a message parameter, so a position left of or above the client
// area stays negative. An lParam of 0xFFFF0064 gives x 100 and y -1.
int LowWord(std::int64_t value) { return static_cast<std::int16_t>(value & 0xFFFF); }
int HighWord(std::int64_t value) { return static_cast<std::int16_t>((value >> 16) & 0xFFFF); }

}  // namespace

EngineApplication* EngineApplication::GetActive() { return g_application; }

// An empty or null text leaves no command line, so every later option search answers 0.
void EngineApplication::SetCommandLine(const char* text) {
    g_commandLine.reset();
    if (text != nullptr && text[0] != '\0') {
        g_commandLine = std::make_unique<AppCommandLine>(text);
    }
}

AppCommandLine* EngineApplication::GetCommandLine() { return g_commandLine.get(); }

std::uint32_t EngineApplication::FindOption(const char* name, std::uint8_t& found) {
    found = 0;
    // `found` is cleared first, so it reads 0 when there is no command line.
    return g_commandLine != nullptr ? g_commandLine->FindOption(name, found) : 0;
}

bool EngineApplication::IsSoftwareVertexProcessingForced() { return g_forceSoftwareVertexProcessing; }

// A non-zero colour depth starts the application in full screen.
EngineApplication::EngineApplication(const char* title, int width, int height, std::uint32_t menuId, int statusParts,
                                     std::uint32_t colorDepth)
    : title_(title != nullptr && title[0] != '\0' ? title : "Halvorn"),
      width_(width),
      height_(height),
      statusParts_(statusParts),
      menuId_(menuId),
      fullScreen_(colorDepth != 0),
      colorDepth_(colorDepth) {
    // Textures named by scenes come in every image format the engine reads.
    SgImageLoader::SetCurrent(new SgStandardImageLoader);
    // The last constructed application becomes the active one.
    g_application = this;
}

EngineApplication::~EngineApplication() {
    // What the application added to the loader (the game's readers) goes with it.
    SgImageLoader::SetCurrent(new SgImageLoader);
    // The queue lets go of the window before the window is destroyed below, and its pending
    // messages are dropped.
    platform::WindowMessageQueue::Instance().Attach(nullptr);
    platform::WindowMessageQueue::Instance().Clear();
    // Screen elements, renderer, camera and scene are released before the window they were made
    // for.
    screenElements_.clear();
    renderer_ = nullptr;
    camera_ = nullptr;
    scene_ = nullptr;
    window_.reset();
    g_commandLine.reset();
    g_forceSoftwareVertexProcessing = false;
    if (g_application == this) {
        g_application = nullptr;
    }
}

void EngineApplication::ReadRendererOptions() {
    // Each search consumes its word, so a second call finds "-full" only if it was given twice.
    if (FindOptionPresent("full")) {
        fullScreen_ = true;
        optionBytes_[3] = 0;
    }
    // The renderer is always the one device layer: the type switches are taken and change nothing.
    FindOptionPresent("refrast");
    // The conditions short-circuit: "dx8" is searched only without "-dx7", and "opengl" only
    // without both. At most one of the three words is consumed.
    if (!FindOptionPresent("dx7") && !FindOptionPresent("dx8")) {
        FindOptionPresent("opengl");
    }
    if (FindOptionPresent("forceSWTNL")) {
        g_forceSoftwareVertexProcessing = true;
    }
}

bool EngineApplication::FindOptionPresent(const char* name) {
    std::uint8_t found = 0;
    return FindOption(name, found) != 0;
}

bool EngineApplication::CreateMainWindow() {
    // Full screen has no status bar, and this also switches off the frame-rate text in OnIdle.
    if (statusParts_ > 0 && fullScreen_) {
        statusParts_ = 0;
    }
    window_ = platform::CreateWindow(title_.c_str(), width_, height_, platform::d3d8::SelectedBackendUsesOpenGL());
    if (window_ == nullptr) {
        return false;
    }
    // A new window clears the destroyed flag, so its own WM_DESTROY is handled once.
    windowDestroyed_ = false;
    // The queue is attached before OnCreate runs. If OnCreate fails, the answer is false, but the
    // window stays created and attached.
    platform::WindowMessageQueue::Instance().Attach(window_.get());
    return OnCreate();
}

int EngineApplication::Run() {
    int exitCode = 0;
    // Each turn handles one message or one idle step. The loop ends only on WM_QUIT.
    while (PumpMessage(exitCode)) {}
    return exitCode;
}

// Ends the loop indirectly. WM_DESTROY runs OnDestroy and posts the quit message with code 0, and
// Run returns that code.
void EngineApplication::Quit() { platform::WindowMessageQueue::Instance().PostMessage(platform::WM_DESTROY); }

SgRenderer* EngineApplication::GetRenderer() const { return renderer_.Get(); }

void EngineApplication::SetRenderer(SgRenderer* renderer) { renderer_ = renderer; }

void EngineApplication::AddScreenElement(SgScreenPolygon* element) {
    // Null and an element already held are ignored, so each element appears at most once.
    if (element == nullptr || std::ranges::any_of(screenElements_, [element](const SgPointer<SgScreenPolygon>& held) {
            return held.Get() == element;
        })) {
        return;
    }
    screenElements_.emplace_back(element);
}

void EngineApplication::RemoveScreenElement(SgScreenPolygon* element) {
    // Removes every entry for the element. An element that is not held changes nothing.
    std::erase_if(screenElements_, [element](const SgPointer<SgScreenPolygon>& held) { return held.Get() == element; });
}

SgScreenPolygon* EngineApplication::GetScreenElement(std::size_t index) const {
    return index < screenElements_.size() ? screenElements_[index].Get() : nullptr;
}

void EngineApplication::DrawScreenElements(SgCamera& camera) const {
    SgRenderer* renderer = camera.GetRenderer();
    if (renderer == nullptr || screenElements_.empty()) {
        return;
    }
    // Held: an element's draw must not lose the ones after it.
    const std::vector<SgPointer<SgScreenPolygon>> elements = screenElements_;
    // BeginFrame and EndFrame bracket all the elements, which are drawn in the order they were
    // added.
    camera.BeginFrame();
    for (const SgPointer<SgScreenPolygon>& element : elements) {
        element->Draw(*renderer);
    }
    camera.EndFrame();
}

bool EngineApplication::PumpMessage(int& exitCode) {
    platform::WindowMessage message;
    // Queued messages take priority: an idle frame runs only when the queue is empty.
    if (platform::WindowMessageQueue::Instance().PeekMessage(&message)) {
        if (message.message == platform::WM_QUIT) {
            // The loop ends with the quit message's own code, not that of the last message.
            exitCode = static_cast<int>(message.wParam);
            return false;
        }
        WindowProcedure(message);
        return true;
    }
    // Between frames the loop sleeps, woken early by a message (handled by the next turn).
    const double wait = GetTimeToNextFrame();
    // There is no wait when the frame is already due (zero or negative time) or before the first
    // frame. A wait ended by a message returns without OnIdle, so the message is handled first.
    if (wait > 0.0 && WaitForMessage(wait)) {
        return true;
    }
    OnIdle();
    return true;
}

bool EngineApplication::WaitForMessage(double seconds) {
    if (!platform::PerformanceCounterIsSystemClock()) {
        // A test's counter does not move while the loop sleeps: the loop polls it instead.
        return false;
    }
    return platform::WindowMessageQueue::Instance().WaitMessage(seconds);
}

std::int64_t EngineApplication::DefaultProcessing(const platform::WindowMessage& message) {
    // Once the window is destroyed, a further WM_CLOSE posts nothing.
    if (message.message == platform::WM_CLOSE && !windowDestroyed_) {
        // The close box destroys the window; its destruction ends the loop.
        platform::WindowMessageQueue::Instance().PostMessage(platform::WM_DESTROY);
    }
    return 0;
}

std::int64_t EngineApplication::WindowProcedure(const platform::WindowMessage& message) {
    using namespace platform;
    // Flags are read before the key map changes, so they describe the state before this key.
    // Shift's own key-down carries no MOD_SHIFT, but its key-up does.
    const auto keyFlags = [this] { return keyMap_.GetModifiers(); };
    const auto mouseFlags = [&] { return AppMouseState::GetFlags(message.wParam, keyMap_); };
    // Positions are decoded for every message but used only by the move, size and mouse cases.
    const int x = LowWord(message.lParam);
    const int y = HighWord(message.lParam);
    bool handled = false;
    switch (message.message) {
        case WM_CREATE:
            return OnCreate() ? 0 : -1;
        case WM_DESTROY:
            // Each window handles this once, so a second WM_DESTROY (say, from both Quit and the
            // close box) is absorbed here.
            if (windowDestroyed_) {
                return 0;
            }
            windowDestroyed_ = true;
            OnDestroy();
            WindowMessageQueue::Instance().PostQuitMessage(0);
            return 0;
        case WM_MOVE:
            handled = OnMove(x, y);
            break;
        case WM_SIZE:
            handled = OnSize(x, y, static_cast<int>(message.wParam));
            break;
        case WM_PAINT:
            handled = OnPaint();
            break;
        // Left unhandled, so it falls to DefaultProcessing, which answers 0.
        case WM_ERASEBKGND:
            handled = false;
            break;
        case WM_KEYDOWN: {
            const std::uint32_t flags = keyFlags();
            const std::int32_t key = AppKeyMap::TranslateKey(static_cast<std::uint32_t>(message.wParam));
            keyMap_.KeyDown(key);
            handled = OnKeyDown(key, flags);
            break;
        }
        case WM_KEYUP: {
            const std::uint32_t flags = keyFlags();
            const std::int32_t key = AppKeyMap::TranslateKey(static_cast<std::uint32_t>(message.wParam));
            keyMap_.KeyUp(key);
            handled = OnKeyUp(key, flags);
            break;
        }
        case WM_CHAR:
        case WM_SYSCHAR: {
            std::uint32_t character = static_cast<std::uint32_t>(message.wParam);
            const std::uint32_t low = character & 0xFFu;
            // Control characters go through the key table while keeping the upper bits. 27 becomes
            // 10, 13 stays 13, and one the table lacks, such as 1, becomes 0.
            if (low < 32 || low == 127) {
                character = (character & ~0xFFu) | static_cast<std::uint32_t>(AppKeyMap::TranslateKey(low));
            }
            const std::uint32_t flags = keyFlags();
            handled = message.message == WM_CHAR ? OnChar(character, flags) : OnSysChar(character, flags);
            break;
        }
        case WM_SYSKEYDOWN: {
            const std::uint32_t flags = keyFlags();
            const std::int32_t key = AppKeyMap::TranslateKey(static_cast<std::uint32_t>(message.wParam));
            // While Alt (18) is down, further system key-downs are not recorded. Alt itself is
            // recorded on its first system key-down.
            if (!keyMap_.IsKeyDown(18)) {
                keyMap_.KeyDown(key);
            }
            handled = OnSysKeyDown(key, flags);
            break;
        }
        case WM_SYSKEYUP: {
            const std::uint32_t flags = keyFlags();
            const std::int32_t key = AppKeyMap::TranslateKey(static_cast<std::uint32_t>(message.wParam));
            keyMap_.KeyUp(key);
            handled = OnSysKeyUp(key, flags);
            break;
        }
        case WM_MOUSEMOVE:
            mouseState_.SetPosition(x, y);
            handled = OnMouseMove(x, y, mouseFlags());
            break;
        // Only the left (1) and right (3) buttons are queued. Middle-button messages go to
        // OnWindowMessage.
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN: {
            const int button = message.message == WM_LBUTTONDOWN ? 1 : 3;
            const std::uint32_t flags = mouseFlags();
            mouseState_.PushButtonDown(button);
            handled = OnMouseDown(x, y, button, flags);
            break;
        }
        case WM_LBUTTONUP:
        case WM_RBUTTONUP: {
            const int button = message.message == WM_LBUTTONUP ? 1 : 3;
            const std::uint32_t flags = mouseFlags();
            mouseState_.PushButtonUp(button);
            handled = OnMouseUp(x, y, button, flags);
            break;
        }
        default:
            handled = OnWindowMessage(message);
            break;
    }
    // A handled message answers 0, and everything else goes to DefaultProcessing.
    return handled ? 0 : DefaultProcessing(message);
}

// Keeps width_ and height_ current; CreateRenderer reads them in full screen.
bool EngineApplication::OnSize(int width, int height, int sizeType) {
    width_ = width;
    height_ = height;
    return true;
}

bool EngineApplication::Initialize() {
    // Creation stops at the first failure, so a renderer failure leaves the camera made and no
    // scene.
    if (!CreateCamera() || !CreateRenderer() || !CreateScene()) {
        return false;
    }
    return true;
}

void EngineApplication::Terminate() {
    // Releases the same objects as the destructor, but keeps the window and the queue's
    // attachment.
    screenElements_.clear();
    renderer_ = nullptr;
    camera_ = nullptr;
    scene_ = nullptr;
}

bool EngineApplication::CreateScene() {
    scene_ = new SgNode;
    return true;
}

bool EngineApplication::CreateCamera() {
    SgCamera* camera = new SgCamera;
    // A 4:3 frustum at distance 1: 0.5 wide by 0.375 tall, with the far plane at 1000.
    SgViewFrustum frustum;
    frustum.left = -0.25f;
    frustum.right = 0.25f;
    frustum.top = 0.1875f;
    frustum.bottom = -0.1875f;
    frustum.nearDistance = 1.0f;
    frustum.farDistance = 1000.0f;
    camera->SetFrustum(frustum);
    camera_ = camera;
    return true;
}

bool EngineApplication::CreateRenderer() {
    // The 16-bit flag applies only in full screen with colour depth 16. The stencil flag follows
    // option byte 1.
    const std::uint32_t flags = (fullScreen_ ? SgDX8Renderer::kWindowFullScreen : 0u) |
                                (optionBytes_[1] != 0 ? SgDX8Renderer::kWindowStencil : 0u) |
                                (fullScreen_ && colorDepth_ == 16 ? SgDX8Renderer::kWindow16Bit : 0u);
    // When windowed, width and height are passed as 0. In full screen the stored client size is
    // passed.
    const std::uint32_t width = fullScreen_ ? static_cast<std::uint32_t>(width_) : 0;
    const std::uint32_t height = fullScreen_ ? static_cast<std::uint32_t>(height_) : 0;
    SgDX8Renderer::CreateResult made = SgDX8Renderer::Create({.width = width,
                                                              .height = height,
                                                              .windowFlags = flags,
                                                              .deviceWindow = window_.get(),
                                                              .focusWindow = window_.get()});
    if (!made) {
        // The failure text is shown in a message box, and the renderer stays unset.
        SgMessageBox(made.failure.c_str(), "Renderer Creation Failure");
        return false;
    }
    made.renderer->SetBackgroundColor(background_[0], background_[1], background_[2]);
    renderer_ = made.renderer.Get();
    return true;
}

bool EngineApplication::IsFrameDue() {
    const double now = SgElapsedSeconds();
    // -1 marks that no frame has run yet. The first call starts the clocks at the current time, so
    // its elapsed time is 0.
    if (lastTime_ == -1.0) {
        lastTime_ = now;
        accumulatedTime_ = 0.0;
        frameCounter_ = 0;
    }
    currentTime_ = now;
    double elapsed = currentTime_ - lastTime_;
    // A clock that goes backward counts as no time passing.
    if (elapsed < 0.0) {
        elapsed = 0.0;
    }
    lastTime_ = currentTime_;
    elapsedTime_ = elapsed;
    accumulatedTime_ += elapsed;
    // A frame is due once a full minimum interval has accumulated since the last one. With an
    // interval of 0.02 and a frame at 1.0, an accumulated 1.015 is not due. At 1.021 it is, and
    // elapsedTime_ becomes 0.021, the time since the last frame rather than since the last call.
    if (accumulatedAtLastFrame_ + minimumFrameInterval_ > accumulatedTime_) {
        return false;
    }
    elapsedTime_ = accumulatedTime_ - accumulatedAtLastFrame_;
    accumulatedAtLastFrame_ = accumulatedTime_;
    return true;
}

double EngineApplication::GetTimeToNextFrame() const {
    if (lastTime_ == -1.0) {
        // Before the first IsFrameDue there is nothing to wait for.
        return 0.0;
    }
    const double elapsed = std::max(SgElapsedSeconds() - lastTime_, 0.0);
    // Adds the time since the last call to the accumulated time. Example: last frame at 1.0,
    // interval 0.02, accumulated 1.01 and 0.004 since then leave 0.006. A negative result means
    // the frame is late.
    return accumulatedAtLastFrame_ + minimumFrameInterval_ - (accumulatedTime_ + elapsed);
}

void EngineApplication::OnIdle() {
    if (!IsFrameDue()) {
        return;
    }
    // The frame's one drain of the system's events: the messages it posts are handled from the
    // next turn of the loop on.
    platform::EventPump::Instance().Pump();
    // Without a renderer a frame still pumps events and is counted.
    if (renderer_.Get() != nullptr) {
        renderer_->ClearBuffer(nullptr, SgRenderer::kClearColor | SgRenderer::kClearDepth);
        renderer_->DisplayFrame();
    }
    if (statusParts_ > 0 && !fullScreen_) {
        UpdateFrameRateText();
    }
    ++frameCounter_;
}

void EngineApplication::UpdateFrameRateText() {
    // The text is recomputed once every framesPerStatusUpdate_ frames; framesLeft_ counts down to
    // that.
    if (--framesLeft_ > 0) {
        return;
    }
    if (accumulatedTime_ > 0.0 && accumulatedTime_ > rateTime_) {
        // Frames since the last update divided by the time since then: 30 frames in 0.5 s give 60,
        // shown as "fps: 60.0". If no time has passed since, the old rate stays.
        framesPerSecond_ = static_cast<double>(frameCounter_ - rateFrames_) / (accumulatedTime_ - rateTime_);
    } else if (accumulatedTime_ == 0.0) {
        framesPerSecond_ = 0.0;
    }
    char text[64];
    std::snprintf(text, sizeof(text), "fps: %.1f", framesPerSecond_);
    statusText_ = text;
    framesLeft_ = static_cast<std::int32_t>(framesPerStatusUpdate_);
    rateTime_ = accumulatedTime_;
    rateFrames_ = frameCounter_;
}
