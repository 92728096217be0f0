#pragma once
// The renderer's small enumerations and their device-layer values, depth/stencil bits and
// choice, and format names for diagnostics.

#include <cstdint>

#include "engine/dx8/SgDX8AdapterList.h"
#include "platform/d3d8/D3D8Types.h"

class SgDX8Formats {
public:
    // Framebuffer codes 1..11 give formats 20..30 (R8G8B8 ... X4R4G4B4); others unknown.
    static platform::d3d8::D3DFORMAT FramebufferFormat(std::uint32_t code);
    // Bits per pixel of a framebuffer format (R8G8B8 24); 0 for unknown.
    static std::uint32_t FramebufferBits(platform::d3d8::D3DFORMAT format);

    // Device modes 0..4 with their device type and behaviour flags; false for any other mode.
    static bool DeviceMode(std::uint32_t mode, platform::d3d8::D3DDEVTYPE& type, std::uint32_t& behaviour);

    // Multisample codes 2..16 pass through; anything else none.
    static platform::d3d8::D3DMULTISAMPLE_TYPE MultiSampleType(std::uint32_t code);
    // Swap effect of a swap-effect code: discard whenever the multisample code asks for samples
    // (neither 0 nor 1); otherwise 2, 3, 4 flip, copy, copy with vertical sync; anything else discard.
    static platform::d3d8::D3DSWAPEFFECT SwapEffect(std::uint32_t code, std::uint32_t multiSampleCode);
    // Presentation-interval codes 0..4: immediate, one, two, three, four; others default.
    static std::uint32_t PresentationInterval(std::uint32_t code);

    // Depth and stencil bits of a depth/stencil format (0/0 for any other format).
    static void GetDepthStencilBits(platform::d3d8::D3DFORMAT format, std::uint32_t& depth, std::uint32_t& stencil);
    // Picks the supported depth/stencil format nearest to the wish for an adapter format: wish 0
    // wants framebuffer-bits depth and no stencil, wish 1 depth 15 (framebuffer of 16 bits or
    // less) or 24 with 1 stencil bit, any other wish depth 24 with 8 stencil bits. A format
    // replaces the choice when neither its depth nor its stencil distance is greater (later
    // formats win ties); unknown when the adapter format has no entry or nothing was chosen.
    static platform::d3d8::D3DFORMAT ChooseDepthStencil(const SgDX8AdapterList::DeviceDescription& device,
                                                        platform::d3d8::D3DFORMAT adapterFormat,
                                                        std::uint32_t framebufferBits, std::uint32_t stencilWish);
    // A framebuffer format of `bits`: windowed, the first of the desktop format's entry; full
    // screen, the first display format the device accepts full screen that is itself such a
    // framebuffer format (display and back buffer share one format). Unknown when none.
    static platform::d3d8::D3DFORMAT FindFramebufferFormat(const SgDX8AdapterList::DeviceDescription& device,
                                                           platform::d3d8::D3DFORMAT desktopFormat, bool windowed,
                                                           std::uint32_t bits);

    // The SDK name of a format ("D3DFMT_A8R8G8B8"); "D3DFMT_UNKNOWN" for an unlisted value.
    static const char* GetFormatName(platform::d3d8::D3DFORMAT format);
};
