/*
 * Translates between engine pixel layouts and device surface formats in both directions. ToD3D
 * picks a format from the layout's kind, its bits per pixel and the width of its second channel.
 * FromD3D rebuilds a layout from a format as channel masks and a pixel size. The two switches
 * share no state, and the SgDX8PixelFormat constructor runs FromD3D once to fill its stored
 * layout.
 */
#include "engine/dx8/SgDX8PixelFormat.h"

#include "platform/DebugOutput.h"

using namespace platform::d3d8;

D3DFORMAT SgDX8PixelFormat::ToD3D(const SgPixelLayout& layout) {
    const std::uint32_t bits = layout.GetBitsPerPixel();
    // Channel 1 is the green width that tells the 16-bit forms apart: 6 selects R5G6B5, 4 selects
    // A4R4G4B4 in the alpha case, and anything else selects a 1-5-5-5 form.
    const std::uint32_t green = layout.GetChannelWidth(1);
    switch (layout.GetKind()) {
        case SgPixelLayout::kTrueColor:
            if (bits == 8)
                return D3DFMT_UNKNOWN;
            if (bits == 16)
                return green == 6 ? D3DFMT_R5G6B5 : D3DFMT_X1R5G5B5;
            // Every size other than 8 and 16, 24 and 32 included, falls through to the 32-bit form
            // without alpha.
            return D3DFMT_X8R8G8B8;
        case SgPixelLayout::kTrueColorAlpha:
            if (bits == 8)
                return D3DFMT_UNKNOWN;
            if (bits == 16) {
                if (green == 6)
                    return D3DFMT_R5G6B5;
                return green == 4 ? D3DFMT_A4R4G4B4 : D3DFMT_A1R5G5B5;
            }
            if (bits == 24) {
                // The 24-bit alpha layout still gets a usable format; the debugger output is the
                // only report of it.
                platform::OutputDebugStringA("SgDX8PixelFormat> 24Bit ILLEGAL!\n");
                return D3DFMT_X8R8G8B8;
            }
            return D3DFMT_A8R8G8B8;
        case SgPixelLayout::kPalette:
        case SgPixelLayout::kPaletteAlpha:
            // Both palette kinds share P8, so the format does not carry whether the palette holds
            // alpha.
            return D3DFMT_P8;
        case SgPixelLayout::kDXT1:
            return D3DFMT_DXT1;
        case SgPixelLayout::kDXT3:
            return D3DFMT_DXT3;
        case SgPixelLayout::kDXT5:
            return D3DFMT_DXT5;
        case SgPixelLayout::kBump:
            return bits == 16 ? D3DFMT_V8U8 : D3DFMT_UNKNOWN;
        case SgPixelLayout::kBumpLuma:
            if (bits == 16)
                return D3DFMT_L6V5U5;
            // For example, a 32-bit luminance bump layout yields X8L8V8U8 and a 24-bit one yields
            // unknown.
            return bits == 32 ? D3DFMT_X8L8V8U8 : D3DFMT_UNKNOWN;
        default:
            return D3DFMT_UNKNOWN;
    }
}

void SgDX8PixelFormat::FromD3D(SgPixelLayout& layout, D3DFORMAT format) {
    switch (format) {
        case D3DFMT_R8G8B8:
            // Three bytes a pixel: a 32-bit record here would make every row copy read past the
            // surface.
            layout = SgPixelLayout::FromMasks(0xFF0000, 0xFF00, 0xFF, 0, 24);
            break;
        case D3DFMT_X8R8G8B8:
            layout = SgPixelLayout::FromMasks(0xFF0000, 0xFF00, 0xFF, 0, 32);
            break;
        case D3DFMT_R5G6B5:
            // R5G6B5 as masks: red in bits 11-15 (0xF800), green in bits 5-10 (0x7E0), blue in
            // bits 0-4 (0x1F), no alpha.
            layout = SgPixelLayout::FromMasks(0xF800, 0x7E0, 0x1F, 0, 16);
            break;
        case D3DFMT_X1R5G5B5:
            layout = SgPixelLayout::FromMasks(0x7C00, 0x3E0, 0x1F, 0, 16);
            break;
        case D3DFMT_A1R5G5B5:
            layout = SgPixelLayout::FromMasks(0x7C00, 0x3E0, 0x1F, 0x8000, 16);
            break;
        case D3DFMT_A4R4G4B4:
            layout = SgPixelLayout::FromMasks(0xF00, 0xF0, 0xF, 0xF000, 16);
            break;
        case D3DFMT_P8:
            layout = SgPixelLayout::PAL8;
            break;
        case D3DFMT_V8U8:
            layout = SgPixelLayout::TwoChannel(0xFF, 0xFF00, 0, 16);
            break;
        case D3DFMT_L6V5U5:
            layout = SgPixelLayout::TwoChannel(0x1F, 0x3E0, 0xFC00, 16);
            break;
        case D3DFMT_X8L8V8U8:
            layout = SgPixelLayout::TwoChannel(0xFF, 0xFF00, 0xFF0000, 32);
            break;
        case D3DFMT_DXT1:
            // Compressed formats carry no per-channel fields, so every width is zero and only the
            // kind is set.
            layout = SgPixelLayout::FromFields(SgPixelLayout::kDXT1, 0, 0, 0, 0, 0);
            break;
        case D3DFMT_DXT3:
            layout = SgPixelLayout::FromFields(SgPixelLayout::kDXT3, 0, 0, 0, 0, 0);
            break;
        case D3DFMT_DXT5:
            layout = SgPixelLayout::FromFields(SgPixelLayout::kDXT5, 0, 0, 0, 0, 0);
            break;
        default:
            // Any format not listed, D3DFMT_UNKNOWN included, gets a 32-bit layout with alpha in
            // the top byte.
            layout = SgPixelLayout::FromMasks(0xFF0000, 0xFF00, 0xFF, 0xFF000000, 32);
            break;
    }
}
