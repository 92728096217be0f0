#pragma once
// TGHash: the message digest of a stream's contents, with the digest chosen by name ("md5",
// "sha1", "sha256" or "sha512").

#include <cstdint>
#include <memory>
#include <span>

class TGStream;

namespace platform {
class MessageDigest;
}

class TGHash {
public:
    // Largest number of bytes one read of ProcessStream asks for.
    static constexpr std::int32_t kChunkSize = 65536;

    // No digest chosen yet; the four digests are registered with the cryptography library when
    // the first one is chosen (from any thread).
    TGHash();
    ~TGHash();
    TGHash(const TGHash&) = delete;
    TGHash& operator=(const TGHash&) = delete;

    // Chooses the digest registered under exactly that name and starts it. False for an unknown
    // name, which leaves no digest chosen; a null name changes nothing and gives false.
    bool Init(const char* name);
    // Feeds the stream's bytes from its position: to its end for a length of -1, else up to
    // `length` bytes. Nothing happens without a chosen digest or stream, or for a length of 0 or
    // below -1. Reading stops early when a read gives nothing or the stream reports its end.
    void ProcessStream(TGStream* stream, std::int32_t length);
    // Feeds bytes from memory.
    void Process(std::span<const std::uint8_t> bytes);
    // The chosen digest's size in bytes (16, 20, 32 or 64); -1 when none is chosen.
    std::int32_t GetDigestSize() const;
    // Writes the digest into `out`; false (nothing written) when no digest is chosen or the
    // capacity is below the digest size. The digest must be started again with Init afterwards.
    bool Done(std::uint8_t* out, std::int32_t capacity);

    // The digest's index in the library's table; -1 while none is chosen.
    std::int32_t GetIndex() const;

private:
    // The digest and its state; null when memory ran out, and then nothing can be chosen.
    std::unique_ptr<platform::MessageDigest> digest_;
};
