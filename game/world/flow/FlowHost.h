#pragma once
// FlowHost: what the game flows reach of the application and of the front-end module that keeps
// them: the game clock, the frame timer, the mouse, the renderer and the front-end camera, and the
// network front. The client implements it over its application; tests use one with a stepped
// clock and scripted input. Main thread only.

#include <cstdint>

class NetHandler;
class SgCamera;
class SgRenderer;
class SgScreenPolygon;

class FlowHost {
public:
    // --- Clocks ---
    // Game, real and clock times back to 0.
    virtual void ResetClock() = 0;
    // The time up to now is not counted as frame time.
    virtual void RestartFrameTimer() = 0;
    // Drops the key, character and mouse input not yet handled.
    virtual void DrainPendingInput() = 0;
    // The game clock: mission time is now minus start; it runs at its rate and stops while paused.
    virtual double GetGameClockNow() const = 0;
    virtual double GetGameClockStart() const = 0;
    // The start becomes the current time.
    virtual void RestartGameClock() = 0;
    // Moves the start back by `seconds`.
    virtual void SetGameClockStartBack(double seconds) = 0;
    // The rate, 0.5 to 1.5.
    virtual void SetGameClockRate(double rate) = 0;
    virtual double GetGameClockRate() const = 0;
    // The application's current time (what the music player counts in).
    virtual double GetCurrentTime() const = 0;
    // The game time of the last frame, in seconds.
    virtual float GetFrameTime() const = 0;
    virtual bool IsPaused() const = 0;

    // --- Input ---
    // Whether the mouse device exists (buttons are polled only then).
    virtual bool HasInputDevices() const = 0;
    // The mouse's movement since the last frame, in window pixels (x to the right, y down).
    virtual void GetMouseMovement(float& dx, float& dy) = 0;
    // The window's size in pixels (0 when none).
    virtual std::int32_t GetWindowWidth() const = 0;
    virtual std::int32_t GetWindowHeight() const = 0;
    // Button 1 left, 2 middle, 3 right: held now.
    virtual bool IsMouseButtonDown(int button) const = 0;
    // The oldest queued transition of the button (true pressed); false when none is queued.
    virtual bool PopMouseButton(int button, bool& pressed) = 0;

    // --- Drawing ---
    // Null when there is no renderer (nothing is drawn).
    virtual SgRenderer* GetRenderer() const = 0;
    // The camera of the menus; null clears the whole target.
    virtual SgCamera* GetFrontEndCamera() const = 0;
    // The application's list of 2D elements drawn over the scene (the partner's view): an element
    // is kept (counted) until removed; drawing puts them all over what the camera drew last.
    virtual void AddScreenElement(SgScreenPolygon* element) = 0;
    virtual void RemoveScreenElement(SgScreenPolygon* element) = 0;
    virtual void DrawScreenElements(SgCamera& camera) = 0;

    // --- Network ---
    // The network front, or null when none exists.
    virtual NetHandler* GetNetHandler() const = 0;

protected:
    ~FlowHost() = default;
};
