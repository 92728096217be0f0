#include "framework/crypto/TGHash.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include <tomcrypt.h>

#include "framework/files/TGStream.h"
#include "framework/memory/TGMemory.h"

namespace {

void RegisterDigests() {
    static std::once_flag once;
    std::call_once(once, [] {
        register_hash(&md5_desc);
        register_hash(&sha1_desc);
        register_hash(&sha256_desc);
        register_hash(&sha512_desc);
    });
}

hash_state* State(void* state) { return static_cast<hash_state*>(state); }

}  // namespace

TGHash::TGHash() {
    RegisterDigests();
    state_ = TGCalloc(1, sizeof(hash_state));
}

TGHash::~TGHash() { TGFree(state_); }

bool TGHash::Init(const char* name) {
    if (state_ == nullptr || name == nullptr) {
        return false;
    }
    const int index = find_hash(name);
    if (index < 0 || hash_descriptor[index].init(State(state_)) != CRYPT_OK) {
        index_ = -1;
        return false;
    }
    index_ = index;
    return true;
}

void TGHash::Process(std::span<const std::uint8_t> bytes) {
    if (index_ < 0 || state_ == nullptr || bytes.empty()) {
        return;
    }
    hash_descriptor[index_].process(State(state_), bytes.data(), bytes.size());
}

void TGHash::ProcessStream(TGStream* stream, std::int32_t length) {
    if (stream == nullptr || index_ < 0 || state_ == nullptr || length == 0 || length < -1) {
        return;
    }
    std::vector<std::uint8_t> chunk(kChunkSize);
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

std::int32_t TGHash::GetDigestSize() const {
    if (index_ < 0 || state_ == nullptr) {
        return -1;
    }
    return static_cast<std::int32_t>(hash_descriptor[index_].hashsize);
}

bool TGHash::Done(std::uint8_t* out, std::int32_t capacity) {
    const std::int32_t size = GetDigestSize();
    if (size < 0 || out == nullptr || capacity < size) {
        return false;
    }
    return hash_descriptor[index_].done(State(state_), out) == CRYPT_OK;
}
