/*
 * Drives the menus through the host and the screen manager. Enter prepares the clock, screens and
 * input. Update and Render run once per frame. Leave is polled until the fade to no screen has
 * finished.
 */
#include "game/world/flow/FrontEndFlow.h"

#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgRenderer.h"
#include "game/world/flow/FlowHost.h"
#include "game/world/flow/FlowScreens.h"

void FrontEndFlow::Enter() {
    GameFlow::Enter();
    host_.ResetClock();
    screens_.SetScreenFactors(1.0f);
    screens_.Reset();
    // The timer restarts after the resets, so their time is not counted as the first frame's time.
    host_.RestartFrameTimer();
    host_.DrainPendingInput();
}

bool FrontEndFlow::Leave() {
    if (IsEntered()) {
        SetEntered(false);
        host_.ResetClock();
        screens_.SwitchToScene(0);
    }
    screens_.Update(host_.GetFrameTime());
    return screens_.IsTransitionDone();
}

void FrontEndFlow::Update() { screens_.Update(host_.GetFrameTime()); }

void FrontEndFlow::Render() {
    SgRenderer* renderer = host_.GetRenderer();
    if (renderer == nullptr) {
        return;
    }
    if (SgCamera* camera = host_.GetFrontEndCamera()) {
        camera->ClearViewport(SgRenderer::kClearColor | SgRenderer::kClearDepth);
    } else {
        renderer->ClearBuffer(nullptr, SgRenderer::kClearColor | SgRenderer::kClearDepth);
    }
    screens_.Render();
    renderer->DisplayFrame();
}
