/*
 * Helpers every byte stream gets on top of Read and Write: a line reader that takes one byte at a
 * time, and little-endian float encoding and decoding.
 */
#include "engine/core/object/SgByteStream.h"

#include <bit>

std::uint32_t SgByteStream::ReadLine(char* buffer, std::uint32_t maximum) {
    if (buffer == nullptr || maximum == 0) {
        return 0;
    }
    std::uint32_t consumed = 0;
    std::uint32_t stored = 0;
    // One byte is kept for the terminator. Example: "ab\r\n" with maximum 10 stores "ab" and
    // returns 4, because the carriage return and the line feed count as consumed.
    while (stored + 1 < maximum) {
        char c = 0;
        if (Read(&c, 1) != 1) {
            break;
        }
        ++consumed;
        if (c == '\n') {
            break;
        }
        if (c != '\r') {
            buffer[stored++] = c;
        }
    }
    buffer[stored] = '\0';
    return consumed;
}

bool SgByteStream::ReadFloat(float& value) {
    std::uint8_t bytes[4] = {};
    if (Read(bytes, 4) != 4) {
        value = 0.0f;
        return false;
    }
    // The shifts build the value in little-endian order on any host. The bytes 00 00 80 3F give
    // 0x3F800000, which is 1.0.
    const std::uint32_t bits = std::uint32_t{bytes[0]} | std::uint32_t{bytes[1]} << 8 | std::uint32_t{bytes[2]} << 16 |
                               std::uint32_t{bytes[3]} << 24;
    value = std::bit_cast<float>(bits);
    return true;
}

bool SgByteStream::WriteFloat(float value) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                                   static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
    return Write(bytes, 4) == 4;
}
