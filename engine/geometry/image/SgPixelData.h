#pragma once
// An image in memory: the pixel bytes of all mipmap levels back to back in one layout, the size and
// byte offset of each level, and an optional palette. Readers, converters and textures build on it.
//
// Level i of an image of w x h pixels is max(w >> i, 1) x max(h >> i, 1) pixels; its size is
// width x height x bytes per pixel, or for the block-compressed kinds one 8-byte (DXT1) or 16-byte
// (DXT3, DXT5) block per started 4 x 4 pixels. The level table always follows from the level-0
// size, the layout and the level count; it is never taken from a file on trust.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/object/SgObject.h"
#include "engine/core/object/SgPointer.h"
#include "engine/geometry/image/SgPalette.h"
#include "engine/geometry/image/SgPixelLayout.h"

class SgPixelData : public SgObject {
    SG_DECLARE_CLASS(SgPixelData, SgObject)

public:
    // One mipmap level: its size in pixels and the byte offset of its first byte.
    struct Level {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t offset = 0;
        bool operator==(const Level&) const = default;
    };

    // Largest width or height of any pixel data; larger images are refused wherever they come
    // from, which also bounds what one image may allocate (256 MiB at 32 bits per pixel).
    static constexpr std::uint32_t kMaxSide = 8192;
    // Level count meaning "the full mipmap chain".
    static constexpr std::uint32_t kFullChain = 0;

    // For streaming: layout PAL8, no palette, no levels, no pixels, revision 1.
    SgPixelData();
    // Deep copy of the layout, the level table and the pixel bytes; a palette is copied into a new
    // SgPalette.
    SgPixelData(const SgPixelData& other);
    SgPixelData& operator=(const SgPixelData&) = delete;
    // Releases the palette and frees the pixels.
    ~SgPixelData() override;

    // New pixel data of `width` x `height` pixels in `layout` with `levelCount` levels (kFullChain:
    // the full chain), pixel bytes zero, revision 1. Null when the level table cannot be made (see
    // ComputeLevels) or the memory cannot be had. A zero side with kFullChain gives pixel data
    // without levels.
    static SgPointer<SgPixelData> Create(std::uint32_t width, std::uint32_t height, const SgPixelLayout& layout,
                                         std::uint32_t levelCount = kFullChain);

    // --- Level table ---------------------------------------------------------------------------
    // Length of the full mipmap chain: 0 when a side is 0, 1 when a side is not a power of two,
    // else log2(max(width, height)) + 1.
    static std::uint32_t FullChainLength(std::uint32_t width, std::uint32_t height);
    // Byte size of one level of `width` x `height` pixels in `layout`.
    static std::uint64_t LevelByteSize(std::uint32_t width, std::uint32_t height, const SgPixelLayout& layout);
    // Fills `levels` with the table of an image of `width` x `height` pixels and `levelCount`
    // levels (kFullChain: the full chain) and `totalSize` with the byte size of all levels. False
    // (nothing filled) for a side above kMaxSide, a zero side with a level count above 0, more
    // levels than it takes both sides to reach 1 pixel, or a layout that is neither compressed nor
    // 8, 16, 24 or 32 bits per pixel.
    static bool ComputeLevels(std::uint32_t width, std::uint32_t height, const SgPixelLayout& layout,
                              std::uint32_t levelCount, std::vector<Level>& levels, std::uint32_t& totalSize);

    const SgPixelLayout& GetLayout() const { return layout_; }
    std::uint32_t GetLevelCount() const { return static_cast<std::uint32_t>(levels_.size()); }
    std::span<const Level> GetLevels() const { return levels_; }
    // Width and height of a level; 0 for a level that does not exist.
    std::uint32_t GetWidth(std::uint32_t level = 0) const { return level < levels_.size() ? levels_[level].width : 0; }
    std::uint32_t GetHeight(std::uint32_t level = 0) const {
        return level < levels_.size() ? levels_[level].height : 0;
    }
    // Byte offset of a level; for the index equal to the level count, the total size; 0 beyond.
    std::uint32_t GetLevelOffset(std::uint32_t level) const;
    // Byte size of a level; 0 for a level that does not exist.
    std::uint32_t GetLevelSize(std::uint32_t level) const {
        return level < levels_.size() ? GetLevelOffset(level + 1) - GetLevelOffset(level) : 0;
    }
    // Byte size of all levels (the last offset).
    std::uint32_t GetTotalSize() const { return totalSize_; }
    // Bytes per pixel; 0 for block-compressed layouts.
    std::uint32_t GetBytesPerPixel() const { return bytesPerPixel_; }
    // True when level 0 is `width` x `height` pixels in `layout` (what a reader checks before it
    // refills pixel data it was handed).
    bool HasShape(std::uint32_t width, std::uint32_t height, const SgPixelLayout& layout) const {
        return !levels_.empty() && levels_[0].width == width && levels_[0].height == height && layout_ == layout;
    }

    // --- Pixels --------------------------------------------------------------------------------
    // All levels' pixel bytes.
    std::span<std::uint8_t> GetPixels() { return pixels_; }
    std::span<const std::uint8_t> GetPixels() const { return pixels_; }
    // The bytes of one level; empty for a level that does not exist.
    std::span<std::uint8_t> GetLevelPixels(std::uint32_t level);
    std::span<const std::uint8_t> GetLevelPixels(std::uint32_t level) const;
    // Address of pixel (x, y) of a level; null for the compressed kinds and for a pixel or level
    // outside the image.
    std::uint8_t* GetPixelAddress(std::uint32_t x, std::uint32_t y, std::uint32_t level = 0);
    // Replaces the pixel buffer by `byteCount` zero bytes; false (buffer unchanged) when the memory
    // cannot be had.
    bool AllocatePixels(std::uint32_t byteCount);
    // Frees the pixel buffer.
    void FreePixels();

    // The palette of palettised layouts, or null. The new palette gains its reference before the
    // old one is released.
    SgPalette* GetPalette() const { return palette_.Get(); }
    void SetPalette(SgPalette* palette) { palette_ = palette; }

    // Grows when the pixels change, so that renderers know to upload them again; 1 after
    // construction and loading.
    std::uint32_t GetRevision() const { return revision_; }
    void MarkChanged() { ++revision_; }

    // --- Scene files ---------------------------------------------------------------------------
    // Record after the SgObject part: the layout's eight words, the palette link id, level count,
    // bytes per pixel, width, height and offset of each level, the total size and the pixel
    // bytes. The stored table must be the one that the level-0 size, the layout and the level
    // count give, the layout's keys must match its fields, and every pixel byte must be there;
    // otherwise the load fails. Files older than 3.3.0.9 that name red in the high byte of a 24-
    // or 32-bit layout are read as RGB24 or RGBA32, pixel bytes unchanged.
    void LoadFromStream(SgStream& stream) override;
    // Resolves the palette link (an SgPalette).
    void LinkFromStream(SgStream& stream) override;
    // Registers the pixel data and, when new, its palette.
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgObject test, equal layouts, both palettes null or equal, equal level tables, sizes and
    // pixel bytes.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgObject lines and "--- SgPixelData ---".
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    SgPixelLayout layout_ = SgPixelLayout::PAL8;
    SgPointer<SgPalette> palette_;
    std::vector<std::uint8_t> pixels_;
    std::vector<Level> levels_;
    std::uint32_t totalSize_ = 0;
    std::uint32_t bytesPerPixel_ = 0;
    std::uint32_t revision_ = 1;
};
