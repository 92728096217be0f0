#pragma once
// The adapters of the device layer with their display modes and, per device type, the formats a
// device accepts and the depth/stencil formats that go with them. Built once from a Direct3D
// object and read when a renderer is created.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d8/D3D8.h"

class SgDX8AdapterList {
public:
    // One (width, height, format) with its refresh rates in enumeration order (0 not listed).
    struct DisplayMode {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        platform::d3d8::D3DFORMAT format = platform::d3d8::D3DFMT_UNKNOWN;
        std::vector<std::uint32_t> refreshRates;
    };

    // A display format the device accepts full screen and/or windowed, with the framebuffer
    // formats usable on it and the depth/stencil formats that match them (in check order).
    struct FormatEntry {
        platform::d3d8::D3DFORMAT format = platform::d3d8::D3DFMT_UNKNOWN;
        bool fullScreen = false;
        bool windowed = false;
        std::vector<platform::d3d8::D3DFORMAT> framebufferFormats;
        std::vector<platform::d3d8::D3DFORMAT> depthStencilFormats;
    };

    // One device type of an adapter; without capabilities it has no formats.
    struct DeviceDescription {
        platform::d3d8::D3DDEVTYPE type = platform::d3d8::D3DDEVTYPE_HAL;
        bool hasCaps = false;
        platform::d3d8::D3DCAPS8 caps;
        std::vector<FormatEntry> formats;

        // The entry of a display format, or null.
        const FormatEntry* FindFormat(platform::d3d8::D3DFORMAT format) const;
    };

    struct Adapter {
        std::uint32_t ordinal = 0;
        std::string description;
        platform::d3d8::D3DDISPLAYMODE desktop;
        std::vector<DisplayMode> modes;
        DeviceDescription hal;
        DeviceDescription ref;

        // The description of a device type (HAL or REF), or null for any other type.
        const DeviceDescription* GetDevice(platform::d3d8::D3DDEVTYPE type) const;
        // The mode of `width` x `height` in `format`, or null.
        const DisplayMode* FindMode(std::uint32_t width, std::uint32_t height, platform::d3d8::D3DFORMAT format) const;
    };

    // Loads the device layer when needed, builds a list through a temporary Direct3D object and
    // releases it; null when the library, its entry or the object is missing. The caller owns it.
    static std::unique_ptr<SgDX8AdapterList> Create();

    // Builds the list from `d3d` (not released here).
    explicit SgDX8AdapterList(platform::d3d8::IDirect3D8& d3d);

    std::uint32_t GetAdapterCount() const { return static_cast<std::uint32_t>(adapters_.size()); }
    // The adapter of an ordinal, or null.
    const Adapter* GetAdapter(std::uint32_t index) const {
        return index < adapters_.size() ? &adapters_[index] : nullptr;
    }

private:
    static DeviceDescription Describe(platform::d3d8::IDirect3D8& d3d, const Adapter& adapter,
                                      platform::d3d8::D3DDEVTYPE type);

    std::vector<Adapter> adapters_;
};
