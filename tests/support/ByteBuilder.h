#pragma once
// The one builder of byte fixtures for tests: fields written one by one as a field table lists
// them, little-endian unless the name says big-endian, so that a fixture never depends on the
// writer under test.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::test {

class ByteBuilder {
public:
    ByteBuilder& U8(std::uint8_t v) { return Put(v, 1); }
    ByteBuilder& U16(std::uint16_t v) { return Put(v, 2); }
    ByteBuilder& I16(std::int16_t v) { return Put(static_cast<std::uint16_t>(v), 2); }
    ByteBuilder& U32(std::uint32_t v) { return Put(v, 4); }
    ByteBuilder& I32(std::int32_t v) { return Put(static_cast<std::uint32_t>(v), 4); }
    ByteBuilder& F32(float v) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        return Put(bits, 4);
    }
    ByteBuilder& U16BE(std::uint16_t v) { return PutBigEndian(v, 2); }
    ByteBuilder& U32BE(std::uint32_t v) { return PutBigEndian(v, 4); }

    // Bytes as they stand: a list of numbers (each one byte), text, or a range.
    ByteBuilder& Raw(std::initializer_list<std::uint8_t> raw) { return Raw(std::span<const std::uint8_t>(raw)); }
    ByteBuilder& Raw(std::string_view text) {
        data_.insert(data_.end(), text.begin(), text.end());
        return *this;
    }
    ByteBuilder& Raw(std::span<const std::uint8_t> raw) {
        data_.insert(data_.end(), raw.begin(), raw.end());
        return *this;
    }
    // UTF-16LE characters, without a length.
    ByteBuilder& Wide(std::u16string_view text) {
        for (const char16_t c : text) {
            U16(static_cast<std::uint16_t>(c));
        }
        return *this;
    }
    // A 32-bit character count, then the UTF-16LE characters (the framework wide string's form).
    ByteBuilder& CountedWide(std::u16string_view text) {
        return U32(static_cast<std::uint32_t>(text.size())).Wide(text);
    }
    // A 32-bit length, then the characters (a terminator only when `text` holds one).
    ByteBuilder& String(std::string_view text) { return U32(static_cast<std::uint32_t>(text.size())).Raw(text); }
    // A 32-bit length counting the terminator, the characters and a zero terminator.
    ByteBuilder& CountedText(std::string_view text) {
        return U32(static_cast<std::uint32_t>(text.size() + 1)).Raw(text).U8(0);
    }
    // `count` zero bytes.
    ByteBuilder& Zeros(std::size_t count) {
        data_.resize(data_.size() + count, 0);
        return *this;
    }
    // Overwrites the four bytes of `bytes` at `at` with `v`, little-endian (the bytes must be
    // there): for damaging a fixture built whole.
    static void OverwriteU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            bytes.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(v >> (8 * i));
        }
    }

    std::size_t Size() const { return data_.size(); }
    const std::vector<std::uint8_t>& Data() const { return data_; }
    operator const std::vector<std::uint8_t>&() const { return data_; }  // NOLINT
    std::span<const std::uint8_t> Span() const { return data_; }
    // The bytes as a string, for code that reads text buffers.
    std::string Chars() const { return std::string(data_.begin(), data_.end()); }

private:
    ByteBuilder& Put(std::uint64_t v, int width) {
        for (int i = 0; i < width; ++i) {
            data_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
        return *this;
    }
    ByteBuilder& PutBigEndian(std::uint64_t v, int width) {
        for (int i = width - 1; i >= 0; --i) {
            data_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
        }
        return *this;
    }

    std::vector<std::uint8_t> data_;
};

}  // namespace halvorn::test
