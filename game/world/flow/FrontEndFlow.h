#pragma once
// FrontEndFlow: the menus. It resets the clock and the screens when entered, runs and draws the
// screen manager every frame, and when left fades to no screen and answers done once the fade has
// finished.

#include "game/world/flow/GameFlow.h"

class FlowHost;
class FlowScreens;

class FrontEndFlow : public GameFlow {
public:
    // Both must outlive the flow.
    FrontEndFlow(FlowHost& host, FlowScreens& screens) : host_(host), screens_(screens) {}

    // Clock reset, the screens' factors to 1, screen manager reset, frame timer restarted and
    // pending input dropped.
    void Enter() override;
    // The first call after entering clears the entered flag, restarts the clock and asks for no
    // screen; every call runs the screen manager; true once its transition has finished.
    bool Leave() override;
    void Update() override;
    // Clears the front-end camera's view (colour and depth), draws the screens, shows the frame.
    void Render() override;

private:
    FlowHost& host_;
    FlowScreens& screens_;
};
