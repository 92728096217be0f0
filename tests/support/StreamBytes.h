#pragma once
// Byte fixtures for the framework's stream forms: fields written one by one in little-endian order,
// the bytes a writer puts into a stream, and a read stream over a copy of given bytes.

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

#include "framework/files/TGBufferStream.h"

namespace halvorn::test {

// A byte fixture written field by field, as a field table lists them.
class Bytes {
public:
    Bytes& U8(std::uint8_t v) { return Put(v, 1); }
    Bytes& U16(std::uint16_t v) { return Put(v, 2); }
    Bytes& I16(std::int16_t v) { return Put(static_cast<std::uint16_t>(v), 2); }
    Bytes& U32(std::uint32_t v) { return Put(v, 4); }
    Bytes& I32(std::int32_t v) { return Put(static_cast<std::uint32_t>(v), 4); }
    Bytes& F32(float v) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        return Put(bits, 4);
    }
    Bytes& Raw(std::initializer_list<std::uint8_t> raw) {
        data_.insert(data_.end(), raw.begin(), raw.end());
        return *this;
    }
    const std::vector<std::uint8_t>& Data() const { return data_; }
    operator const std::vector<std::uint8_t>&() const { return data_; }  // NOLINT

private:
    Bytes& Put(std::uint64_t v, int width) {
        for (int i = 0; i < width; ++i) {
            data_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
        return *this;
    }
    std::vector<std::uint8_t> data_;
};

// What a writer puts into a stream (at most 64 KiB). With `ok` given, it tells whether the writer
// reported success and the bytes come back either way; without, a failed writer gives no bytes.
inline std::vector<std::uint8_t> Written(const std::function<bool(TGStream&)>& write, bool* ok = nullptr) {
    std::vector<std::uint8_t> buffer(65536);
    TGBufferStream stream(static_cast<std::int32_t>(buffer.size()), buffer.data(), TGBufferStream::DIRECTION_WRITE,
                          false);
    const bool result = write(stream);
    if (ok != nullptr) {
        *ok = result;
    } else if (!result) {
        return {};
    }
    buffer.resize(static_cast<std::size_t>(stream.Tell()));
    return buffer;
}

// A read stream over a copy of the bytes.
class ReadStream {
public:
    explicit ReadStream(const std::vector<std::uint8_t>& bytes)
        : bytes_(bytes.empty() ? std::vector<std::uint8_t>{0} : bytes),
          stream_(static_cast<std::int32_t>(bytes.size()), bytes_.data(), TGBufferStream::DIRECTION_READ, false) {}
    TGStream& Stream() { return stream_; }
    // Bytes not read yet.
    std::int32_t Left() { return stream_.GetSize(); }

private:
    std::vector<std::uint8_t> bytes_;
    TGBufferStream stream_;
};

}  // namespace halvorn::test
