/*
 * Keeps an image's mipmap levels as one byte buffer, with a level table of sizes and offsets
 * worked out from the level-0 size, the layout and a level count. Create and the loader both build
 * that table through ComputeLevels, so the offsets, the total size and the buffer length agree.
 * GetLevelPixels and GetPixelAddress then bound every access by the next level's offset and the
 * buffer size. Loading reads the scene record and rejects any table, byte count or layout keys
 * that do not follow from the rest; only after that does it commit the fields, and saving writes
 * the same record back in the same order.
 */
#include "engine/geometry/image/SgPixelData.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>
#include <string>

#include "engine/core/object/SgStream.h"

namespace {

// Files older than this store some 24- and 32-bit layouts with red in the high byte for pixels
// whose bytes are in fact red, green, blue (and alpha) in memory order.
constexpr std::uint32_t kLayoutFixVersion = 0x03030009;  // 3.3.0.9

// Layouts are compared by their keys, so any stored layout whose kind, bits and channel widths and
// shifts match one of these is remapped below.
constexpr SgPixelLayout kOldRGB24 = SgPixelLayout::FromMasks(0x00FF0000, 0x0000FF00, 0x000000FF, 0, 24);
constexpr SgPixelLayout kOldRGBA32 = SgPixelLayout::FromMasks(0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF, 32);

// True only for exactly one set bit, so 0 is not a power of two.
bool IsPowerOfTwo(std::uint32_t value) { return std::has_single_bit(value); }

// Bytes per pixel that an uncompressed layout gives, or 0 when its bits are not a whole 8, 16, 24
// or 32.
std::uint32_t UncompressedBytesPerPixel(const SgPixelLayout& layout) {
    // Example: a 16-bit layout gives 2; a 12-bit or 0-bit layout gives 0, which callers treat as
    // an unusable uncompressed layout.
    switch (layout.GetBitsPerPixel()) {
        case 8:
        case 16:
        case 24:
        case 32:
            return layout.GetBitsPerPixel() / 8;
        default:
            return 0;
    }
}

}  // namespace

SgPixelData::SgPixelData() = default;

// The SgObject part is default-constructed rather than copied, and revision_ starts again at 1.
// The copy gets its own palette, so changes to one palette do not reach the other.
SgPixelData::SgPixelData(const SgPixelData& other)
    : SgObject(),
      layout_(other.layout_),
      pixels_(other.pixels_),
      levels_(other.levels_),
      totalSize_(other.totalSize_),
      bytesPerPixel_(other.bytesPerPixel_) {
    if (other.palette_) {
        palette_ = new SgPalette(*other.palette_);
    }
}

SgPixelData::~SgPixelData() = default;

SgPointer<SgPixelData> SgPixelData::Create(std::uint32_t width, std::uint32_t height, const SgPixelLayout& layout,
                                           std::uint32_t levelCount) {
    std::vector<Level> levels;
    std::uint32_t total = 0;
    if (!ComputeLevels(width, height, layout, levelCount, levels, total)) {
        return nullptr;
    }
    SgPointer<SgPixelData> data = new SgPixelData;
    data->layout_ = layout;
    data->levels_ = std::move(levels);
    data->totalSize_ = total;
    // GetBytesPerPixel is bits / 8; for the compressed kinds made by SetStandard that is 0, which
    // is what the loader requires of them.
    data->bytesPerPixel_ = layout.GetBytesPerPixel();
    // On allocation failure the half-built object is dropped with its pointer and null is
    // returned.
    if (!data->AllocatePixels(total)) {
        return nullptr;
    }
    return data;
}

// --- Level table ---------------------------------------------------------------------------------

std::uint32_t SgPixelData::FullChainLength(std::uint32_t width, std::uint32_t height) {
    // Example: 256 x 64 gives bit_width(256) = 9 levels, from 256 x 64 down to 1 x 1; 300 x 200
    // gives 1, because a chain is only made for power-of-two sides.
    if (width == 0 || height == 0) {
        return 0;
    }
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height)) {
        return 1;
    }
    return static_cast<std::uint32_t>(std::bit_width(std::max(width, height)));
}

std::uint64_t SgPixelData::LevelByteSize(std::uint32_t width, std::uint32_t height, const SgPixelLayout& layout) {
    if (layout.IsCompressed()) {
        // Blocks are counted per started 4 x 4 tile: a 5 x 3 level is 2 x 1 blocks, which is 16
        // bytes in DXT1 and 32 bytes in DXT3 or DXT5.
        const std::uint64_t blocks = (std::uint64_t{width} + 3) / 4 * ((std::uint64_t{height} + 3) / 4);
        return blocks * (layout.GetKind() == SgPixelLayout::kDXT1 ? 8 : 16);
    }
    // The product is taken in 64 bits; at 8192 x 8192 x 4 the level alone is 256 MiB.
    return std::uint64_t{width} * height * UncompressedBytesPerPixel(layout);
}

bool SgPixelData::ComputeLevels(std::uint32_t width, std::uint32_t height, const SgPixelLayout& layout,
                                std::uint32_t levelCount, std::vector<Level>& levels, std::uint32_t& totalSize) {
    if (!layout.IsCompressed() && UncompressedBytesPerPixel(layout) == 0) {
        return false;
    }
    if (width > kMaxSide || height > kMaxSide) {
        return false;
    }
    // Because kFullChain is 0, an explicit count of 0 is read as the full chain; an empty table
    // results only when a side is 0.
    const std::uint32_t count = levelCount == kFullChain ? FullChainLength(width, height) : levelCount;
    if (count > 0 && (width == 0 || height == 0)) {
        return false;
    }
    // Beyond this many levels both sides would stay at 1 pixel.
    if (count > static_cast<std::uint32_t>(std::bit_width(std::max(width, height)))) {
        return false;
    }
    std::vector<Level> table(count);
    // Offsets add up in 64 bits. The largest table accepted, 14 levels from 8192 x 8192 at 4
    // bytes, sums to well under 2^32, so the narrowing casts below keep every value.
    std::uint64_t offset = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        // Each side halves per level but stops at 1: 8 x 2 with 4 levels gives 8 x 2, 4 x 1, 2 x
        // 1, 1 x 1.
        table[i].width = std::max(width >> i, 1u);
        table[i].height = std::max(height >> i, 1u);
        table[i].offset = static_cast<std::uint32_t>(offset);
        offset += LevelByteSize(table[i].width, table[i].height, layout);
    }
    // The outputs are written only after the whole table is built, so a false return leaves the
    // caller's vector and total untouched.
    levels = std::move(table);
    totalSize = static_cast<std::uint32_t>(offset);
    return true;
}

std::uint32_t SgPixelData::GetLevelOffset(std::uint32_t level) const {
    if (level < levels_.size()) {
        return levels_[level].offset;
    }
    // The one-past-the-end index returns the total, so the last level's size and span can be taken
    // as next offset minus this offset; with 3 levels, index 3 gives totalSize_.
    return level == levels_.size() ? totalSize_ : 0;
}

// --- Pixels --------------------------------------------------------------------------------------

std::span<std::uint8_t> SgPixelData::GetLevelPixels(std::uint32_t level) {
    if (level >= levels_.size()) {
        return {};
    }
    const std::uint32_t begin = GetLevelOffset(level);
    const std::uint32_t end = GetLevelOffset(level + 1);
    // A buffer shorter than the table says, such as after FreePixels, yields an empty span instead
    // of bytes past the end.
    if (end > pixels_.size() || begin > end) {
        return {};
    }
    return std::span<std::uint8_t>(pixels_).subspan(begin, end - begin);
}

std::span<const std::uint8_t> SgPixelData::GetLevelPixels(std::uint32_t level) const {
    return const_cast<SgPixelData*>(this)->GetLevelPixels(level);
}

std::uint8_t* SgPixelData::GetPixelAddress(std::uint32_t x, std::uint32_t y, std::uint32_t level) {
    if (layout_.IsCompressed() || level >= levels_.size() || x >= levels_[level].width || y >= levels_[level].height) {
        return nullptr;
    }
    const std::span<std::uint8_t> bytes = GetLevelPixels(level);
    // The row-major index is taken in 64 bits and multiplied by bytesPerPixel_. For example, (3,
    // 2) in a 10-pixel-wide 32-bit level is (2 * 10 + 3) * 4 = 92. The final test needs the whole
    // pixel to lie inside the level's span, so an empty span gives null.
    const std::uint64_t at = (std::uint64_t{y} * levels_[level].width + x) * bytesPerPixel_;
    return at + bytesPerPixel_ <= bytes.size() ? bytes.data() + at : nullptr;
}

bool SgPixelData::AllocatePixels(std::uint32_t byteCount) {
    try {
        // The new buffer is built before it replaces pixels_, so a failed allocation leaves the
        // old bytes in place.
        std::vector<std::uint8_t> buffer(byteCount);
        pixels_ = std::move(buffer);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Swapping with an empty vector releases the capacity, which clear() would keep. The level table
// and total stay, so later level spans come back empty.
void SgPixelData::FreePixels() { std::vector<std::uint8_t>().swap(pixels_); }

// --- Scene files ---------------------------------------------------------------------------------

void SgPixelData::LoadFromStream(SgStream& stream) {
    SgObject::LoadFromStream(stream);
    SgPixelLayout layout;
    std::uint32_t levelCount = 0;
    std::uint32_t bytesPerPixel = 0;
    // The fields are read in record order into locals, so a failed read returns with the layout,
    // table and sizes unchanged.
    if (!layout.LoadFromStream(stream) || !stream.ReadLinkId() || !stream.ReadUInt32(levelCount) ||
        !stream.ReadUInt32(bytesPerPixel) || !stream.CheckCount(levelCount, 3 * sizeof(std::uint32_t))) {
        return;
    }
    // bit_width(kMaxSide) is 14, the most levels ComputeLevels can accept, so a larger count is
    // refused before the table is allocated.
    if (levelCount > static_cast<std::uint32_t>(std::bit_width(kMaxSide))) {
        stream.Fail("pixel data has more levels than any image may have");
        return;
    }
    std::vector<Level> stored(levelCount);
    for (Level& level : stored) {
        if (!stream.ReadUInt32(level.width) || !stream.ReadUInt32(level.height) || !stream.ReadUInt32(level.offset)) {
            return;
        }
    }
    std::uint32_t storedTotal = 0;
    if (!stream.ReadUInt32(storedTotal)) {
        return;
    }

    // The table and the byte count must be those the layout and level-0 size give, so that no
    // level, pixel address or conversion can reach outside the bytes read.
    if (layout.GetKind() >= SgPixelLayout::kKindCount || !layout.HasConsistentKeys()) {
        stream.Fail("pixel data has a layout whose keys do not match its kind, masks and bits");
        return;
    }
    const std::uint32_t expectedBytesPerPixel = layout.IsCompressed() ? 0 : UncompressedBytesPerPixel(layout);
    // Compressed layouts must store 0; uncompressed ones must have 8, 16, 24 or 32 bits and store
    // bits / 8, for example 3 for a 24-bit layout.
    if (bytesPerPixel != expectedBytesPerPixel || (!layout.IsCompressed() && expectedBytesPerPixel == 0)) {
        stream.Fail("pixel data has bytes per pixel that do not match its layout");
        return;
    }
    std::vector<Level> table;
    std::uint32_t total = 0;
    // The table is recomputed from the stored level-0 size and compared entry by entry. A stored
    // offset, size or total that differs fails the load, and so does a level-0 side above
    // kMaxSide.
    if (levelCount > 0 && (!ComputeLevels(stored[0].width, stored[0].height, layout, levelCount, table, total) ||
                           table != stored || total != storedTotal)) {
        stream.Fail("pixel data has a level table that does not follow from its size and layout");
        return;
    }
    if (levelCount == 0 && storedTotal != 0) {
        stream.Fail("pixel data without levels has pixel bytes");
        return;
    }
    // Exactly storedTotal bytes are read, a count the checks above tie to the table.
    if (!stream.ReadBlock(storedTotal, pixels_)) {
        return;
    }

    // The remap comes after validation, so the stored keys are checked as written; only the layout
    // changes, and the pixel bytes stay as read.
    if (stream.GetVersion() < kLayoutFixVersion) {
        if (layout == kOldRGB24) {
            layout = SgPixelLayout::RGB24;
        } else if (layout == kOldRGBA32) {
            layout = SgPixelLayout::RGBA32;
        }
    }
    // The layout, table and sizes change only here, after every check has passed.
    layout_ = layout;
    levels_ = std::move(stored);
    totalSize_ = storedTotal;
    bytesPerPixel_ = bytesPerPixel;
    revision_ = 1;
}

void SgPixelData::LinkFromStream(SgStream& stream) {
    SgObject::LinkFromStream(stream);
    // Takes the link whose id LoadFromStream read, second in the record, through ReadLinkId.
    palette_ = stream.ResolveNextLink<SgPalette>();
}

bool SgPixelData::RegisterForSave(SgStream& stream) {
    if (!SgObject::RegisterForSave(stream)) {
        return false;
    }
    // The palette is registered only after the base registration has returned true; its own result
    // is not used.
    if (palette_) {
        palette_->RegisterForSave(stream);
    }
    return true;
}

void SgPixelData::SaveToStream(SgStream& stream) {
    SgObject::SaveToStream(stream);
    layout_.SaveToStream(stream);
    // The field order must mirror LoadFromStream exactly; a change to one needs the same change in
    // the other.
    stream.WriteLinkId(palette_.Get());
    stream.WriteUInt32(GetLevelCount());
    stream.WriteUInt32(bytesPerPixel_);
    for (const Level& level : levels_) {
        stream.WriteUInt32(level.width);
        stream.WriteUInt32(level.height);
        stream.WriteUInt32(level.offset);
    }
    stream.WriteUInt32(totalSize_);
    // The record holds exactly the stated total, whatever the buffer was last allocated as.
    const std::size_t present = std::min<std::size_t>(pixels_.size(), totalSize_);
    stream.WriteBytes(pixels_.data(), present);
    // The zero padding covers a buffer that was freed or is shorter than totalSize_, so the
    // loader's block read of the stated total still finds every byte.
    for (std::size_t i = present; i < totalSize_; ++i) {
        stream.WriteUInt8(0);
    }
}

bool SgPixelData::IsEqualTo(const SgObject* other) const {
    if (!SgObject::IsEqualTo(other)) {
        return false;
    }
    const auto* data = static_cast<const SgPixelData*>(other);
    // Layouts compare by their key words only.
    if (!(layout_ == data->layout_)) {
        return false;
    }
    // Palettes are compared by content, not by pointer, so two separate but equal palettes match.
    if ((palette_ == nullptr) != (data->palette_ == nullptr) ||
        (palette_ != nullptr && !palette_->IsEqualTo(data->palette_.Get()))) {
        return false;
    }
    // The vector comparison includes length, so a freed buffer differs from a filled one with the
    // same table.
    return levels_ == data->levels_ && bytesPerPixel_ == data->bytesPerPixel_ && totalSize_ == data->totalSize_ &&
           pixels_ == data->pixels_;
}

void SgPixelData::AddViewerStrings(SgViewerStrings& lines) const {
    SgObject::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
