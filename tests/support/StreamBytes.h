#pragma once
// Byte fixtures for the framework's stream forms: fields written with the byte builder, the bytes a
// writer puts into a stream, and a read stream over a copy of given bytes.

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

#include "framework/files/TGBufferStream.h"
#include "tests/support/ByteBuilder.h"

namespace halvorn::test {

// Stream fixtures are written with the shared byte builder.
using Bytes = ByteBuilder;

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
