#pragma once
// WebCamPanel: what the web-camera feed needs of the HUD that shows its pictures. Main thread only.

#include <cstdint>
#include <span>

class WebCamPanel {
public:
    virtual ~WebCamPanel() = default;
    // True while the HUD screen is shown.
    virtual bool IsShown() const = 0;
    // A fetched picture (JPEG bytes, 1 to 131072 of them) to decode and show; the bytes live only
    // for the call.
    virtual void ShowPicture(std::span<const std::uint8_t> jpeg) = 0;
};
