/*
 * Keeps the dialog's choices as lists derived from the adapter list. The adapter entries depend on
 * the window mode, and the resolution texts and mode pointers depend on the selected adapter.
 * Changing the mode or the adapter refills the lists below it and resets their selection, so an
 * index taken before a change may point elsewhere afterward. The stored pointers point into the
 * adapter list, which must outlive the chooser.
 */
#include "app/DeviceChooser.h"

#include <cstdio>

using namespace platform::d3d8;

DeviceChooser::DeviceChooser(const SgDX8AdapterList& adapters) : list_(adapters) { FillAdapters(); }

void DeviceChooser::SetFullScreen(bool fullScreen) {
    if (fullScreen == fullScreen_) {
        return;
    }
    fullScreen_ = fullScreen;
    FillAdapters();
}

void DeviceChooser::FillAdapters() {
    adapters_.clear();
    selectedAdapter_ = nullptr;
    for (std::uint32_t i = 0; i < list_.GetAdapterCount(); ++i) {
        const SgDX8AdapterList::Adapter* adapter = list_.GetAdapter(i);
        // Adapters without hardware caps or without display modes are never offered.
        if (adapter == nullptr || !adapter->hal.hasCaps || adapter->modes.empty()) {
            continue;
        }
        bool windowed = false;
        for (const SgDX8AdapterList::FormatEntry& format : adapter->hal.formats) {
            windowed = windowed || format.windowed;
        }
        // When windowed, an adapter is kept only if at least one of its hardware formats can draw
        // in a window. Full screen keeps every adapter that got this far.
        if (!fullScreen_ && !windowed) {
            continue;
        }
        adapters_.push_back(adapter);
    }
    if (!adapters_.empty()) {
        selectedAdapter_ = adapters_.front();
    }
    // The resolutions follow the new first adapter, or are emptied when no adapter qualified.
    FillResolutions();
}

bool DeviceChooser::SelectAdapter(std::size_t index) {
    if (index >= adapters_.size()) {
        return false;
    }
    selectedAdapter_ = adapters_[index];
    FillResolutions();
    return true;
}

void DeviceChooser::FillResolutions() {
    resolutionTexts_.clear();
    modes_.clear();
    selectedMode_ = 0;
    if (!fullScreen_ || selectedAdapter_ == nullptr) {
        return;
    }
    // Modes are listed in the adapter's order. Texts and pointers share the index that
    // SelectResolution takes.
    for (const SgDX8AdapterList::DisplayMode& mode : selectedAdapter_->modes) {
        char text[64];
        std::snprintf(text, sizeof text, "%u x %u x %u bpp", mode.width, mode.height, BitsPerPixel(mode.format));
        resolutionTexts_.emplace_back(text);
        modes_.push_back(&mode);
    }
    for (std::size_t i = 0; i < resolutionTexts_.size(); ++i) {
        // A 640 x 480 mode in any of the five 16-bit formats matches, and the first such mode
        // wins. With no match, index 0 stays selected.
        if (resolutionTexts_[i] == "640 x 480 x 16 bpp") {
            selectedMode_ = i;
            break;
        }
    }
}

bool DeviceChooser::SelectResolution(std::size_t index) {
    if (index >= modes_.size()) {
        return false;
    }
    selectedMode_ = index;
    return true;
}

const SgDX8AdapterList::DisplayMode* DeviceChooser::GetSelectedMode() const {
    // When windowed, or when the adapter has no modes, the list is empty and the answer is null.
    return selectedMode_ < modes_.size() ? modes_[selectedMode_] : nullptr;
}

std::uint32_t DeviceChooser::GetWindowFlags(bool extraOption, bool depthBuffer32) const {
    // Example: the extra option, no 32-bit depth buffer and full screen give 8 + 16 + 4 = 28.
    std::uint32_t flags = extraOption ? 8u : 0u;
    if (!depthBuffer32)
        flags += 16;
    if (fullScreen_)
        flags += 4;
    return flags;
}

std::uint32_t DeviceChooser::GetVertexProcessing(bool forceSoftware) const {
    std::uint32_t value = selectedAdapter_ != nullptr && selectedAdapter_->hal.hasCaps ? 4u : 0u;
    // An adapter with hardware caps keeps 4 even when software processing is forced. Without caps,
    // forcing gives 3 instead of 0.
    if (forceSoftware && value != 4) {
        value = 3;
    }
    return value;
}

std::uint32_t DeviceChooser::BitsPerPixel(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4:
            return 16;
        case D3DFMT_X8R8G8B8:
        case D3DFMT_A8R8G8B8:
            return 32;
        case D3DFMT_R8G8B8:
            return 24;
        default:
            return 0;
    }
}

std::uint32_t DeviceChooser::FrameBufferFormatCode(D3DFORMAT format) {
    const auto value = static_cast<std::uint32_t>(format);
    // Formats 20 to 30 become 1 to 11, so D3DFMT_X8R8G8B8 (22) gives 3. Any other format gives 0.
    return value >= 20 && value <= 30 ? value - 19 : 0;
}
