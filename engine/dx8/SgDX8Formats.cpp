/*
 * Translates the renderer's small numeric codes into device-layer enumeration values and creation
 * flags, and reads format properties back: bits per pixel, depth and stencil bits, and names for
 * messages. Most functions are independent lookups that keep no state. ChooseDepthStencil builds
 * on GetDepthStencilBits and FindFramebufferFormat builds on FramebufferBits. Both scan the
 * supported-format lists of a device description from the adapter list, so they only return
 * formats that device reported.
 */
#include "engine/dx8/SgDX8Formats.h"

#include <algorithm>
#include <cstdlib>

using namespace platform::d3d8;

D3DFORMAT SgDX8Formats::FramebufferFormat(std::uint32_t code) {
    // The cast relies on the framebuffer formats being consecutive enumeration values, so adding
    // 19 maps code 1 onto the first of them; a code of 0 or 12 fails the range test and gives
    // unknown.
    return code >= 1 && code <= 11 ? static_cast<D3DFORMAT>(19 + code) : D3DFMT_UNKNOWN;
}

std::uint32_t SgDX8Formats::FramebufferBits(D3DFORMAT format) {
    // Only the formats listed here get a size. Depth, palette, luminance and compressed formats
    // fall to 0, which a nonzero bits request in FindFramebufferFormat never matches.
    switch (format) {
        case D3DFMT_R8G8B8:
            return 24;
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            return 32;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_A8R3G3B2:
        case D3DFMT_X4R4G4B4:
            return 16;
        case D3DFMT_R3G3B2:
        case D3DFMT_A8:
            return 8;
        default:
            return 0;
    }
}

bool SgDX8Formats::DeviceMode(std::uint32_t mode, D3DDEVTYPE& type, std::uint32_t& behaviour) {
    // Indexed by mode: 0 is a pure device with hardware vertex processing, 1 hardware, 2 mixed,
    // and 3 and 4 software vertex processing; 4 differs from 3 only in the reference device type
    // set below.
    static constexpr std::uint32_t kBehaviour[] = {
        D3DCREATE_PUREDEVICE | D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DCREATE_HARDWARE_VERTEXPROCESSING,
        D3DCREATE_MIXED_VERTEXPROCESSING, D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DCREATE_SOFTWARE_VERTEXPROCESSING};
    // Tested before indexing so the five-entry table is never read past its end; on failure both
    // outputs are left untouched.
    if (mode > 4) {
        return false;
    }
    type = mode == 4 ? D3DDEVTYPE_REF : D3DDEVTYPE_HAL;
    behaviour = kBehaviour[mode];
    return true;
}

D3DMULTISAMPLE_TYPE SgDX8Formats::MultiSampleType(std::uint32_t code) {
    // Codes 2..16 are cast directly because these enumeration values equal their sample counts; 0
    // and 1 both mean no multisampling.
    return code >= 2 && code <= 16 ? static_cast<D3DMULTISAMPLE_TYPE>(code) : D3DMULTISAMPLE_NONE;
}

D3DSWAPEFFECT SgDX8Formats::SwapEffect(std::uint32_t code, std::uint32_t multiSampleCode) {
    // Any sample count above 1 overrides the requested code. For example, code 2 gives discard
    // with multisample code 4, but flip with multisample code 1.
    if (multiSampleCode != 0 && multiSampleCode != 1) {
        return D3DSWAPEFFECT_DISCARD;
    }
    switch (code) {
        case 2:
            return D3DSWAPEFFECT_FLIP;
        case 3:
            return D3DSWAPEFFECT_COPY;
        case 4:
            return D3DSWAPEFFECT_COPY_VSYNC;
        default:
            return D3DSWAPEFFECT_DISCARD;
    }
}

std::uint32_t SgDX8Formats::PresentationInterval(std::uint32_t code) {
    // Code 0 asks for no wait on vertical sync; any code above 4 falls back to the default
    // interval.
    switch (code) {
        case 0:
            return D3DPRESENT_INTERVAL_IMMEDIATE;
        case 1:
            return D3DPRESENT_INTERVAL_ONE;
        case 2:
            return D3DPRESENT_INTERVAL_TWO;
        case 3:
            return D3DPRESENT_INTERVAL_THREE;
        case 4:
            return D3DPRESENT_INTERVAL_FOUR;
        default:
            return D3DPRESENT_INTERVAL_DEFAULT;
    }
}

void SgDX8Formats::GetDepthStencilBits(D3DFORMAT format, std::uint32_t& depth, std::uint32_t& stencil) {
    // Both outputs are written on every path, so callers may pass uninitialised variables; the
    // lockable and plain 16-bit formats both report 16/0.
    switch (format) {
        case D3DFMT_D16_LOCKABLE:
        case D3DFMT_D16:
            depth = 16;
            stencil = 0;
            break;
        case D3DFMT_D32:
            depth = 32;
            stencil = 0;
            break;
        case D3DFMT_D15S1:
            depth = 15;
            stencil = 1;
            break;
        case D3DFMT_D24S8:
            depth = 24;
            stencil = 8;
            break;
        case D3DFMT_D24X8:
            depth = 24;
            stencil = 0;
            break;
        case D3DFMT_D24X4S4:
            depth = 24;
            stencil = 4;
            break;
        default:
            depth = 0;
            stencil = 0;
            break;
    }
}

D3DFORMAT SgDX8Formats::ChooseDepthStencil(const SgDX8AdapterList::DeviceDescription& device, D3DFORMAT adapterFormat,
                                           std::uint32_t framebufferBits, std::uint32_t stencilWish) {
    // Without an entry for the adapter format there is no depth/stencil list to choose from.
    const SgDX8AdapterList::FormatEntry* entry = device.FindFormat(adapterFormat);
    if (entry == nullptr) {
        return D3DFMT_UNKNOWN;
    }
    // Wish 0 asks for as many depth bits as the framebuffer has: 32 prefers D32, 16 prefers D16.
    int wantDepth = static_cast<int>(framebufferBits);
    int wantStencil = 0;
    if (stencilWish == 1) {
        // For example, a 16-bit framebuffer wants 15/1, which D15S1 meets exactly. A 32-bit
        // framebuffer wants 24/1, where D24X4S4 has distances 0/3 and D24S8 has 0/7.
        wantDepth = framebufferBits <= 16 ? 15 : 24;
        wantStencil = 1;
    } else if (stencilWish != 0) {
        wantDepth = 24;
        wantStencil = 8;
    }
    D3DFORMAT chosen = D3DFMT_UNKNOWN;
    // The starting distances are those of a format with 0 depth and 0 stencil bits, so a candidate
    // is taken only if it is no farther than that on either axis. For example, a wish of 24/8
    // starts at 24 and 8.
    int chosenDepthDistance = std::abs(0 - wantDepth);
    int chosenStencilDistance = std::abs(0 - wantStencil);
    for (D3DFORMAT format : entry->depthStencilFormats) {
        std::uint32_t depth = 0;
        std::uint32_t stencil = 0;
        GetDepthStencilBits(format, depth, stencil);
        const int depthDistance = std::abs(static_cast<int>(depth) - wantDepth);
        const int stencilDistance = std::abs(static_cast<int>(stencil) - wantStencil);
        // Both distances must be no greater; there is no combined score. Trace a wish of 16/0 over
        // [D16, D24S8]: D16 gives 0/0 and is taken, then D24S8 gives 8/8 and is rejected. A
        // candidate nearer in depth but farther in stencil than the current choice is skipped.
        if (depthDistance <= chosenDepthDistance && stencilDistance <= chosenStencilDistance) {
            chosen = format;
            chosenDepthDistance = depthDistance;
            chosenStencilDistance = stencilDistance;
        }
    }
    // Still unknown when the list is empty or every candidate was farther than the starting
    // distances on some axis.
    return chosen;
}

D3DFORMAT SgDX8Formats::FindFramebufferFormat(const SgDX8AdapterList::DeviceDescription& device,
                                              D3DFORMAT desktopFormat, bool windowed, std::uint32_t bits) {
    // Entries are scanned in the device's order and the first match returns, so earlier entries
    // win.
    for (const SgDX8AdapterList::FormatEntry& entry : device.formats) {
        // A windowed device displays in the desktop's format, so only that entry counts; its back
        // buffer may be any listed format with the wanted bits.
        if (windowed) {
            if (!entry.windowed || entry.format != desktopFormat) {
                continue;
            }
            for (D3DFORMAT format : entry.framebufferFormats) {
                if (FramebufferBits(format) == bits) {
                    return format;
                }
            }
        } else if (entry.fullScreen && FramebufferBits(entry.format) == bits &&
                   std::find(entry.framebufferFormats.begin(), entry.framebufferFormats.end(), entry.format) !=
                       entry.framebufferFormats.end()) {
            // Full screen, the display shows the back buffer as it is: both have one format.
            return entry.format;
        }
    }
    return D3DFMT_UNKNOWN;
}

const char* SgDX8Formats::GetFormatName(D3DFORMAT format) {
    // The macro turns each listed format into a case that returns its own spelling, so a name can
    // never drift from its enumerator; formats left off the list share the default.
    switch (format) {
#define SG_FORMAT_NAME(name) \
    case name:               \
        return #name;
        SG_FORMAT_NAME(D3DFMT_A8R8G8B8)
        SG_FORMAT_NAME(D3DFMT_X8R8G8B8)
        SG_FORMAT_NAME(D3DFMT_R5G6B5)
        SG_FORMAT_NAME(D3DFMT_X1R5G5B5)
        SG_FORMAT_NAME(D3DFMT_A1R5G5B5)
        SG_FORMAT_NAME(D3DFMT_A4R4G4B4)
        SG_FORMAT_NAME(D3DFMT_A8)
        SG_FORMAT_NAME(D3DFMT_P8)
        SG_FORMAT_NAME(D3DFMT_L8)
        SG_FORMAT_NAME(D3DFMT_A8L8)
        SG_FORMAT_NAME(D3DFMT_V8U8)
        SG_FORMAT_NAME(D3DFMT_L6V5U5)
        SG_FORMAT_NAME(D3DFMT_R8G8B8)
        SG_FORMAT_NAME(D3DFMT_R3G3B2)
        SG_FORMAT_NAME(D3DFMT_A8R3G3B2)
        SG_FORMAT_NAME(D3DFMT_X4R4G4B4)
        SG_FORMAT_NAME(D3DFMT_A8P8)
        SG_FORMAT_NAME(D3DFMT_A4L4)
        SG_FORMAT_NAME(D3DFMT_X8L8V8U8)
        SG_FORMAT_NAME(D3DFMT_Q8W8V8U8)
        SG_FORMAT_NAME(D3DFMT_V16U16)
        SG_FORMAT_NAME(D3DFMT_W11V11U10)
        SG_FORMAT_NAME(D3DFMT_D16_LOCKABLE)
        SG_FORMAT_NAME(D3DFMT_D32)
        SG_FORMAT_NAME(D3DFMT_D15S1)
        SG_FORMAT_NAME(D3DFMT_D24S8)
        SG_FORMAT_NAME(D3DFMT_D16)
        SG_FORMAT_NAME(D3DFMT_D24X8)
        SG_FORMAT_NAME(D3DFMT_D24X4S4)
        SG_FORMAT_NAME(D3DFMT_VERTEXDATA)
        SG_FORMAT_NAME(D3DFMT_INDEX16)
        SG_FORMAT_NAME(D3DFMT_INDEX32)
        SG_FORMAT_NAME(D3DFMT_DXT1)
        SG_FORMAT_NAME(D3DFMT_DXT2)
        SG_FORMAT_NAME(D3DFMT_DXT3)
        SG_FORMAT_NAME(D3DFMT_DXT4)
        SG_FORMAT_NAME(D3DFMT_DXT5)
        SG_FORMAT_NAME(D3DFMT_UYVY)
        SG_FORMAT_NAME(D3DFMT_YUY2)
#undef SG_FORMAT_NAME
        default:
            return "D3DFMT_UNKNOWN";
    }
}
