#pragma once
// GamePayloadReader: the little-endian fields of a byte-buffer message, read in order through a
// framework memory stream over the bytes. The first field that is short or malformed fails the
// reader and every later read fails too, so a caller that checks Ok() once at the end knows the
// whole message was read.

#include <cstdint>
#include <span>

#include "framework/files/TGBufferStream.h"

class TGString;

class GamePayloadReader {
public:
    // Reads `bytes`, which must outlive the reader.
    explicit GamePayloadReader(std::span<const std::uint8_t> bytes);
    GamePayloadReader(const GamePayloadReader&) = delete;
    GamePayloadReader& operator=(const GamePayloadReader&) = delete;

    // Every read so far got all of its bytes.
    bool Ok() const { return ok_; }
    // Bytes not read yet (0 once the reader failed).
    std::int32_t Remaining();

    // Each read stores the value only when every byte of it arrived; otherwise the reader fails
    // and the value is left as it was.
    GamePayloadReader& U8(std::uint8_t& value);
    GamePayloadReader& U16(std::uint16_t& value);
    GamePayloadReader& I32(std::int32_t& value);
    GamePayloadReader& F32(float& value);
    // The wide-string form: a 32-bit character count, then the 16-bit characters. A negative
    // count, or fewer characters than it announces, fails the reader.
    GamePayloadReader& Text(TGString& text);
    // 16-bit characters up to the end of the bytes or the first NUL character; an odd last byte
    // is left out. Reads nothing once the reader failed.
    GamePayloadReader& RestAsText(TGString& text);

private:
    std::uint8_t empty_[1] = {0};
    TGBufferStream stream_;
    std::int32_t size_ = 0;
    bool ok_ = true;
};
