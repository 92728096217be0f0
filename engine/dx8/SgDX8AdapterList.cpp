/*
 * Enumerates every adapter of a Direct3D 8 object into plain values. For each adapter the
 * constructor records the identifier, the desktop mode and the display modes, merging enumerated
 * modes that differ only in refresh rate. It then calls Describe for the HAL device and the REF
 * device. Describe keeps each display format that the device accepts full screen or windowed,
 * together with the framebuffer formats usable on it and the depth/stencil candidates that match
 * at least one of those framebuffer formats. No reference to the Direct3D object is kept, so
 * Create releases it as soon as the list is built.
 */
#include "engine/dx8/SgDX8AdapterList.h"

#include <algorithm>

#include "engine/dx8/SgDX8Formats.h"
#include "engine/dx8/SgDX8Loader.h"

using namespace platform::d3d8;

namespace {

// Depth/stencil candidates in check order; later ones win ties in the choice.
constexpr D3DFORMAT kDepthCandidates[] = {D3DFMT_D16,     D3DFMT_D15S1, D3DFMT_D24X8,
                                          D3DFMT_D24X4S4, D3DFMT_D24S8, D3DFMT_D32};

}  // namespace

// Display formats are distinct within one description, so the first match is the only one.
const SgDX8AdapterList::FormatEntry* SgDX8AdapterList::DeviceDescription::FindFormat(D3DFORMAT format) const {
    for (const FormatEntry& entry : formats) {
        if (entry.format == format) {
            return &entry;
        }
    }
    return nullptr;
}

// Both descriptions always exist. One whose capability query failed is returned too, with hasCaps
// false and no formats.
const SgDX8AdapterList::DeviceDescription* SgDX8AdapterList::Adapter::GetDevice(D3DDEVTYPE type) const {
    if (type == D3DDEVTYPE_HAL)
        return &hal;
    if (type == D3DDEVTYPE_REF)
        return &ref;
    return nullptr;
}

// The constructor merges modes by size and format, so at most one entry matches.
const SgDX8AdapterList::DisplayMode* SgDX8AdapterList::Adapter::FindMode(std::uint32_t width, std::uint32_t height,
                                                                         D3DFORMAT format) const {
    for (const DisplayMode& mode : modes) {
        if (mode.width == width && mode.height == height && mode.format == format) {
            return &mode;
        }
    }
    return nullptr;
}

std::unique_ptr<SgDX8AdapterList> SgDX8AdapterList::Create() {
    Direct3DCreate8Function create = SgDX8Loader::LoadEntry();
    if (create == nullptr) {
        return nullptr;
    }
    IDirect3D8* d3d = create(D3D_SDK_VERSION);
    if (d3d == nullptr) {
        return nullptr;
    }
    auto list = std::make_unique<SgDX8AdapterList>(*d3d);
    // The list holds only copied values, so this reference can be dropped at once and the returned
    // list stays valid.
    d3d->Release();
    return list;
}

SgDX8AdapterList::SgDX8AdapterList(IDirect3D8& d3d) {
    const std::uint32_t count = d3d.GetAdapterCount();
    for (std::uint32_t a = 0; a < count; ++a) {
        Adapter adapter;
        adapter.ordinal = a;
        D3DADAPTER_IDENTIFIER8 id;
        if (Succeeded(d3d.GetAdapterIdentifier(a, D3DENUM_NO_WHQL_LEVEL, &id))) {
            // The last byte is forced to zero so that the copy stops inside the array even when
            // the name fills it.
            id.Description[sizeof id.Description - 1] = '\0';
            adapter.description = id.Description;
        }
        d3d.GetAdapterDisplayMode(a, &adapter.desktop);
        const std::uint32_t modeCount = d3d.GetAdapterModeCount(a);
        for (std::uint32_t m = 0; m < modeCount; ++m) {
            D3DDISPLAYMODE mode;
            if (Failed(d3d.EnumAdapterModes(a, m, &mode))) {
                continue;
            }
            // Enumeration lists one entry per refresh rate; entries of the same size and format
            // are folded into one DisplayMode.
            auto it = std::find_if(adapter.modes.begin(), adapter.modes.end(), [&](const DisplayMode& d) {
                return d.width == mode.Width && d.height == mode.Height && d.format == mode.Format;
            });
            if (it == adapter.modes.end()) {
                adapter.modes.push_back(DisplayMode{mode.Width, mode.Height, mode.Format, {}});
                // push_back may reallocate, so the iterator is taken again from the new end rather
                // than kept.
                it = adapter.modes.end() - 1;
            }
            // A rate of zero is not listed, and a rate already recorded for the mode is not added
            // twice.
            if (mode.RefreshRate != 0 && std::find(it->refreshRates.begin(), it->refreshRates.end(),
                                                   mode.RefreshRate) == it->refreshRates.end()) {
                it->refreshRates.push_back(mode.RefreshRate);
            }
        }
        adapter.hal = Describe(d3d, adapter, D3DDEVTYPE_HAL);
        adapter.ref = Describe(d3d, adapter, D3DDEVTYPE_REF);
        adapters_.push_back(std::move(adapter));
    }
}

SgDX8AdapterList::DeviceDescription SgDX8AdapterList::Describe(IDirect3D8& d3d, const Adapter& adapter,
                                                               D3DDEVTYPE type) {
    DeviceDescription device;
    device.type = type;
    device.hasCaps = Succeeded(d3d.GetDeviceCaps(adapter.ordinal, type, &device.caps));
    if (!device.hasCaps) {
        return device;
    }
    const bool canWindow = (device.caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED) != 0;
    // These are the distinct formats of the adapter's modes, in the order they first appear.
    std::vector<D3DFORMAT> displayFormats;
    for (const DisplayMode& mode : adapter.modes) {
        if (std::find(displayFormats.begin(), displayFormats.end(), mode.format) == displayFormats.end()) {
            displayFormats.push_back(mode.format);
        }
    }
    for (D3DFORMAT format : displayFormats) {
        FormatEntry entry;
        entry.format = format;
        // Full screen is checked with the back buffer in the display format itself.
        entry.fullScreen = Succeeded(d3d.CheckDeviceType(adapter.ordinal, type, format, format, 0));
        // Windowed use needs a device that can render windowed, and only the desktop's format
        // qualifies.
        entry.windowed = canWindow && format == adapter.desktop.Format &&
                         Succeeded(d3d.CheckDeviceType(adapter.ordinal, type, adapter.desktop.Format, format, 1));
        if (!entry.fullScreen && !entry.windowed) {
            continue;
        }
        // The framebuffer formats come from SgDX8Formats for codes 1 to 11. Full screen accepts
        // only the one equal to the display format, while windowed use checks each one with the
        // device.
        for (std::uint32_t code = 1; code <= 11; ++code) {
            const D3DFORMAT framebuffer = SgDX8Formats::FramebufferFormat(code);
            const bool usable =
                (entry.fullScreen && framebuffer == format) ||
                (entry.windowed && Succeeded(d3d.CheckDeviceType(adapter.ordinal, type, format, framebuffer, 1)));
            if (usable) {
                entry.framebufferFormats.push_back(framebuffer);
            }
        }
        for (D3DFORMAT depth : kDepthCandidates) {
            if (Failed(d3d.CheckDeviceFormat(adapter.ordinal, type, format, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                             depth))) {
                continue;
            }
            // A candidate is kept when it matches at least one usable framebuffer format, so with
            // no framebuffer formats none is kept.
            const bool matches = std::any_of(
                entry.framebufferFormats.begin(), entry.framebufferFormats.end(), [&](D3DFORMAT framebuffer) {
                    return Succeeded(d3d.CheckDepthStencilMatch(adapter.ordinal, type, format, framebuffer, depth));
                });
            if (matches) {
                entry.depthStencilFormats.push_back(depth);
            }
        }
        device.formats.push_back(std::move(entry));
    }
    return device;
}
