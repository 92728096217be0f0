/*
 * Walks a JPEG's markers to its frame header before decoding. Only three-component pictures with
 * both sides from 1 to kMaxSide are decoded, and a decode with any warning is refused. On refusal
 * error_ is set and no pixels are kept; on success the pixels and the reader's size are kept.
 */
#include "game/screens/hud/WebCamPicture.h"

#include "engine/geometry/image/SgJPEGReader.h"

namespace {

// The caller makes sure that at + 1 is inside the bytes.
std::uint32_t BigEndian16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return (static_cast<std::uint32_t>(bytes[at]) << 8) | bytes[at + 1];
}

bool IsFrameMarker(std::uint8_t marker) {
    // C0 to CF are frame headers except C4 (tables), C8 (reserved) and CC (arithmetic settings).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// These markers carry no length field, so the walk steps over them alone.
bool HasNoLength(std::uint8_t marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8); }

}  // namespace

std::optional<WebCamPicture::FrameHeader> WebCamPicture::ReadFrameHeader(std::span<const std::uint8_t> bytes) {
    // The bytes must open with the FF D8 marker.
    if (bytes.size() < 2 || bytes[0] != 0xFF || bytes[1] != 0xD8) {
        return std::nullopt;
    }
    std::size_t at = 2;
    while (at < bytes.size()) {
        if (bytes[at] != 0xFF) {
            return std::nullopt;
        }
        // A run of FF bytes before a marker is skipped as padding.
        while (at < bytes.size() && bytes[at] == 0xFF) {
            ++at;
        }
        if (at >= bytes.size()) {
            return std::nullopt;
        }
        const std::uint8_t marker = bytes[at++];
        if (HasNoLength(marker)) {
            continue;
        }
        // An end marker or a scan before any frame header ends the search without a header, as
        // does too little room for the two length bytes.
        if (marker == 0xD9 || marker == 0xDA || at + 2 > bytes.size()) {
            return std::nullopt;
        }
        const std::uint32_t length = BigEndian16(bytes, at);
        // The length counts its own two bytes, so the segment ends at at + length. Example: length
        // 17 read at offset 4 ends at 21.
        if (length < 2 || at + length > bytes.size()) {
            return std::nullopt;
        }
        if (IsFrameMarker(marker)) {
            if (length < 8) {
                return std::nullopt;
            }
            FrameHeader header;
            // After the length come one precision byte, then height and width of two bytes each,
            // then the component count; so a usable segment has at least 8 bytes.
            header.height = BigEndian16(bytes, at + 3);
            header.width = BigEndian16(bytes, at + 5);
            header.components = bytes[at + 7];
            return header;
        }
        at += length;
    }
    return std::nullopt;
}

WebCamPicture::WebCamPicture(std::span<const std::uint8_t> jpeg) {
    const std::optional<FrameHeader> header = ReadFrameHeader(jpeg);
    if (!header) {
        error_ = "no picture header";
        return;
    }
    if (header->components != 3) {
        error_ = "not a three-component picture";
        return;
    }
    if (header->width == 0 || header->height == 0 || header->width > kMaxSide || header->height > kMaxSide) {
        error_ = "picture size out of range";
        return;
    }
    SgJPEGReader reader;
    SgPointer<SgPixelData> pixels = reader.ReadFromMemory(jpeg);
    if (pixels == nullptr) {
        error_ = reader.GetFailureReason();
        return;
    }
    // Any warning at all refuses the picture, even though pixels were returned.
    if (reader.GetWarningCount() > 0) {
        // Cut short or damaged: not shown rather than shown half grey.
        error_ = "picture data incomplete";
        return;
    }
    pixels_ = pixels;
    // The size is taken from the reader, not from the parsed header.
    width_ = reader.GetImageWidth();
    height_ = reader.GetImageHeight();
}
