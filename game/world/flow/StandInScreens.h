#pragma once
// StandInScreens: the screens a mission needs until the real screen manager serves the flows: the
// mission start screen (6) loads the mission and goes on to the HUD (16), a failed load goes back
// to the title screen (1); the HUD calls BeginFlight when shown and traces the mission events it
// is sent (special group destroyed, special target destroyed, end of mission, score shown, aliens
// released). Switches are immediate (no fade) and nothing is drawn. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/world/flow/FlowScreens.h"

class MissionFlow;
class StandInHud;

class StandInScreens : public FlowScreens {
public:
    // The mission flow is reached for loading and starting the flight; it may be set later.
    explicit StandInScreens(MissionFlow* flow = nullptr);
    virtual ~StandInScreens();

    void SetMissionFlow(MissionFlow* flow) { flow_ = flow; }

    void SetNextScene(std::int32_t index) override { next_ = index; }
    void Reset() override;
    void SwitchToScene(std::int32_t index) override;
    void ResetTransition() override {}
    bool IsTransitionDone() const override { return true; }
    void Update(float frameTime) override;
    void Render() override {}
    std::int32_t GetTopSceneIndex() const override { return top_; }
    void SetScreenFactors(float factor) override { factor_ = factor; }
    void SetMissionWorld(Region* world) override;

    float GetScreenFactor() const { return factor_; }
    // Every screen shown, in order.
    const std::vector<std::int32_t>& GetShownScreens() const { return shown_; }
    // The mission events the stand-in HUD received, one line each ("0x800039 ...").
    const std::vector<std::string>& GetHudTrace() const;

private:
    void Show(std::int32_t index);

    MissionFlow* flow_;
    std::unique_ptr<StandInHud> hud_;
    std::vector<std::int32_t> shown_;
    std::int32_t next_ = kTitleScreen;
    std::int32_t top_ = 0;
    float factor_ = 1.0f;
};
