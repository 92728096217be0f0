/*
 * Feeds libjpeg its compressed bytes, either from an open stream copied through a fixed buffer in
 * chunks or from a span read in place. The library's callbacks turn its src pointer back into this
 * object. A source is chosen with SetStream or SetMemory and attached before decoding. Data that
 * end after the first chunk become a warning plus an end-of-image marker, while a source with no
 * data at all is an error.
 */
#include "engine/geometry/image/SgJPEGSourceManager.h"

#include <algorithm>
#include <type_traits>

#include <jerror.h>

#include "engine/core/object/SgByteStream.h"

static_assert(std::is_standard_layout_v<SgJPEGSourceManager>, "the library's source pointer must point at the object");

namespace {

// What the library is given when the data run out: an end-of-image marker.
constexpr JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

}  // namespace

SgJPEGSourceManager::SgJPEGSourceManager() : manager_{}, buffer_{} {
    manager_.init_source = Init;
    manager_.fill_input_buffer = Fill;
    manager_.skip_input_data = Skip;
    // Restart-marker recovery uses the library's own routine.
    manager_.resync_to_restart = jpeg_resync_to_restart;
    manager_.term_source = Term;
}

void SgJPEGSourceManager::SetStream(SgByteStream& stream) {
    stream_ = &stream;
    memory_ = nullptr;
    memoryLeft_ = 0;
    // With nothing buffered, the library's first need for bytes calls Fill.
    manager_.next_input_byte = nullptr;
    manager_.bytes_in_buffer = 0;
    ranOut_ = false;
}

void SgJPEGSourceManager::SetMemory(std::span<const std::uint8_t> bytes) {
    stream_ = nullptr;
    memory_ = bytes.data();
    memoryLeft_ = bytes.size();
    manager_.next_input_byte = nullptr;
    manager_.bytes_in_buffer = 0;
    ranOut_ = false;
}

void SgJPEGSourceManager::Attach(jpeg_decompress_struct& info) { info.src = &manager_; }

SgJPEGSourceManager& SgJPEGSourceManager::Of(j_decompress_ptr info) {
    return *reinterpret_cast<SgJPEGSourceManager*>(info->src);
}

void SgJPEGSourceManager::Init(j_decompress_ptr info) { Of(info).startOfFile_ = true; }

std::size_t SgJPEGSourceManager::NextChunk() {
    if (stream_ != nullptr) {
        // A stream that is no longer good yields 0 bytes, which Fill treats as the end of the
        // data.
        const std::uint32_t got = stream_->IsGood() ? stream_->Read(buffer_.data(), kChunkSize) : 0;
        manager_.next_input_byte = buffer_.data();
        return got;
    }
    // Memory needs no copy: the library reads the caller's bytes in place.
    const std::size_t got = std::min(kChunkSize, memoryLeft_);
    // The library reads the caller's memory in place, so the span must stay valid until the read
    // ends.
    manager_.next_input_byte = memory_;
    memory_ += got;
    memoryLeft_ -= got;
    return got;
}

boolean SgJPEGSourceManager::Fill(j_decompress_ptr info) {
    SgJPEGSourceManager& self = Of(info);
    std::size_t got = self.NextChunk();
    if (got == 0) {
        // No data on the very first fill means an empty source; ERREXIT jumps through the error
        // manager.
        if (self.startOfFile_) {
            ERREXIT(info, JERR_INPUT_EMPTY);
        }
        WARNMS(info, JWRN_JPEG_EOF);
        // The marker lets the decoder finish the picture with what it has; `ranOut_` tells Skip
        // that no real data remain.
        self.manager_.next_input_byte = kEndOfImage;
        got = sizeof(kEndOfImage);
        self.ranOut_ = true;
    }
    self.manager_.bytes_in_buffer = got;
    // Cleared after any fill, so only the very first fill can report empty input.
    self.startOfFile_ = false;
    return TRUE;
}

void SgJPEGSourceManager::Skip(j_decompress_ptr info, long count) {
    if (count <= 0) {
        return;
    }
    SgJPEGSourceManager& self = Of(info);
    std::size_t left = static_cast<std::size_t>(count);
    // For example, skipping 100 bytes with 30 buffered leaves 70 to skip; after a refill of 70 or
    // more, the pointer moves 70 bytes into the new chunk.
    while (left > self.manager_.bytes_in_buffer) {
        left -= self.manager_.bytes_in_buffer;
        Fill(info);
        // After running out, the buffer holds only the end marker, and skipping further would
        // consume it.
        if (self.ranOut_) {
            return;  // nothing left to skip: the library meets the end-of-image marker next
        }
    }
    self.manager_.next_input_byte += left;
    self.manager_.bytes_in_buffer -= left;
}

// Nothing is closed here; the stream or memory stays with the caller.
void SgJPEGSourceManager::Term(j_decompress_ptr) {}
