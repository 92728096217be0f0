#pragma once
// DeviceChooser: the choice of display adapter, window state, full-screen mode and depth buffer
// that the device-selection dialog offers, over the device layer's adapter list. The game creates
// its renderer from its settings, so only the choice's rules are built, without a dialog window.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/dx8/SgDX8AdapterList.h"

class DeviceChooser {
public:
    // Starts windowed, with the adapter box filled (the first entry selected).
    explicit DeviceChooser(const SgDX8AdapterList& adapters);

    // Window mode: switching refills the adapter and resolution entries.
    void SetFullScreen(bool fullScreen);
    bool IsFullScreen() const { return fullScreen_; }

    // Adapters listed: those whose hardware device lists modes and, windowed, can draw in a window.
    const std::vector<const SgDX8AdapterList::Adapter*>& GetAdapters() const { return adapters_; }
    // Selects a listed adapter (refills the resolutions); false for an index outside the list.
    bool SelectAdapter(std::size_t index);
    const SgDX8AdapterList::Adapter* GetSelectedAdapter() const { return selectedAdapter_; }

    // Full screen only: "%u x %u x %u bpp" of every mode of the selected adapter; 640 x 480 x 16
    // is preselected when offered, else the first.
    const std::vector<std::string>& GetResolutionTexts() const { return resolutionTexts_; }
    bool SelectResolution(std::size_t index);
    // The selected mode; null when windowed or none is listed.
    const SgDX8AdapterList::DisplayMode* GetSelectedMode() const;

    // The renderer's window flags of the choice: 8 for the extra option, 16 without a 24/32-bit
    // depth buffer, 4 in full screen.
    std::uint32_t GetWindowFlags(bool extraOption, bool depthBuffer32) const;
    // 4 for a hardware device that processes vertices, else 0; forced software processing turns
    // anything but 4 into 3.
    std::uint32_t GetVertexProcessing(bool forceSoftware) const;

    // Bits per pixel of a display format (16 or 32; 0 for others).
    static std::uint32_t BitsPerPixel(platform::d3d8::D3DFORMAT format);
    // The frame-buffer format code handed to the renderer: D3DFMT_R8G8B8 (20) 1 ... D3DFMT_X4R4G4B4
    // (30) 11; any other format 0.
    static std::uint32_t FrameBufferFormatCode(platform::d3d8::D3DFORMAT format);

private:
    void FillAdapters();
    void FillResolutions();

    const SgDX8AdapterList& list_;
    bool fullScreen_ = false;
    std::vector<const SgDX8AdapterList::Adapter*> adapters_;
    const SgDX8AdapterList::Adapter* selectedAdapter_ = nullptr;
    std::vector<std::string> resolutionTexts_;
    std::vector<const SgDX8AdapterList::DisplayMode*> modes_;
    std::size_t selectedMode_ = 0;
};
