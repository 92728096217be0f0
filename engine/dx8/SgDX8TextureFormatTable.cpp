/*
 * Builds and queries the table of device texture formats per kind of texture. Fill in the header
 * clears the table, then FillRows asks the device about each of the 14 entry formats in each of
 * the 4 rows and records a default entry and a 4 x 4 white texture per row. FindClosestPixelFormat
 * walks fixed orders of entry numbers and takes the first present entry that the current image
 * loader can convert the source pixels to. ChooseRenderTargetEntry walks similar orders but only
 * checks presence. Rows above 3 and entries above 13 answer empty, unknown or kNone instead of
 * reading past the arrays.
 */
#include "engine/dx8/SgDX8TextureFormatTable.h"

#include <algorithm>

#include "engine/geometry/image/SgImageLoader.h"

using namespace platform::d3d8;

namespace {

// The index of each format is its entry number. Slots 6 and 7 share the P8 format, so a device
// that offers P8 fills both of them.
constexpr std::array<D3DFORMAT, SgDX8TextureFormatTable::kEntryCount> kEntryFormats{
    D3DFMT_X1R5G5B5, D3DFMT_R5G6B5, D3DFMT_X8R8G8B8, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4,
    D3DFMT_A8R8G8B8, D3DFMT_P8,     D3DFMT_P8,       D3DFMT_DXT1,     D3DFMT_DXT3,
    D3DFMT_DXT5,     D3DFMT_V8U8,   D3DFMT_L6V5U5,   D3DFMT_X8L8V8U8};

// The default order is R5G6B5, X1R5G5B5, X8R8G8B8, A4R4G4B4, A1R5G5B5, A8R8G8B8. Only these six
// true-colour entries can become a row's default.
constexpr std::array<std::uint32_t, 6> kDefaultOrder{1, 0, 2, 4, 3, 5};

// Lookups by depth: without alpha, with one-bit alpha, with more alpha.
constexpr std::array<std::uint32_t, 6> k16NoAlpha{1, 0, 2, 5, 4, 3};
// Opens with A1R5G5B5, then the other alpha formats, then the opaque ones.
constexpr std::array<std::uint32_t, 6> k16OneBit{3, 4, 5, 0, 1, 2};
// Opens with A4R4G4B4 and falls back to the opaque 16-bit formats last.
constexpr std::array<std::uint32_t, 6> k16Alpha{4, 3, 5, 1, 0, 2};
// Prefers X8R8G8B8, then A8R8G8B8, before it falls back to 16 bits.
constexpr std::array<std::uint32_t, 6> k32NoAlpha{2, 5, 1, 0, 4, 3};
// Runs down from A8R8G8B8 to X1R5G5B5.
constexpr std::array<std::uint32_t, 6> k32Alpha{5, 4, 3, 2, 1, 0};

// kDXT1 is not listed here, so DXT1 sources take the no-alpha orders.
bool HasAlpha(const SgPixelLayout& layout) {
    switch (layout.GetKind()) {
        case SgPixelLayout::kTrueColorAlpha:
        case SgPixelLayout::kPaletteAlpha:
        case SgPixelLayout::kDXT3:
        case SgPixelLayout::kDXT5:
            return true;
        default:
            return false;
    }
}

// The entry of the source's own layout kind among the palette, block and bump entries, or kNone.
std::int32_t OwnKindEntry(const SgPixelLayout& source) {
    // Bump-luma sources are chosen by depth: 16 bits gives 12, and any other depth gives 13.
    switch (source.GetKind()) {
        case SgPixelLayout::kDXT1:
            return 8;
        case SgPixelLayout::kDXT3:
            return 9;
        case SgPixelLayout::kDXT5:
            return 10;
        case SgPixelLayout::kBump:
            return 11;
        case SgPixelLayout::kBumpLuma:
            return source.GetBitsPerPixel() == 16 ? 12 : 13;
        default:
            return SgDX8TextureFormatTable::kNone;
    }
}

}  // namespace

// An entry of 14 or more gives D3DFMT_UNKNOWN.
D3DFORMAT SgDX8TextureFormatTable::EntryFormat(std::uint32_t entry) {
    return entry < kEntryCount ? kEntryFormats[entry] : D3DFMT_UNKNOWN;
}

// Resets every slot, so a refill starts empty. The default textures are set to null here.
void SgDX8TextureFormatTable::Clear() {
    for (auto& row : rows_) {
        row.fill(std::nullopt);
    }
    defaults_.fill(kNone);
    for (auto& texture : defaultTextures_) {
        texture = nullptr;
    }
    depthFormats_.fill(D3DFMT_UNKNOWN);
}

void SgDX8TextureFormatTable::FillRows(IDirect3D8& d3d, std::uint32_t adapter, D3DDEVTYPE type,
                                       D3DFORMAT adapterFormat) {
    // Rows 0 and 1 (below kCubeMap) are 2-D textures and the others are cube textures. Rows 1 and
    // 3 are checked with render-target usage.
    for (std::uint32_t row = 0; row < kRowCount; ++row) {
        const D3DRESOURCETYPE resource = row < kCubeMap ? D3DRTYPE_TEXTURE : D3DRTYPE_CUBETEXTURE;
        const std::uint32_t usage = (row == kRenderTarget || row == kRenderTargetCubeMap) ? D3DUSAGE_RENDERTARGET : 0;
        for (std::uint32_t entry = 0; entry < kEntryCount; ++entry) {
            // An entry stays empty unless the device accepts its format for this resource type and
            // usage against the adapter format.
            if (Succeeded(d3d.CheckDeviceFormat(adapter, type, adapterFormat, usage, resource, kEntryFormats[entry]))) {
                rows_[row][entry].emplace(kEntryFormats[entry]);
            }
        }
        // The first present entry of the default order wins. For example, a device without R5G6B5
        // but with X1R5G5B5 gets default 0.
        for (std::uint32_t entry : kDefaultOrder) {
            if (rows_[row][entry].has_value()) {
                defaults_[row] = static_cast<std::int32_t>(entry);
                break;
            }
        }
        // A row without any of the six true-colour formats gets no default and no white texture.
        if (defaults_[row] == kNone) {
            continue;
        }
        // If this creation fails, the row keeps its default entry but GetDefaultTexture answers
        // null for it.
        SgPointer<SgPixelData> white = SgPixelData::Create(4, 4, rows_[row][defaults_[row]]->GetLayout(), 1);
        if (white != nullptr) {
            // Every byte is set to 0xFF, so every channel, alpha and unused bits included, is at
            // its maximum in all six layouts.
            std::fill(white->GetPixels().begin(), white->GetPixels().end(), std::uint8_t{0xFF});
            defaultTextures_[row] = std::move(white);
        }
    }
}

// The pointer points into the table and refers to a present format only until the next Clear or
// Fill.
const SgDX8PixelFormat* SgDX8TextureFormatTable::Get(std::uint32_t row, std::uint32_t entry) const {
    if (row >= kRowCount || entry >= kEntryCount || !rows_[row][entry].has_value()) {
        return nullptr;
    }
    return &*rows_[row][entry];
}

std::int32_t SgDX8TextureFormatTable::FindClosestPixelFormat(const SgTexture::FormatPreferences& preferences,
                                                             std::uint32_t row, const SgPixelLayout& source) const {
    if (row >= kRowCount) {
        return kNone;
    }
    // Preference 5 is folded into 2 before the range check. Preference 4 and anything above 5 give
    // kNone, while 1 and 3 take the 16-bit orders below.
    std::uint32_t layout = preferences.pixelLayout == 5 ? 2 : preferences.pixelLayout;
    if (layout > 3) {
        return kNone;
    }
    SgImageLoader* loader = SgImageLoader::GetCurrent();
    // A negative entry or an empty slot is refused before the loader is asked about conversion.
    const auto usable = [&](std::int32_t entry) {
        const SgDX8PixelFormat* format = entry >= 0 ? Get(row, static_cast<std::uint32_t>(entry)) : nullptr;
        return format != nullptr && loader->CanConvert(source, format->GetLayout());
    };
    if (layout == 0) {
        // Alpha preference 0 or 3 tries entry 6, and any other tries entry 7. If the palette entry
        // is refused, the 32-bit orders follow.
        const std::int32_t palette = (preferences.alpha == 0 || preferences.alpha == 3) ? 6 : 7;
        if (usable(palette)) {
            return palette;
        }
        layout = 2;  // pixels that cannot stay palettised take the 32-bit lookup
    }
    // The source's own compressed or bump entry comes first. For example, a DXT5 source gets entry
    // 10 before any 16-bit order is tried.
    if (const std::int32_t own = OwnKindEntry(source); usable(own)) {
        return own;
    }
    const bool alpha = HasAlpha(source);
    const std::array<std::uint32_t, 6>* order = nullptr;
    if (layout == 2) {
        order = alpha ? &k32Alpha : &k32NoAlpha;
    } else {
        // With alpha in the source, alpha preference 1 picks k16OneBit and anything else picks
        // k16Alpha. For example, an A8R8G8B8 source with alpha preference 2 tries 4, 3, 5, 1, 0,
        // 2.
        order = !alpha ? &k16NoAlpha : (preferences.alpha == 1 ? &k16OneBit : &k16Alpha);
    }
    for (std::uint32_t entry : *order) {
        if (usable(static_cast<std::int32_t>(entry))) {
            return static_cast<std::int32_t>(entry);
        }
    }
    return kNone;
}

// Only presence in the row counts here; there is no conversion check. For example, alpha
// preference 0 on a row holding only entries 5 and 1 gives 5.
std::int32_t SgDX8TextureFormatTable::ChooseRenderTargetEntry(std::uint32_t row, std::uint32_t alphaPreference) const {
    static constexpr std::array<std::uint32_t, 6> kAlpha{5, 4, 3, 2, 1, 0};
    static constexpr std::array<std::uint32_t, 6> kOpaque{2, 5, 1, 0, 4, 3};
    const auto& order = (alphaPreference == 1 || alphaPreference == 2) ? kAlpha : kOpaque;
    for (std::uint32_t entry : order) {
        if (Get(row, entry) != nullptr) {
            return static_cast<std::int32_t>(entry);
        }
    }
    return kNone;
}
