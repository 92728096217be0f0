#pragma once
// Reader of three-component JPEG images through libjpeg, from an open image file or from memory
// (web-camera frames and promotion pictures fetched over the network). The picture is delivered as
// one level of RGB24 whose sides are rounded up to powers of two, the picture in the top-left
// corner; the columns and rows beyond it are zero.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/geometry/image/SgImageReader.h"

class SgJPEGReader : public SgImageReader {
public:
    // Largest padded side; larger pictures are refused before any pixel is decoded.
    static constexpr std::uint32_t kMaxPaddedSide = 4096;
    // Most scans a picture may have; more make decoding slow without making a better picture.
    static constexpr int kMaxScans = 100;
    // The reason given for every refusal; the library's own words go to the trace log.
    static constexpr const char* kReadError = "read error";

    SgJPEGReader();
    ~SgJPEGReader() override;
    SgJPEGReader(const SgJPEGReader&) = delete;
    SgJPEGReader& operator=(const SgJPEGReader&) = delete;

    // ".jpg" and ".jpeg", any case.
    bool CanRead(std::string_view extension) const override;

    // The picture, or null with "read error" (the library's message traced): no readable header,
    // other than 3 components, a padded side above kMaxPaddedSide, more than kMaxScans scans, or
    // any error the library raises. Data that end early decode as far as they go, with a warning.
    // `reuse` is refilled when it is RGB24 of the padded size; when decoding fails after it was
    // started, its pixels may have changed.
    SgPointer<SgPixelData> ReadFile(SgByteStream& input, SgPixelData* reuse) override;

    // The same from `bytes`, always into new pixel data. Empty bytes are refused.
    SgPointer<SgPixelData> ReadFromMemory(std::span<const std::uint8_t> bytes);

    // Size of the picture last read (its header at least), before padding: where the picture ends
    // inside the padded pixel data.
    std::uint16_t GetImageWidth() const { return imageWidth_; }
    std::uint16_t GetImageHeight() const { return imageHeight_; }
    std::uint16_t GetPaddedWidth() const { return paddedWidth_; }
    std::uint16_t GetPaddedHeight() const { return paddedHeight_; }

    // Warnings the library gave during the last read: data cut short or corrupt data it decoded
    // past. Each was traced.
    std::uint32_t GetWarningCount() const;

    // The next power of two at or above `value`; 0 stays 0.
    static std::uint32_t NextPowerOfTwo(std::uint32_t value);

protected:
    // The padded width and height and RGB24; never mipmapped. Nothing as ReadFile would refuse
    // the header.
    std::optional<ImageHeader> ReadImageHeader(SgByteStream& input) override;

private:
    struct Decoder;
    enum class Work { kHeader, kPicture };

    // Runs the library over the source set on the decoder: the header, and for kPicture the whole
    // picture into new pixel data or `reuse`. Every failure, the library's included, ends here.
    SgPointer<SgPixelData> Run(Work work, SgPixelData* reuse);
    // The steps between the jump point and its end; they hold nothing that needs destroying, so a
    // jump out of the library may pass over them. False for a refusal of the reader's own.
    bool ReadHeaderSteps();
    void DecodeSteps(SgPixelData* reuse);

    std::unique_ptr<Decoder> decoder_;
    // The pixel data being filled, kept here rather than on the stack so that a jump leaves it in
    // a known state.
    SgPointer<SgPixelData> decoding_;
    std::uint16_t imageWidth_ = 0;
    std::uint16_t imageHeight_ = 0;
    std::uint16_t paddedWidth_ = 0;
    std::uint16_t paddedHeight_ = 0;
    std::uint32_t components_ = 0;
};
