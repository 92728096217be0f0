/*
 * Wraps a platform message digest: Init chooses and starts a digest by name, Process and
 * ProcessStream feed it bytes, and Done writes out the result. While no digest is chosen, GetIndex
 * is -1 and ProcessStream does nothing.
 */
#include "framework/crypto/TGHash.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "framework/files/TGStream.h"
#include "platform/MessageDigest.h"

TGHash::TGHash() : digest_(new (std::nothrow) platform::MessageDigest()) {}

TGHash::~TGHash() = default;

bool TGHash::Init(const char* name) { return digest_ != nullptr && name != nullptr && digest_->Start(name); }

std::int32_t TGHash::GetIndex() const { return digest_ != nullptr ? digest_->Index() : -1; }

void TGHash::Process(std::span<const std::uint8_t> bytes) {
    if (digest_ != nullptr) {
        digest_->Process(bytes);
    }
}

void TGHash::ProcessStream(TGStream* stream, std::int32_t length) {
    // A length of 0 or below -1 stops here. For example, a length of 100000 asks for 65536 bytes,
    // then at most 34464.
    if (stream == nullptr || GetIndex() < 0 || length == 0 || length < -1) {
        return;
    }
    std::vector<std::uint8_t> chunk(kChunkSize);
    // -1 becomes a practically unlimited count, so only the stream's end or an empty read ends the
    // loop.
    std::int64_t left = length == -1 ? INT64_MAX : length;
    while (left > 0 && !stream->IsAtEnd()) {
        const auto want = static_cast<std::int32_t>(std::min<std::int64_t>(left, kChunkSize));
        const std::int32_t read = stream->Read(chunk.data(), want);
        if (read <= 0) {
            break;
        }
        Process({chunk.data(), static_cast<std::size_t>(read)});
        left -= read;
    }
}

std::int32_t TGHash::GetDigestSize() const { return digest_ != nullptr ? digest_->Size() : -1; }

bool TGHash::Done(std::uint8_t* out, std::int32_t capacity) {
    const std::int32_t size = GetDigestSize();
    // Only `size` bytes are written, so any capacity beyond the digest size is left untouched.
    if (size < 0 || out == nullptr || capacity < size) {
        return false;
    }
    return digest_->Finish({out, static_cast<std::size_t>(size)});
}
