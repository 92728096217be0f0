#include "net/game/GamePayloadReader.h"

#include <string>

#include "framework/core/TGStreamValues.h"
#include "framework/text/TGString.h"

GamePayloadReader::GamePayloadReader(std::span<const std::uint8_t> bytes)
    // The stream only reads; it never writes to the bytes it is given. An empty payload still
    // gets a stream (of one byte it never reads).
    : stream_(bytes.empty() ? 1 : static_cast<std::int32_t>(bytes.size()),
              bytes.empty() ? empty_ : const_cast<std::uint8_t*>(bytes.data()), TGBufferStream::DIRECTION_READ, false),
      size_(static_cast<std::int32_t>(bytes.size())) {}

std::int32_t GamePayloadReader::Remaining() { return ok_ ? size_ - stream_.Tell() : 0; }

GamePayloadReader& GamePayloadReader::U8(std::uint8_t& value) {
    ok_ = ok_ && Remaining() >= 1 && TGStreamValues::ReadU8(stream_, value);
    return *this;
}

GamePayloadReader& GamePayloadReader::U16(std::uint16_t& value) {
    ok_ = ok_ && Remaining() >= 2 && TGStreamValues::ReadU16(stream_, value);
    return *this;
}

GamePayloadReader& GamePayloadReader::I32(std::int32_t& value) {
    ok_ = ok_ && Remaining() >= 4 && TGStreamValues::ReadI32(stream_, value);
    return *this;
}

GamePayloadReader& GamePayloadReader::F32(float& value) {
    ok_ = ok_ && Remaining() >= 4 && TGStreamValues::ReadF32(stream_, value);
    return *this;
}

GamePayloadReader& GamePayloadReader::Text(TGString& text) {
    // The framework string's own reader: strict, and it reads no more characters than arrive.
    TGString read;
    ok_ = ok_ && Remaining() >= 4 && read.LoadFromStream(stream_);
    if (ok_) {
        text = read;
    }
    return *this;
}

GamePayloadReader& GamePayloadReader::RestAsText(TGString& text) {
    std::u16string chars;
    while (ok_ && Remaining() >= 2) {
        std::uint16_t unit = 0;
        U16(unit);
        if (unit == 0) {
            break;
        }
        chars.push_back(static_cast<char16_t>(unit));
    }
    if (ok_) {
        text = TGString(chars.c_str());
    }
    return *this;
}
