#pragma once
// HudWebCam: the mission flow's web-camera feed over the program's web-camera manager, its
// pictures going to one panel (the HUD's). The feed is fetched only when `feedWanted` says so at
// the mission's start; the timing table steps in every mission. Main thread only.

#include <functional>

#include "game/world/flow/FlowWebCam.h"

class WebCamManager;
class WebCamPanel;

class HudWebCam final : public FlowWebCam {
public:
    HudWebCam(WebCamManager& manager, WebCamPanel& panel, std::function<bool()> feedWanted)
        : manager_(manager), panel_(panel), feedWanted_(std::move(feedWanted)) {}

    void Start() override;
    void Update(float frameTime, double missionTime) override;
    // Stops the download; the panel gets no more pictures.
    void Stop() override;

private:
    WebCamManager& manager_;
    WebCamPanel& panel_;
    std::function<bool()> feedWanted_;
};
