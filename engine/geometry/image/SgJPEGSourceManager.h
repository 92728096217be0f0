#pragma once
// libjpeg's input source for the engine's JPEG reader: bytes from an engine byte stream (an open
// image file) or from a block of memory, handed over in chunks of 4096 bytes. When the data run
// out the library gets an end-of-image marker in their place, so a cut picture decodes as far as
// its data go; data that are empty from the start are the library's "Empty input file" error.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

#include <jpeglib.h>

class SgByteStream;

class SgJPEGSourceManager {
public:
    static constexpr std::size_t kChunkSize = 4096;

    SgJPEGSourceManager();
    SgJPEGSourceManager(const SgJPEGSourceManager&) = delete;
    SgJPEGSourceManager& operator=(const SgJPEGSourceManager&) = delete;

    // Reads from `stream` from its current position; the stream must outlive the decoding.
    void SetStream(SgByteStream& stream);
    // Reads `bytes`, which must outlive the decoding; they are not copied.
    void SetMemory(std::span<const std::uint8_t> bytes);
    // Makes this the source of `info`.
    void Attach(jpeg_decompress_struct& info);

    // True once the data ran out and the end-of-image marker was put in their place.
    bool RanOut() const { return ranOut_; }

private:
    static SgJPEGSourceManager& Of(j_decompress_ptr info);
    static void Init(j_decompress_ptr info);
    static boolean Fill(j_decompress_ptr info);
    static void Skip(j_decompress_ptr info, long count);
    static void Term(j_decompress_ptr info);
    // Puts up to one chunk of new bytes in front of the library; 0 when there are none.
    std::size_t NextChunk();

    // First, so that the library's pointer to it is also a pointer to this object.
    jpeg_source_mgr manager_;
    SgByteStream* stream_ = nullptr;
    const std::uint8_t* memory_ = nullptr;
    std::size_t memoryLeft_ = 0;
    bool startOfFile_ = false;
    bool ranOut_ = false;
    std::array<std::uint8_t, kChunkSize> buffer_;
};
