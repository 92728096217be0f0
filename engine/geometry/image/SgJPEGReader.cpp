/*
 * Decodes a JPEG into padded RGB24 through libjpeg, with every library error ending in a longjmp
 * back to Run. Run installs the error and source managers, sets the jump point, creates the
 * decompressor and calls ReadHeaderSteps and, for a picture, DecodeSteps. Those steps leave their
 * results in members, so a jump loses nothing. ReadFile, ReadFromMemory and ReadImageHeader only
 * pick the source and the work. The decompressor is destroyed on each path out of Run, and the
 * destructor covers one still created.
 */
#include "engine/geometry/image/SgJPEGReader.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "engine/geometry/image/SgJPEGErrorManager.h"
#include "engine/geometry/image/SgJPEGSourceManager.h"
#include "engine/geometry/image/SgReaderSupport.h"

// The library's objects for one reader, reused call after call; the decompressor itself is made
// and destroyed within each call.
struct SgJPEGReader::Decoder {
    jpeg_decompress_struct info{};
    SgJPEGErrorManager errors;
    SgJPEGSourceManager source;
    jpeg_progress_mgr progress{};
    // True only while `info` holds a created decompressor, because it may be destroyed only then.
    bool created = false;
    // A refusal of the reader's own, for the trace.
    char detail[96] = {};
};

namespace {

// Called by the library while it takes in the scans of a multi-scan picture.
void LimitScans(j_common_ptr common) {
    // The callback is installed only on a decompressor, so the common pointer is one.
    const auto* info = reinterpret_cast<j_decompress_ptr>(common);
    // With kMaxScans at 100, the 101st scan fails.
    if (info->input_scan_number > SgJPEGReader::kMaxScans) {
        SgJPEGErrorManager::Fail(common, "the picture has too many scans");
    }
}

// Rows handed to the library per call.
constexpr JDIMENSION kRowsPerCall = 16;

}  // namespace

SgJPEGReader::SgJPEGReader() : SgImageReader("SgJPEGReader"), decoder_(std::make_unique<Decoder>()) {}

SgJPEGReader::~SgJPEGReader() {
    if (decoder_->created) {
        jpeg_destroy_decompress(&decoder_->info);
    }
}

bool SgJPEGReader::CanRead(std::string_view extension) const {
    return ExtensionIs(extension, ".jpg") || ExtensionIs(extension, ".jpeg");
}

// std::bit_ceil(0) is 1, so 0 is kept apart. For example, 300 gives 512 and 512 stays 512.
std::uint32_t SgJPEGReader::NextPowerOfTwo(std::uint32_t value) { return value == 0 ? 0 : std::bit_ceil(value); }

std::uint32_t SgJPEGReader::GetWarningCount() const {
    return static_cast<std::uint32_t>(decoder_->errors.GetWarningCount());
}

bool SgJPEGReader::ReadHeaderSteps() {
    Decoder& d = *decoder_;
    // TRUE makes a stream holding only tables an error, and like any library error it jumps to
    // Run.
    jpeg_read_header(&d.info, TRUE);
    // For example, 640 x 480 pads to 1024 x 512, and 5000 wide pads to 8192, which is refused.
    const std::uint32_t paddedWidth = NextPowerOfTwo(d.info.image_width);
    const std::uint32_t paddedHeight = NextPowerOfTwo(d.info.image_height);
    // The plain sides and the component count are kept even on refusal, so the getters show what
    // was refused.
    imageWidth_ = static_cast<std::uint16_t>(d.info.image_width);
    imageHeight_ = static_cast<std::uint16_t>(d.info.image_height);
    components_ = static_cast<std::uint32_t>(d.info.num_components);
    // Checked before the sides are kept in 16 bits, where 65536 would become 0.
    if (paddedWidth > kMaxPaddedSide || paddedHeight > kMaxPaddedSide) {
        std::snprintf(d.detail, sizeof(d.detail), "a %ux%u picture is larger than allowed", d.info.image_width,
                      d.info.image_height);
        paddedWidth_ = paddedHeight_ = 0;
        return false;
    }
    paddedWidth_ = static_cast<std::uint16_t>(paddedWidth);
    paddedHeight_ = static_cast<std::uint16_t>(paddedHeight);
    if (components_ != 3) {
        std::snprintf(d.detail, sizeof(d.detail), "the picture has %u components, not 3", components_);
        return false;
    }
    return true;
}

void SgJPEGReader::DecodeSteps(SgPixelData* reuse) {
    Decoder& d = *decoder_;
    j_common_ptr common = reinterpret_cast<j_common_ptr>(&d.info);
    // The rows below hold padded width x 3 bytes each, so any other component count or size from
    // the decoder could write past them.
    jpeg_start_decompress(&d.info);
    if (d.info.output_components != 3 || d.info.output_width != imageWidth_ || d.info.output_height != imageHeight_) {
        SgJPEGErrorManager::Fail(common, "the decoder does not deliver the picture's own size and colours");
    }
    // `decoding_` holds the target in a member, so Run can still release it when a later library
    // call jumps.
    decoding_ = SgReaderSupport::TargetFor(reuse, paddedWidth_, paddedHeight_, SgPixelLayout::RGB24, 0);
    if (decoding_ == nullptr) {
        SgJPEGErrorManager::Fail(common, "no memory for the pixels");
    }
    // The library writes straight into the rows of the pixel data.
    std::uint8_t* const pixels = decoding_->GetLevelPixels(0).data();
    const std::size_t stride = std::size_t{paddedWidth_} * 3;
    JSAMPROW rows[kRowsPerCall];
    while (d.info.output_scanline < d.info.output_height) {
        // For example, 100 output rows take six calls of 16 rows and one of 4.
        const JDIMENSION count = std::min(kRowsPerCall, d.info.output_height - d.info.output_scanline);
        for (JDIMENSION i = 0; i < count; ++i) {
            // Row r starts at r x padded width x 3 bytes, so the padding columns at each row's end
            // are never written.
            rows[i] = pixels + (d.info.output_scanline + i) * stride;
        }
        // A call that delivers no row stops the loop instead of spinning on it.
        if (jpeg_read_scanlines(&d.info, rows, count) == 0) {
            break;
        }
    }
    // jpeg_finish_decompress raises an error when rows remain undelivered, so an incomplete
    // picture is aborted instead.
    if (d.info.output_scanline < d.info.output_height) {
        jpeg_abort_decompress(&d.info);
    } else {
        jpeg_finish_decompress(&d.info);
    }
}

SgPointer<SgPixelData> SgJPEGReader::Run(Work work, SgPixelData* reuse) {
    // Each call starts with no reason and no target left from an earlier one.
    ClearFailure();
    decoding_ = nullptr;
    Decoder& d = *decoder_;
    // Install runs on every call, resetting the message and the warning count that GetWarningCount
    // reports for this read.
    d.info.err = d.errors.Install();
    d.detail[0] = '\0';
    // Only objects of this reader change between here and a jump; the stack frames in between hold
    // nothing that needs destroying.
    if (setjmp(d.errors.GetJump()) != 0) {
        // `created` tells whether the jump came before or after the decompressor existed.
        if (d.created) {
            jpeg_destroy_decompress(&d.info);
            d.created = false;
        }
        decoding_ = nullptr;
        // The library's message, or the reader's own text from Fail, becomes the traced detail.
        return Refuse(kReadError, d.errors.GetMessage());
    }
    // Creation clears the struct but keeps `err`, so errors during creation already jump here; the
    // source and the progress monitor must be attached after it.
    jpeg_create_decompress(&d.info);
    d.created = true;
    d.source.Attach(d.info);
    d.progress.progress_monitor = LimitScans;
    d.info.progress = &d.progress;
    const bool accepted = ReadHeaderSteps();
    if (accepted && work == Work::kPicture) {
        DecodeSteps(reuse);
    }
    // Both a header-only read and a full picture end here, so no decompressor outlives the call on
    // the normal path.
    jpeg_destroy_decompress(&d.info);
    d.created = false;
    if (!accepted) {
        // Refusals found in the header steps carry the reader's own text in `detail`.
        return Refuse(kReadError, d.detail);
    }
    SgPointer<SgPixelData> result = std::move(decoding_);
    decoding_ = nullptr;
    return result;
}

SgPointer<SgPixelData> SgJPEGReader::ReadFile(SgByteStream& input, SgPixelData* reuse) {
    decoder_->source.SetStream(input);
    return Run(Work::kPicture, reuse);
}

SgPointer<SgPixelData> SgJPEGReader::ReadFromMemory(std::span<const std::uint8_t> bytes) {
    decoder_->source.SetMemory(bytes);
    return Run(Work::kPicture, nullptr);
}

std::optional<SgImageReader::ImageHeader> SgJPEGReader::ReadImageHeader(SgByteStream& input) {
    decoder_->source.SetStream(input);
    // Run's result is not needed: Refuse leaves a non-empty reason on any failure, and
    // ClearFailure leaves it empty on success.
    Run(Work::kHeader, nullptr);
    if (!GetFailureReason().empty()) {
        return std::nullopt;
    }
    // The padded sides are reported, matching the pixel data ReadFile would give.
    return ImageHeader{paddedWidth_, paddedHeight_, SgPixelLayout::RGB24, false};
}
