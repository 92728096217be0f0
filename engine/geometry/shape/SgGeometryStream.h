#pragma once
// Reading and writing the raw arrays of geometry records. Counts come from the file, so an array is
// sized only after the stream has shown that its bytes can be there.

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/object/SgStream.h"

namespace SgGeometryStream {

// Reads `count` elements of T (plain little-endian fields) into a new array. False (array null,
// load failed) when the bytes are not there; a count of 0 gives an empty but present array.
template <class T>
bool ReadArray(SgStream& stream, std::uint64_t count, std::unique_ptr<T[]>& array) {
    array.reset();
    if (!stream.CheckCount(count, sizeof(T))) {
        return false;
    }
    const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(T);
    if (bytes == 0) {
        array = std::make_unique<T[]>(0);
        return true;
    }
    if (stream.GetBytesLeft()) {
        auto values = std::make_unique<T[]>(static_cast<std::size_t>(count));
        if (!stream.ReadBytes(values.get(), bytes)) {
            return false;
        }
        array = std::move(values);
        return true;
    }
    // Input of unknown size: the block grows with the bytes that arrive.
    std::vector<std::uint8_t> block;
    if (!stream.ReadBlock(bytes, block)) {
        return false;
    }
    auto values = std::make_unique<T[]>(static_cast<std::size_t>(count));
    std::memcpy(values.get(), block.data(), bytes);
    array = std::move(values);
    return true;
}

// The same into a vector (replaced).
template <class T>
bool ReadVector(SgStream& stream, std::uint64_t count, std::vector<T>& values) {
    values.clear();
    if (!stream.CheckCount(count, sizeof(T))) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    std::vector<std::uint8_t> block;
    if (!stream.ReadBlock(static_cast<std::size_t>(count) * sizeof(T), block)) {
        return false;
    }
    values.resize(static_cast<std::size_t>(count));
    std::memcpy(values.data(), block.data(), block.size());
    return true;
}

template <class T>
void WriteArray(SgStream& stream, const T* array, std::uint64_t count) {
    if (array != nullptr && count != 0) {
        stream.WriteBytes(array, static_cast<std::size_t>(count) * sizeof(T));
    }
}

template <class T>
bool ArraysEqual(const T* a, const T* b, std::uint64_t count) {
    if ((a == nullptr) != (b == nullptr)) {
        return false;
    }
    for (std::uint64_t i = 0; a != nullptr && i < count; ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

}  // namespace SgGeometryStream
