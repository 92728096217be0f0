/*
 * Converts pixel levels between layouts and builds mipmap chains and bump maps from RGB24 or
 * RGBA32 data. ConvertInto takes one of three paths: a byte copy for equal layouts, an index copy
 * plus a new palette between PAL8 and PALA8, or a route from FindRoute. LevelConverter runs that
 * route pixel by pixel, fetching four 8-bit channels from the source and storing them in the
 * destination. Channel and Expansion turn a layout's masks, shifts and widths into packing and
 * unpacking steps. BuildMipmaps converts level 0 into a working RGB layout before averaging each
 * further level from the one above.
 */
#include "engine/geometry/image/SgPixelConverter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>

namespace {

using Quad = std::array<std::uint8_t, 4>;

// One channel of a layout's expansion.
struct Channel {
    std::uint32_t mask = 0;
    std::uint32_t shift = 0;
    std::int32_t reduction = 0;  // 8 - width

    // Example for a 5-bit channel at shift 11 with mask 0xF800: reduction is 3, so 203 becomes 203
    // >> 3 = 25 and packs to 25 << 11 = 0xC800. Unpack gives 25 << 3 = 200, dropping the low three
    // bits. A channel wider than 8 bits has a negative reduction and is widened by shifting left
    // instead.
    std::uint32_t Pack(std::uint8_t value) const {
        // A layout without this channel packs nothing into the word.
        if (mask == 0) {
            return 0;
        }
        const std::uint32_t reduced = reduction >= 0 ? value >> reduction : std::uint32_t{value} << -reduction;
        // The shift is done in 64 bits so that a widened value moved high in the word loses no
        // bits before the mask trims it.
        return static_cast<std::uint32_t>((std::uint64_t{reduced} << shift) & mask);
    }
    std::uint8_t Unpack(std::uint32_t pixel) const {
        // A zero mask yields 0 bits, so a channel the layout lacks unpacks to 0.
        const std::uint32_t bits = (pixel & mask) >> shift;
        return static_cast<std::uint8_t>(reduction >= 0 ? bits << reduction : bits >> -reduction);
    }
};

struct Expansion {
    std::array<Channel, 4> channels;

    explicit Expansion(const SgPixelLayout& layout) {
        for (std::uint32_t c = 0; c < 4; ++c) {
            channels[c].mask = layout.GetMask(c);
            channels[c].shift = layout.GetChannelShift(c);
            channels[c].reduction = 8 - static_cast<std::int32_t>(layout.GetChannelWidth(c));
        }
    }
    // Channels with no mask contribute 0, so OR-ing all four only sets the bits of channels the
    // layout has.
    std::uint32_t Pack(const Quad& q) const {
        return channels[0].Pack(q[0]) | channels[1].Pack(q[1]) | channels[2].Pack(q[2]) | channels[3].Pack(q[3]);
    }
};

bool IsTrueColor(const SgPixelLayout& layout) {
    return layout.GetKind() == SgPixelLayout::kTrueColor || layout.GetKind() == SgPixelLayout::kTrueColorAlpha;
}
bool IsBump(const SgPixelLayout& layout) {
    return layout.GetKind() == SgPixelLayout::kBump || layout.GetKind() == SgPixelLayout::kBumpLuma;
}
// Only these sizes are handled, by ReadWord and WriteWord or by the 24-bit byte path.
bool HasFittingSize(const SgPixelLayout& layout) {
    const std::uint32_t bits = layout.GetBitsPerPixel();
    return bits == 16 || bits == 24 || bits == 32;
}
bool IsPalette(const SgPixelLayout& layout) { return layout == SgPixelLayout::PAL8 || layout == SgPixelLayout::PALA8; }

// 24-bit layouts are only handled as plain byte orders: red first or blue first.
bool Is24BitByteOrder(const SgPixelLayout& layout) {
    return layout.GetMask(1) == 0x0000FF00 && (layout.GetMask(0) == 0x000000FF || layout.GetMask(0) == 0x00FF0000);
}
// Any 24-bit layout that passes Is24BitByteOrder but whose mask 0 is not 0x000000FF is taken as
// blue first.
bool RedFirst(const SgPixelLayout& layout) { return layout.GetMask(0) == 0x000000FF; }

// Words are little-endian; any count other than 2 reads four bytes, which is why the packed paths
// take only 16- and 32-bit layouts.
std::uint32_t ReadWord(const std::uint8_t* p, std::uint32_t bytes) {
    return bytes == 2
               ? std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8
               : std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
// Writes the low two bytes, and the upper two only when `bytes` is 4.
void WriteWord(std::uint8_t* p, std::uint32_t bytes, std::uint32_t word) {
    p[0] = static_cast<std::uint8_t>(word);
    p[1] = static_cast<std::uint8_t>(word >> 8);
    if (bytes == 4) {
        p[2] = static_cast<std::uint8_t>(word >> 16);
        p[3] = static_cast<std::uint8_t>(word >> 24);
    }
}

// --- Conversion routines ---------------------------------------------------------------------------
//
// Each routine is a source reader that yields one pixel as four 8-bit channels, and a destination
// writer that stores them. Which pairs exist is decided by FindRoute, following the table of the
// conversions the engine supports.

enum class SourceKind {
    kRGB24,         // bytes red, green, blue; alpha 255
    kRGBA32,        // bytes red, green, blue, alpha
    kPalette,       // index into the palette; alpha 255
    kPaletteAlpha,  // index into the palette with its alpha
    kBump16,        // channels 0 and 1 unpacked; channel 3 all ones
    kBumpLuma,      // channels 0, 1 and 3 unpacked
    kPacked,        // other true colour of 16 or 32 bits, unpacked; alpha 255 without an alpha mask
    kBytes24,       // other true colour of 24 bits: red-first or blue-first bytes; alpha 255
};
enum class DestinationKind {
    kPacked,  // 16- or 32-bit words packed from the four channels
    kBytes24  // red-first or blue-first bytes
};
struct Route {
    SourceKind source;
    DestinationKind destination;
};

// The routine for a pair of different layouts, or false when the engine converts no such pair.
bool FindRoute(const SgPixelLayout& src, const SgPixelLayout& dst, Route& route) {
    // The destination kind is set before any check: a 24-bit destination is written as bytes and
    // every other as a packed word.
    const bool dstTrueColor = IsTrueColor(dst) && HasFittingSize(dst);
    route.destination = dst.GetBitsPerPixel() == 24 ? DestinationKind::kBytes24 : DestinationKind::kPacked;
    // Only the exact RGB24 and RGBA32 layouts get the direct byte readers; other true-colour
    // sources reach the branch below, and only when the destination is RGB24 or RGBA32.
    if (src == SgPixelLayout::RGB24 || src == SgPixelLayout::RGBA32) {
        route.source = src == SgPixelLayout::RGB24 ? SourceKind::kRGB24 : SourceKind::kRGBA32;
        return dstTrueColor;
    }
    if (src == SgPixelLayout::PAL8 || src == SgPixelLayout::PALA8) {
        route.source = src == SgPixelLayout::PAL8 ? SourceKind::kPalette : SourceKind::kPaletteAlpha;
        return dstTrueColor;
    }
    if (src == SgPixelLayout::BUMP16 || src == SgPixelLayout::BUMPLUMA32) {
        route.source = src == SgPixelLayout::BUMP16 ? SourceKind::kBump16 : SourceKind::kBumpLuma;
        // Bump sources reach only 16- or 32-bit bump destinations.
        return IsBump(dst) && (dst.GetBitsPerPixel() == 16 || dst.GetBitsPerPixel() == 32);
    }
    if (IsTrueColor(src) && HasFittingSize(src) && (dst == SgPixelLayout::RGB24 || dst == SgPixelLayout::RGBA32)) {
        if (src.GetBitsPerPixel() == 24) {
            route.source = SourceKind::kBytes24;
            // A 24-bit source in any other byte arrangement has no reader.
            return Is24BitByteOrder(src);
        }
        route.source = SourceKind::kPacked;
        return true;
    }
    return false;
}

// Everything that depends on the layouts is settled once in the constructor, so the per-pixel loop
// only switches on the route.
class LevelConverter {
public:
    LevelConverter(const Route& route, const SgPixelLayout& src, const SgPixelLayout& dst, const SgPalette* palette)
        : route_(route),
          srcBytes_(src.GetBytesPerPixel()),
          dstBytes_(dst.GetBytesPerPixel()),
          srcExpansion_(src),
          dstExpansion_(dst),
          srcRedFirst_(RedFirst(src)),
          srcHasAlpha_(src.GetMask(3) != 0),
          dstRedFirst_(RedFirst(dst)),
          palette_(palette) {}

    bool Run(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> src,
             std::span<std::uint8_t> dst) const {
        // The pixel count is 64-bit so that width times height times bytes cannot wrap before the
        // size test; for 4096 x 4096 RGBA32 the source must hold 67,108,864 bytes.
        const std::uint64_t pixels = std::uint64_t{width} * height;
        // A span that is too short on either side fails the level before any byte is written.
        if (src.size() < pixels * srcBytes_ || dst.size() < pixels * dstBytes_) {
            return false;
        }
        for (std::uint64_t i = 0; i < pixels; ++i) {
            Store(dst.data() + i * dstBytes_, Fetch(src.data() + i * srcBytes_));
        }
        return true;
    }

private:
    Quad Fetch(const std::uint8_t* p) const {
        switch (route_.source) {
            case SourceKind::kRGB24:
                return {p[0], p[1], p[2], 255};
            case SourceKind::kRGBA32:
                return {p[0], p[1], p[2], p[3]};
            case SourceKind::kPalette: {
                // A one-byte index is at most 255, so GetEntry always finds an entry; palette_
                // must be non-null here, which ConvertInto checks for palettised sources.
                const SgPalette::Entry e = palette_->GetEntry(p[0]);
                return {e.red, e.green, e.blue, 255};
            }
            case SourceKind::kPaletteAlpha: {
                const SgPalette::Entry e = palette_->GetEntry(p[0]);
                return {e.red, e.green, e.blue, e.alpha};
            }
            case SourceKind::kBump16:
            case SourceKind::kBumpLuma:
            case SourceKind::kPacked: {
                const std::uint32_t word = ReadWord(p, srcBytes_);
                const auto& ch = srcExpansion_.channels;
                // Only BUMPLUMA32 and packed layouts with an alpha mask read channel 3; BUMP16 and
                // opaque packed sources get 255.
                const bool ownAlpha =
                    route_.source == SourceKind::kBumpLuma || (route_.source == SourceKind::kPacked && srcHasAlpha_);
                return {ch[0].Unpack(word), ch[1].Unpack(word), ch[2].Unpack(word),
                        ownAlpha ? ch[3].Unpack(word) : std::uint8_t{255}};
            }
            case SourceKind::kBytes24:
                return srcRedFirst_ ? Quad{p[0], p[1], p[2], 255} : Quad{p[2], p[1], p[0], 255};
        }
        // Reached only for a value outside the enum, giving four zero channels.
        return {};
    }

    void Store(std::uint8_t* p, const Quad& q) const {
        if (route_.destination == DestinationKind::kBytes24) {
            // Blue-first destinations swap the outer bytes: the quad (10, 20, 30, 40) is stored as
            // 30, 20, 10, and alpha is dropped.
            p[0] = dstRedFirst_ ? q[0] : q[2];
            p[1] = q[1];
            p[2] = dstRedFirst_ ? q[2] : q[0];
        } else {
            // Here the destination is 2 or 4 bytes wide, since every 24-bit destination takes the
            // branch above.
            WriteWord(p, dstBytes_, dstExpansion_.Pack(q));
        }
    }

    Route route_;
    std::uint32_t srcBytes_;
    std::uint32_t dstBytes_;
    Expansion srcExpansion_;
    Expansion dstExpansion_;
    bool srcRedFirst_;
    bool srcHasAlpha_;
    bool dstRedFirst_;
    const SgPalette* palette_;
};

// Copies the source's palette into the destination: by assignment into the destination's own
// palette, or into a new one.
void CopyPalette(SgPixelData& destination, const SgPixelData& source) {
    SgPalette* from = source.GetPalette();
    // Nothing to copy without a source palette, nor when both already share one palette object.
    if (from == nullptr || destination.GetPalette() == from) {
        return;
    }
    // Assignment deletes the destination palette's renderer data and resets its revision to 1.
    if (SgPalette* to = destination.GetPalette()) {
        *to = *from;
    } else {
        destination.SetPalette(new SgPalette(*from));
    }
}

// PAL8 to PALA8 and back: the indices stay, the palette's alpha flag follows the destination.
// Entries of an opaque palette carry no meaningful alpha, so they all become opaque.
void ConvertPaletteKind(SgPixelData& destination, const SgPixelData& source) {
    const bool toAlpha = destination.GetLayout() == SgPixelLayout::PALA8;
    // The entries are taken as a copy, so the source palette stays untouched; the new palette
    // replaces the destination's.
    SgPalette::Entries entries = source.GetPalette()->GetEntries();
    if (toAlpha) {
        for (SgPalette::Entry& entry : entries) {
            entry.alpha = 255;
        }
    }
    destination.SetPalette(new SgPalette(entries, toAlpha));
}

bool CopyLevelBytes(SgPixelData& destination, const SgPixelData& source, std::uint32_t level) {
    const std::span<const std::uint8_t> from = source.GetLevelPixels(level);
    const std::span<std::uint8_t> to = destination.GetLevelPixels(level);
    // A smaller destination level fails; in a larger one the bytes past the copied ones keep their
    // values.
    if (to.size() < from.size()) {
        return false;
    }
    std::copy(from.begin(), from.end(), to.begin());
    return true;
}

// The red byte of pixel (x, y) of an RGB24 or RGBA32 level.
struct HeightField {
    const std::uint8_t* bytes;
    std::uint32_t width;
    std::uint32_t bytesPerPixel;
    std::uint8_t At(std::uint32_t x, std::uint32_t y) const {
        // The offset is computed in 64 bits so that large levels do not wrap.
        return bytes[(std::uint64_t{y} * width + x) * bytesPerPixel];
    }
};

// The difference to the next sample along one axis, or to the previous one at the last sample.
std::uint8_t Difference(std::uint32_t at, std::uint32_t size, std::uint8_t here, std::uint8_t next,
                        std::uint8_t previous) {
    if (size == 1) {
        return 0;
    }
    // The operands are promoted to int and the result cast back, so differences wrap modulo 256:
    // here 10 and next 5 give 251.
    return static_cast<std::uint8_t>(at + 1 < size ? next - here : here - previous);
}

void BuildBumpLevel(const SgPixelData& source, SgPixelData& result, std::uint32_t level) {
    const std::uint32_t width = source.GetWidth(level);
    const std::uint32_t height = source.GetHeight(level);
    const std::uint32_t srcBytes = source.GetBytesPerPixel();
    const std::uint32_t dstBytes = result.GetBytesPerPixel();
    const HeightField s{source.GetLevelPixels(level).data(), width, srcBytes};
    std::uint8_t* out = result.GetLevelPixels(level).data();
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x, out += dstBytes) {
            const std::uint8_t here = s.At(x, y);
            // A neighbour outside the level is passed as 0 but never used, since Difference only
            // reads the side that exists.
            out[0] = Difference(x, width, here, x + 1 < width ? s.At(x + 1, y) : 0, x > 0 ? s.At(x - 1, y) : 0);
            out[1] = Difference(y, height, here, y + 1 < height ? s.At(x, y + 1) : 0, y > 0 ? s.At(x, y - 1) : 0);
            // Four-byte results are BUMPLUMA32, which is built only from RGBA32, so source byte 3
            // is alpha.
            if (dstBytes == 4) {
                out[2] = s.bytes[(std::uint64_t{y} * width + x) * srcBytes + 3];
                out[3] = 0;
            }
        }
    }
}

bool BuildMipLevel(SgPixelData& data, std::uint32_t level) {
    const std::uint32_t bytes = data.GetBytesPerPixel();
    // `level` must be at least 1, since level 0 has no level above it.
    const std::uint32_t srcWidth = data.GetWidth(level - 1);
    const std::uint32_t srcHeight = data.GetHeight(level - 1);
    const std::uint32_t width = data.GetWidth(level);
    const std::uint32_t height = data.GetHeight(level);
    const std::span<const std::uint8_t> above = data.GetLevelPixels(level - 1);
    const std::span<std::uint8_t> below = data.GetLevelPixels(level);
    // Both levels must hold their full pixel count before any read or write.
    if (above.size() < std::uint64_t{srcWidth} * srcHeight * bytes ||
        below.size() < std::uint64_t{width} * height * bytes) {
        return false;
    }
    const std::uint8_t* src = above.data();
    std::uint8_t* dst = below.data();
    // Coordinates are kept inside the level above, which matters only where a level is not half
    // the size of the one above (a side that is already 1, or odd).
    auto at = [&](std::uint32_t x, std::uint32_t y, std::uint32_t c) {
        return std::uint32_t{
            src[(std::uint64_t{std::min(y, srcHeight - 1)} * srcWidth + std::min(x, srcWidth - 1)) * bytes + c]};
    };
    for (std::uint32_t y = 0; y < height; ++y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            for (std::uint32_t c = 0; c < bytes; ++c) {
                std::uint32_t value = 0;
                // A level above that is one pixel wide averages vertical pairs and one that is one
                // pixel high averages horizontal pairs; otherwise 2 x 2 blocks are averaged, e.g.
                // (1 + 2 + 2 + 2) / 4 gives 1.
                if (srcWidth == 1) {
                    value = (at(0, 2 * y, c) + at(0, 2 * y + 1, c)) / 2;
                } else if (srcHeight == 1) {
                    value = (at(2 * x, 0, c) + at(2 * x + 1, 0, c)) / 2;
                } else {
                    value = (at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) +
                             at(2 * x + 1, 2 * y + 1, c)) /
                            4;
                }
                dst[(std::uint64_t{y} * width + x) * bytes + c] = static_cast<std::uint8_t>(value);
            }
        }
    }
    return true;
}

}  // namespace

bool SgPixelConverter::CanConvert(const SgPixelLayout& source, const SgPixelLayout& destination) {
    // Equal layouts are accepted even when compressed, since ConvertInto then copies the bytes.
    if (source == destination) {
        return true;
    }
    if (destination.IsCompressed()) {
        return false;
    }
    if (destination.GetBitsPerPixel() == 24 && !Is24BitByteOrder(destination)) {
        return false;
    }
    const bool fits = HasFittingSize(destination);
    if (IsPalette(source)) {
        return IsTrueColor(destination) ? fits : IsPalette(destination);
    }
    if (source == SgPixelLayout::RGB24 || source == SgPixelLayout::RGBA32 || source.IsCompressed()) {
        return (IsTrueColor(destination) || IsBump(destination)) && fits;
    }
    if (source == SgPixelLayout::BUMP16 || source == SgPixelLayout::BUMPLUMA32) {
        return IsBump(destination) && fits;
    }
    return false;
}

bool SgPixelConverter::ConvertInto(SgPixelData& destination, const SgPixelData& source, std::uint32_t level) {
    // Only the level-0 sizes are compared; each further level is converted at the size the source
    // reports for it.
    if (destination.GetWidth(0) != source.GetWidth(0) || destination.GetHeight(0) != source.GetHeight(0)) {
        return false;
    }
    std::uint32_t first = level;
    std::uint32_t end = level + 1;
    // kAllLevels converts levels 0 up to the destination's count and needs the source to have at
    // least as many; a 9-level source into a 5-level destination converts levels 0 to 4.
    if (level == kAllLevels) {
        if (source.GetLevelCount() < destination.GetLevelCount()) {
            return false;
        }
        first = 0;
        end = destination.GetLevelCount();
    } else if (level >= source.GetLevelCount() || level >= destination.GetLevelCount()) {
        // A single level must exist in both the source and the destination.
        return false;
    }

    const SgPixelLayout& src = source.GetLayout();
    const SgPixelLayout& dst = destination.GetLayout();
    if (src == dst) {
        for (std::uint32_t i = first; i < end; ++i) {
            if (!CopyLevelBytes(destination, source, i)) {
                return false;
            }
        }
        CopyPalette(destination, source);
        return true;
    }
    // Tested here as well, because ConvertInto does not call CanConvert.
    if (dst.IsCompressed() || (dst.GetBitsPerPixel() == 24 && !Is24BitByteOrder(dst))) {
        return false;
    }
    // A palettised image without its palette has no colours to give.
    if (IsPalette(src) && source.GetPalette() == nullptr) {
        return false;
    }
    // Between PAL8 and PALA8 only the indices are copied; the colours go through the new palette.
    if (IsPalette(src) && IsPalette(dst)) {
        for (std::uint32_t i = first; i < end; ++i) {
            if (!CopyLevelBytes(destination, source, i)) {
                return false;
            }
        }
        ConvertPaletteKind(destination, source);
        return true;
    }
    Route route{};
    if (!FindRoute(src, dst, route)) {
        return false;
    }
    // One converter serves every level; the palette is only read for palettised sources.
    const LevelConverter converter(route, src, dst, source.GetPalette());
    for (std::uint32_t i = first; i < end; ++i) {
        // Each level is converted at the source's size for that level; a level whose span is too
        // short stops the loop, and the levels before it stay converted.
        if (!converter.Run(source.GetWidth(i), source.GetHeight(i), source.GetLevelPixels(i),
                           destination.GetLevelPixels(i))) {
            return false;
        }
    }
    return true;
}

SgPointer<SgPixelData> SgPixelConverter::BuildMipmaps(SgPixelData& source, SgPixelData* reuse) {
    const SgPixelLayout& src = source.GetLayout();
    SgPixelLayout working;
    // Palettised sources are expanded to true colour because averaging indices would not average
    // their colours.
    if (src == SgPixelLayout::PAL8 || src == SgPixelLayout::RGB24) {
        working = SgPixelLayout::RGB24;
    } else if (src == SgPixelLayout::PALA8 || src == SgPixelLayout::RGBA32) {
        working = SgPixelLayout::RGBA32;
    } else {
        return nullptr;
    }
    SgPointer<SgPixelData> result;
    // Reuse needs at least two levels, so a buffer with one level is passed over for a new full
    // chain.
    if (reuse != nullptr && reuse->GetLevelCount() >= 2 &&
        reuse->HasShape(source.GetWidth(0), source.GetHeight(0), working)) {
        result = reuse;
    } else {
        result = SgPixelData::Create(source.GetWidth(0), source.GetHeight(0), working, SgPixelData::kFullChain);
    }
    if (!result || result->GetLevelCount() == 0) {
        return nullptr;
    }
    // When `reuse` is the source itself, its level 0 is already in place and is not converted onto
    // itself.
    if (result.Get() != &source && !ConvertInto(*result, source, 0)) {
        return nullptr;
    }
    // Levels are built in order, because each one reads the level above it.
    for (std::uint32_t level = 1; level < result->GetLevelCount(); ++level) {
        if (!BuildMipLevel(*result, level)) {
            return nullptr;
        }
    }
    return result;
}

SgPointer<SgPixelData> SgPixelConverter::BuildBumpMap(const SgPixelData& source) {
    SgPixelLayout layout;
    if (source.GetLayout() == SgPixelLayout::RGB24) {
        layout = SgPixelLayout::BUMP16;
    } else if (source.GetLayout() == SgPixelLayout::RGBA32) {
        layout = SgPixelLayout::BUMPLUMA32;
    } else {
        return nullptr;
    }
    SgPointer<SgPixelData> result =
        SgPixelData::Create(source.GetWidth(0), source.GetHeight(0), layout, source.GetLevelCount());
    // Tested after Create, so a source with no levels gives null.
    if (!result || source.GetLevelCount() == 0) {
        return nullptr;
    }
    for (std::uint32_t level = 0; level < source.GetLevelCount(); ++level) {
        // Each source level must hold its full pixel count before BuildBumpLevel reads it.
        if (source.GetLevelPixels(level).size() <
            std::uint64_t{source.GetWidth(level)} * source.GetHeight(level) * source.GetBytesPerPixel()) {
            return nullptr;
        }
        BuildBumpLevel(source, *result, level);
    }
    return result;
}
