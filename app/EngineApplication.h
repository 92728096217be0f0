#pragma once
// EngineApplication: the engine's application base: it owns the main window, the renderer and the
// frame clock with its minimum frame interval, turns window messages into its virtual operations
// and runs the message loop. Exactly one exists per process (GetActive).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/AppKeyMap.h"
#include "app/AppMouseState.h"
#include "engine/core/object/SgPointer.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"

class AppCommandLine;
class SgCamera;
class SgNode;
class SgRenderer;
class SgScreenPolygon;

class EngineApplication {
public:
    // Renderer types. The renderer is always the one device layer, so type switches change nothing.
    enum RendererType : std::int32_t { RENDERER_DX7 = 0, RENDERER_OPENGL = 1, RENDERER_DX8 = 5 };

    // The one application object, or null.
    static EngineApplication* GetActive();

    // --- The command line (one store for the process) ---
    // A non-empty text becomes the store; an empty or null one leaves none (every search fails).
    static void SetCommandLine(const char* text);
    // The store, or null.
    static AppCommandLine* GetCommandLine();
    // FindOption on the store; 0 (found 0) without one.
    static std::uint32_t FindOption(const char* name, std::uint8_t& found);
    // Set by "-forceSWTNL"; read by the device chooser.
    static bool IsSoftwareVertexProcessingForced();

    // Builds the fields; `colorDepth` 0 is windowed. Makes a standard image loader (scene files,
    // TGA, SGI, DDS, BMP) the current one and sets the global application pointer.
    EngineApplication(const char* title, int width, int height, std::uint32_t menuId, int statusParts,
                      std::uint32_t colorDepth);
    // Makes a fresh plain image loader current, so nothing the application added outlives it.
    virtual ~EngineApplication();
    EngineApplication(const EngineApplication&) = delete;
    EngineApplication& operator=(const EngineApplication&) = delete;

    // Reads the renderer switches: "full" sets full screen and clears the device dialog;
    // "refrast", "dx7", "dx8" and "opengl" are accepted with no effect; "forceSWTNL" sets the
    // software vertex processing flag.
    void ReadRendererOptions();
    // Opens the main window (client area of the requested size, able to carry the renderer) and
    // attaches the message queue to it. False when no window can be made.
    bool CreateMainWindow();
    // The message loop: pumps until the quit message and returns its exit code.
    int Run();
    // Ends the loop: the main window is destroyed, which posts the quit message (exit code 0).
    void Quit();

    // The window procedure: message to virtual operation; returns the procedure's result.
    std::int64_t WindowProcedure(const platform::WindowMessage& message);

    // --- Virtual operations (true: handled, no default processing) ---
    virtual void SetShowFrameRate(bool show) { showFrameRate_ = show; }
    virtual bool Initialize();
    virtual std::uint32_t GetIconId() const { return 32512; }
    virtual void Terminate();
    virtual bool OnCreate() { return true; }
    virtual bool OnSize(int width, int height, int sizeType);
    virtual bool OnDestroy() { return false; }
    virtual bool OnMove(int x, int y) { return false; }
    virtual bool OnPaint() { return false; }
    virtual bool OnSysChar(std::uint32_t character, std::uint32_t flags) { return false; }
    virtual bool OnSysKeyDown(std::int32_t key, std::uint32_t flags) { return false; }
    virtual bool OnSysKeyUp(std::int32_t key, std::uint32_t flags) { return false; }
    virtual bool OnChar(std::uint32_t character, std::uint32_t flags) { return false; }
    virtual bool OnKeyDown(std::int32_t key, std::uint32_t flags) { return false; }
    virtual bool OnKeyUp(std::int32_t key, std::uint32_t flags) { return false; }
    virtual bool OnMouseDown(int x, int y, int button, std::uint32_t flags) { return false; }
    virtual bool OnMouseUp(int x, int y, int button, std::uint32_t flags) { return false; }
    virtual bool OnMouseMove(int x, int y, std::uint32_t flags) { return false; }
    // One turn of the loop: a waiting message is dispatched (true), the quit message answers false
    // with its exit code. With none waiting, the turn sleeps until the next frame is due or a
    // message arrives (WaitForMessage; a message that arrives is left to the next turn), then
    // OnIdle runs (true). The system's events become messages in the frame's pump and in that
    // sleep.
    virtual bool PumpMessage(int& exitCode);
    // Sleeps until a message waits or `seconds` have passed, pumping the system's events that
    // arrive meanwhile; true when a message waits. While a test's counter stands in for the clock
    // (time passes only when the test moves it) it answers false at once.
    virtual bool WaitForMessage(double seconds);
    virtual bool OnWindowMessage(const platform::WindowMessage& message) { return false; }
    // The default frame: when due, takes the system's waiting events (the frame's one pump; the
    // loop itself never pumps), clears colour and depth and shows the frame.
    virtual void OnIdle();
    virtual bool CreateScene();
    virtual bool CreateCamera();
    // The renderer from the construction options on the main window; false with a message box
    // captioned "Renderer Creation Failure" holding the renderer's failure text.
    virtual bool CreateRenderer();
    // The frame clock: true when the minimum interval has passed in accumulated time since the
    // last frame; a backward step of the clock counts as no time.
    virtual bool IsFrameDue();
    // Seconds until IsFrameDue would answer true, from the clock now (0 or less: due now); the
    // clock is not stepped.
    double GetTimeToNextFrame() const;
    // Every 30 frames: the rate since the last computation as "fps: %.1f" (GetStatusText).
    virtual void UpdateFrameRateText();

    // --- 2D elements drawn over the scene (the partner's view of a mission) ---
    // Takes a counted reference; an element already listed, or null, is not added twice.
    void AddScreenElement(SgScreenPolygon* element);
    // Drops the element's reference; nothing when it is not listed.
    void RemoveScreenElement(SgScreenPolygon* element);
    std::size_t GetScreenElementCount() const { return screenElements_.size(); }
    SgScreenPolygon* GetScreenElement(std::size_t index) const;
    // Draws every element, in the order added, through the camera's renderer in a frame of the
    // camera's own (after the scene, before the screens); nothing without a renderer.
    void DrawScreenElements(SgCamera& camera) const;

    // --- Reads ---
    platform::WindowHandle GetMainWindow() const { return window_.get(); }
    SgRenderer* GetRenderer() const;
    AppKeyMap& GetKeyMap() { return keyMap_; }
    AppMouseState& GetMouseState() { return mouseState_; }
    bool IsFullScreen() const { return fullScreen_; }
    int GetRequestedWidth() const { return width_; }
    int GetRequestedHeight() const { return height_; }
    std::uint32_t GetFrameCounter() const { return frameCounter_; }
    double GetAccumulatedTime() const { return accumulatedTime_; }
    double GetFrameDelta() const { return elapsedTime_; }
    double GetCurrentTime() const { return currentTime_; }
    double GetMinimumFrameInterval() const { return minimumFrameInterval_; }
    const std::string& GetStatusText() const { return statusText_; }
    std::int32_t GetRendererType() const { return rendererType_; }

protected:
    // The default processing of a message the application did not handle: a close request
    // destroys the main window (WM_DESTROY follows).
    std::int64_t DefaultProcessing(const platform::WindowMessage& message);
    void SetRenderer(SgRenderer* renderer);
    // HasOption on the store: true when the switch was there (and is now taken).
    static bool FindOptionPresent(const char* name);

    platform::UniqueWindow window_;
    std::string title_;
    int width_ = 0;
    int height_ = 0;
    int statusParts_ = 0;
    std::uint32_t menuId_ = 0;
    AppKeyMap keyMap_;
    AppMouseState mouseState_;
    SgPointer<SgNode> scene_;
    SgPointer<SgCamera> camera_;
    SgPointer<SgRenderer> renderer_;
    std::int32_t rendererType_ = RENDERER_DX8;
    bool fullScreen_ = false;
    std::uint8_t optionBytes_[4] = {1, 0, 1, 1};  // second, stencil (flag 8), fourth, device dialog
    std::uint32_t colorDepth_ = 0;
    float background_[3] = {0.5f, 0.5f, 0.5f};
    bool showFrameRate_ = false;
    std::uint32_t framesPerStatusUpdate_ = 30;
    std::int32_t framesLeft_ = 1;
    double currentTime_ = 0.0;
    double lastTime_ = -1.0;
    double elapsedTime_ = 0.0;
    double accumulatedTime_ = 0.0;
    std::uint32_t frameCounter_ = 0;
    double framesPerSecond_ = 0.0;
    double rateTime_ = 0.0;
    std::uint32_t rateFrames_ = 0;
    double minimumFrameInterval_ = 0.01;
    double accumulatedAtLastFrame_ = 0.0;
    bool windowDestroyed_ = false;
    std::string statusText_;
    std::vector<SgPointer<SgScreenPolygon>> screenElements_;
};
