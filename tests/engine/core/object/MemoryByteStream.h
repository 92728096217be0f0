#pragma once
// A byte stream over memory for tests: reads from given bytes, appends writes, and records the
// size of every Read and Write call.

#include "engine/core/object/SgByteStream.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace halvorn::test {

class MemoryByteStream : public SgByteStream {
public:
    explicit MemoryByteStream(std::string input = {}) : input_(std::move(input)) {}

    bool IsGood() const override { return true; }
    std::uint32_t Read(void* destination, std::uint32_t count) override {
        readCalls.push_back(count);
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(count, input_.size() - offset_));
        if (n > 0) {
            std::memcpy(destination, input_.data() + offset_, n);
        }
        offset_ += n;
        return n;
    }
    std::uint32_t Write(const void* source, std::uint32_t count) override {
        writeCalls.push_back(count);
        output.append(static_cast<const char*>(source), count);
        return count;
    }

    std::size_t Remaining() const { return input_.size() - offset_; }

    std::string output;
    std::vector<std::uint32_t> readCalls;
    std::vector<std::uint32_t> writeCalls;

private:
    std::string input_;
    std::size_t offset_ = 0;
};

// Bytes of 32-bit words in little-endian order (floats are given by their bit patterns, so fixtures
// state the exact bytes of a record).
inline std::string LittleEndianWords(std::initializer_list<std::uint32_t> words) {
    std::string bytes;
    for (const std::uint32_t word : words) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<char>((word >> shift) & 0xFFu));
        }
    }
    return bytes;
}

}  // namespace halvorn::test
