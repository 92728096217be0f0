#pragma once
// Byte streams over memory: a reader over bytes the caller keeps alive, and a writer that appends to
// a caller's vector. Scene files loaded from or saved to memory, and images fetched into a buffer,
// go through them.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "engine/core/object/SgByteStream.h"

class SgMemoryReader : public SgByteStream {
public:
    // Reads `bytes`, delivering at most `chunk` bytes per Read (as a slow source would).
    explicit SgMemoryReader(std::span<const std::uint8_t> bytes,
                            std::uint32_t chunk = std::numeric_limits<std::uint32_t>::max())
        : bytes_(bytes), chunk_(chunk) {}

    bool IsGood() const override { return true; }
    // Copies what is left, up to `count` and the chunk size; 0 at the end of the bytes.
    std::uint32_t Read(void* destination, std::uint32_t count) override {
        const std::size_t n = std::min<std::size_t>({count, chunk_, bytes_.size() - position_});
        if (n > 0) {
            std::memcpy(destination, bytes_.data() + position_, n);
        }
        position_ += n;
        return static_cast<std::uint32_t>(n);
    }
    // The rest of the bytes, up to the chunk size.
    std::span<const std::uint8_t> PeekBuffered() override {
        return bytes_.subspan(position_, std::min<std::size_t>(chunk_, bytes_.size() - position_));
    }
    void SkipBuffered(std::uint32_t count) override {
        position_ += std::min<std::size_t>(count, bytes_.size() - position_);
    }
    // A reader takes no bytes.
    std::uint32_t Write(const void*, std::uint32_t) override { return 0; }

    std::size_t Remaining() const { return bytes_.size() - position_; }

protected:
    // Starts over on other bytes (for readers that keep their own copy).
    void SetBytes(std::span<const std::uint8_t> bytes) {
        bytes_ = bytes;
        position_ = 0;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    std::uint32_t chunk_;
};

class SgMemoryWriter final : public SgByteStream {
public:
    explicit SgMemoryWriter(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    bool IsGood() const override { return true; }
    // A writer delivers nothing.
    std::uint32_t Read(void*, std::uint32_t) override { return 0; }
    // Appends every byte given.
    std::uint32_t Write(const void* source, std::uint32_t count) override {
        const auto* bytes = static_cast<const std::uint8_t*>(source);
        bytes_.insert(bytes_.end(), bytes, bytes + count);
        return count;
    }

private:
    std::vector<std::uint8_t>& bytes_;
};
