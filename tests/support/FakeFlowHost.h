/*
 * Stands in for the FlowHost the game flows call: tests drive it with Step, MoveMouse, PressButton
 * and ReleaseButton, and the flows read the same public fields back through the overrides. Time is
 * a hand-stepped clock `now` with a start mark and a rate clamped to 0.5..1.5. Mouse motion adds
 * up until read or drained; each press or release goes both into the held set and into an ordered
 * queue popped per button. Screen elements are kept as owning pointers without duplicates and
 * drawn within one frame of the given camera, and counters record clock resets, frame-timer
 * restarts and those draws.
 */
#pragma once
// A host for the game flows in tests: a game clock stepped by hand, scripted mouse movement and
// buttons, an optional renderer and network front. Each call the flows make is counted where a
// test asks about it.

#include <algorithm>
#include <cstdint>
#include <deque>
#include <set>
#include <utility>
#include <vector>

#include "engine/core/object/SgPointer.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/geometry/shape/SgScreenPolygon.h"
#include "game/world/flow/FlowHost.h"

namespace halvorn::test {

class FakeFlowHost : public FlowHost {
public:
    // --- Driving it ---
    // One frame of `dt` game seconds: the clock runs at its rate.
    void Step(float dt) {
        frameTime = dt;
        // The clock moves by dt times the rate while frameTime keeps dt; e.g. dt 0.1 at rate 1.5
        // adds 0.15 to `now`.
        now += static_cast<double>(dt) * rate;
    }
    void MoveMouse(float dx, float dy) {
        mouseDx += dx;
        mouseDy += dy;
    }
    void PressButton(int button) {
        held.insert(button);
        queued.push_back({button, true});
    }
    void ReleaseButton(int button) {
        held.erase(button);
        queued.push_back({button, false});
    }

    // --- FlowHost ---
    void ResetClock() override {
        now = start = 0.0;
        ++clockResets;
    }
    void RestartFrameTimer() override { ++frameTimerRestarts; }
    void DrainPendingInput() override {
        // The held set is kept, so IsMouseButtonDown still reports buttons pressed before the
        // drain.
        queued.clear();
        mouseDx = mouseDy = 0.0f;
    }
    double GetGameClockNow() const override { return now; }
    double GetGameClockStart() const override { return start; }
    void RestartGameClock() override { start = now; }
    void SetGameClockStartBack(double seconds) override { start -= seconds; }
    // Values outside 0.5..1.5 are clamped: 2.0 becomes 1.5, 0.2 becomes 0.5.
    void SetGameClockRate(double value) override { rate = value < 0.5 ? 0.5 : (value > 1.5 ? 1.5 : value); }
    double GetGameClockRate() const override { return rate; }
    double GetCurrentTime() const override { return now; }
    float GetFrameTime() const override { return frameTime; }
    bool IsPaused() const override { return paused; }
    bool HasInputDevices() const override { return devices; }
    void GetMouseMovement(float& dx, float& dy) override {
        dx = mouseDx;
        dy = mouseDy;
        // Motion is reported once: a second call returns zero until the test moves the mouse
        // again.
        mouseDx = mouseDy = 0.0f;
    }
    std::int32_t GetWindowWidth() const override { return width; }
    std::int32_t GetWindowHeight() const override { return height; }
    bool IsMouseButtonDown(int button) const override { return held.count(button) != 0; }
    bool PopMouseButton(int button, bool& pressed) override {
        // Takes the earliest queued event for `button` and leaves other buttons' events in order;
        // a press then a release of one button pop as true, then false.
        for (auto it = queued.begin(); it != queued.end(); ++it) {
            if (it->first == button) {
                pressed = it->second;
                queued.erase(it);
                return true;
            }
        }
        return false;
    }
    SgRenderer* GetRenderer() const override { return renderer; }
    SgCamera* GetFrontEndCamera() const override { return nullptr; }
    void AddScreenElement(SgScreenPolygon* element) override {
        if (element != nullptr &&
            std::ranges::none_of(screenElements, [element](const auto& held) { return held.Get() == element; })) {
            screenElements.emplace_back(element);
        }
    }
    void RemoveScreenElement(SgScreenPolygon* element) override {
        std::erase_if(screenElements, [element](const auto& held) { return held.Get() == element; });
    }
    void DrawScreenElements(SgCamera& camera) override {
        // Without a renderer or elements no frame is begun and the draw count stays.
        if (camera.GetRenderer() == nullptr || screenElements.empty()) {
            return;
        }
        camera.BeginFrame();
        for (const SgPointer<SgScreenPolygon>& element : screenElements) {
            element->Draw(*camera.GetRenderer());
        }
        camera.EndFrame();
        ++screenElementDraws;
    }
    NetHandler* GetNetHandler() const override { return net; }

    double now = 0.0;
    double start = 0.0;
    double rate = 1.0;
    float frameTime = 0.0f;
    bool paused = false;
    bool devices = true;
    float mouseDx = 0.0f;
    float mouseDy = 0.0f;
    std::int32_t width = 640;
    std::int32_t height = 480;
    std::set<int> held;
    std::deque<std::pair<int, bool>> queued;
    SgRenderer* renderer = nullptr;
    NetHandler* net = nullptr;
    std::vector<SgPointer<SgScreenPolygon>> screenElements;
    int screenElementDraws = 0;
    int clockResets = 0;
    int frameTimerRestarts = 0;
};

}  // namespace halvorn::test
