/*
 * Keeps the top screen and the history of shown screens without drawing. Update drives the mission
 * load from the start screen, and showing the HUD starts the flight.
 */
#include "game/world/flow/StandInScreens.h"

#include "game/world/flow/MissionFlow.h"
#include "game/world/flow/StandInHud.h"

StandInScreens::StandInScreens(MissionFlow* flow) : flow_(flow), hud_(std::make_unique<StandInHud>()) {}

StandInScreens::~StandInScreens() = default;

const std::vector<std::string>& StandInScreens::GetHudTrace() const { return hud_->GetTrace(); }

// Shows the screen last set as next, or the title screen when none was set.
void StandInScreens::Reset() { Show(next_); }

void StandInScreens::SwitchToScene(std::int32_t index) {
    next_ = index;
    Show(index);
}

void StandInScreens::Show(std::int32_t index) {
    top_ = index;
    shown_.push_back(index);
    if (index == kHudScreen && flow_ != nullptr) {
        flow_->BeginFlight();
    }
}

void StandInScreens::Update(float) {
    // The mission's start screen loads the mission and goes on to the HUD.
    if (top_ == kMissionStartScreen && flow_ != nullptr) {
        // Switching away from the start screen means the mission loads once each time that screen
        // is shown.
        SwitchToScene(flow_->LoadMission() ? kHudScreen : kTitleScreen);
    }
}

void StandInScreens::SetMissionWorld(Region* world) { hud_->Attach(world); }
