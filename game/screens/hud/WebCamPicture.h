#pragma once
// WebCamPicture: a fetched camera picture decoded from memory. The JPEG's frame header is checked
// before the decoder runs: three components and sides of 1 to 2048 pixels, so a picture that
// declares a huge size is refused before anything is allocated for it. Errors are returned.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/core/object/SgPointer.h"
#include "engine/geometry/image/SgPixelData.h"

class WebCamPicture {
public:
    static constexpr std::uint32_t kMaxSide = 2048;
    // The panel's size for a picture without pixels.
    static constexpr std::uint32_t kEmptyWidth = 160;
    static constexpr std::uint32_t kEmptyHeight = 120;

    struct FrameHeader {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::uint32_t components = 0;
    };
    // The first frame header of a JPEG stream (the markers before it skipped by their lengths);
    // none when the stream does not start as a JPEG, ends before one, or reaches its scan first.
    static std::optional<FrameHeader> ReadFrameHeader(std::span<const std::uint8_t> bytes);

    // Decodes the picture; on failure no pixels and the reason in GetError.
    explicit WebCamPicture(std::span<const std::uint8_t> jpeg);

    bool HasPixels() const { return pixels_ != nullptr; }
    const SgPointer<SgPixelData>& GetPixels() const { return pixels_; }
    // The picture's size, or 160 x 120 without pixels.
    std::uint32_t GetWidth() const { return HasPixels() ? width_ : kEmptyWidth; }
    std::uint32_t GetHeight() const { return HasPixels() ? height_ : kEmptyHeight; }
    const std::string& GetError() const { return error_; }

private:
    SgPointer<SgPixelData> pixels_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    std::string error_;
};
