#pragma once
// The device formats textures may take, per kind of texture, with a 4 x 4 white default texture
// per kind and the depth/stencil format that goes with each render-target format.
//
// Entries follow the engine's pixel layouts: 0 X1R5G5B5, 1 R5G6B5, 2 X8R8G8B8, 3 A1R5G5B5,
// 4 A4R4G4B4, 5 A8R8G8B8, 6 P8 (palette), 7 P8 (palette with alpha), 8 DXT1, 9 DXT3, 10 DXT5,
// 11 V8U8, 12 L6V5U5, 13 X8L8V8U8. An entry is empty when the device does not offer its format for
// that kind of texture.

#include <array>
#include <cstdint>
#include <optional>

#include "engine/core/object/SgPointer.h"
#include "engine/dx8/SgDX8PixelFormat.h"
#include "engine/geometry/image/SgPixelData.h"
#include "engine/geometry/image/SgTexture.h"
#include "platform/d3d8/D3D8.h"

class SgDX8TextureFormatTable {
public:
    enum Row : std::uint32_t { kTexture = 0, kRenderTarget = 1, kCubeMap = 2, kRenderTargetCubeMap = 3, kRowCount = 4 };
    static constexpr std::uint32_t kEntryCount = 14;
    static constexpr std::int32_t kNone = -1;

    // The device format of each entry.
    static platform::d3d8::D3DFORMAT EntryFormat(std::uint32_t entry);

    // Fills every row from the device's format checks against `adapterFormat`, makes the default
    // textures and chooses the render-target depth formats (`depthFor` answers the depth/stencil
    // format for a colour format of some bit depth, or unknown). True when ordinary textures have
    // a default format.
    template <class DepthFor>
    bool Fill(platform::d3d8::IDirect3D8& d3d, std::uint32_t adapter, platform::d3d8::D3DDEVTYPE type,
              platform::d3d8::D3DFORMAT adapterFormat, DepthFor&& depthFor) {
        Clear();
        FillRows(d3d, adapter, type, adapterFormat);
        for (std::uint32_t entry = 0; entry < kEntryCount; ++entry) {
            if (Get(kRenderTarget, entry) != nullptr) {
                depthFormats_[entry] =
                    depthFor(EntryFormat(entry), Get(kRenderTarget, entry)->GetLayout().GetBitsPerPixel());
            }
        }
        return GetDefaultEntry(kTexture) != kNone;
    }
    void Clear();

    // The format of an entry of a row, or null when empty.
    const SgDX8PixelFormat* Get(std::uint32_t row, std::uint32_t entry) const;
    // The first present entry of a row in the order 1, 0, 2, 4, 3, 5, or kNone.
    std::int32_t GetDefaultEntry(std::uint32_t row) const { return row < kRowCount ? defaults_[row] : kNone; }
    // The 4 x 4 white texture of the row's default format (one level), or null.
    SgPixelData* GetDefaultTexture(std::uint32_t row) const {
        return row < kRowCount ? defaultTextures_[row].Get() : nullptr;
    }
    // The depth/stencil format for a render-target entry; unknown when none.
    platform::d3d8::D3DFORMAT GetRenderTargetDepthFormat(std::uint32_t entry) const {
        return entry < kEntryCount ? depthFormats_[entry] : platform::d3d8::D3DFMT_UNKNOWN;
    }

    // The entry of a row that suits a texture with `preferences` whose pixels are in `source`
    // (only entries the pixels can be converted to count), or kNone. The pixel-layout preference
    // 5 counts as 2 (32 bits); preference 0 takes the palette entries for palettised pixels;
    // preferences above 3 give none. Entries of the source's own layout come first, then those of
    // the wanted depth, with alpha first when the pixels carry alpha (one-bit alpha first for
    // alpha preference 1 in 16 bits).
    std::int32_t FindClosestPixelFormat(const SgTexture::FormatPreferences& preferences, std::uint32_t row,
                                        const SgPixelLayout& source) const;
    // The render-target entry for the alpha preference: with alpha wanted (1 or 2) 5, 4, 3, 2, 1,
    // 0; otherwise 2, 5, 1, 0, 4, 3. kNone when all six are empty.
    std::int32_t ChooseRenderTargetEntry(std::uint32_t row, std::uint32_t alphaPreference) const;

private:
    void FillRows(platform::d3d8::IDirect3D8& d3d, std::uint32_t adapter, platform::d3d8::D3DDEVTYPE type,
                  platform::d3d8::D3DFORMAT adapterFormat);

    std::array<std::array<std::optional<SgDX8PixelFormat>, kEntryCount>, kRowCount> rows_;
    std::array<std::int32_t, kRowCount> defaults_{kNone, kNone, kNone, kNone};
    std::array<SgPointer<SgPixelData>, kRowCount> defaultTextures_;
    std::array<platform::d3d8::D3DFORMAT, kEntryCount> depthFormats_{};
};
