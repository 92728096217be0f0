/*
 * Attaches the panel before Init and detaches it after stopping the download; Update only passes
 * the times through.
 */
#include "game/screens/hud/HudWebCam.h"

#include "game/screens/webcam/WebCamManager.h"

void HudWebCam::Start() {
    manager_.SetPanel(&panel_);
    // An empty feedWanted function counts as no feed wanted.
    manager_.Init(WebCamSettings::FromGlobals(), feedWanted_ && feedWanted_());
}

void HudWebCam::Update(float frameTime, double missionTime) { manager_.Update(frameTime, missionTime); }

void HudWebCam::Stop() {
    manager_.StopDownload();
    manager_.SetPanel(nullptr);
}
