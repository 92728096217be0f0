#pragma once
// An image in memory: pixel bytes of all mipmap levels back to back, with the size and offset of
// each level. Readers, converters and textures build on it.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/SgObject.h"

class SgPixelData : public SgObject {
    SG_DECLARE_CLASS(SgPixelData, SgObject)

public:
    // One mipmap level: its size in pixels and the byte offset of its first pixel.
    struct Level {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t offset = 0;
    };

    // No levels, no pixels, revision 1.
    SgPixelData() = default;

    std::uint32_t GetLevelCount() const { return static_cast<std::uint32_t>(levels_.size()); }
    // Width and height of a level; 0 for a level that does not exist.
    std::uint32_t GetWidth(std::uint32_t level = 0) const { return level < levels_.size() ? levels_[level].width : 0; }
    std::uint32_t GetHeight(std::uint32_t level = 0) const { return level < levels_.size() ? levels_[level].height : 0; }
    std::span<const Level> GetLevels() const { return levels_; }
    // Bytes per pixel; 0 for block-compressed layouts.
    std::uint32_t GetBytesPerPixel() const { return bytesPerPixel_; }
    // All levels' pixel bytes.
    std::span<std::uint8_t> GetPixels() { return pixels_; }
    std::span<const std::uint8_t> GetPixels() const { return pixels_; }
    // Grows when the pixels change, so that renderers know to upload them again.
    std::uint32_t GetRevision() const { return revision_; }
    void MarkChanged() { ++revision_; }

    // The SgObject lines and "--- SgPixelData ---".
    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    // For the classes that build pixel data: the level table and the pixel bytes.
    std::vector<Level> levels_;
    std::vector<std::uint8_t> pixels_;
    std::uint32_t bytesPerPixel_ = 0;
    std::uint32_t revision_ = 1;
};
