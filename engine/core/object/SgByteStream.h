#pragma once
// The engine's abstract byte stream: the scene-file stream and the math records read and write
// through one.

#include <cstdint>
#include <span>

class SgByteStream {
public:
    virtual ~SgByteStream() = default;

    // True while the stream is open and no error has happened.
    virtual bool IsGood() const = 0;
    // Copies up to `count` bytes into `destination`; returns how many were delivered (fewer at the
    // end of the data, 0 when the stream is not good).
    virtual std::uint32_t Read(void* destination, std::uint32_t count) = 0;
    // Takes up to `count` bytes from `source`; returns how many were accepted (0 when not good).
    virtual std::uint32_t Write(const void* source, std::uint32_t count) = 0;

    // The bytes the stream already holds in memory after the read position, shown without being
    // taken (an emptied buffer is refilled first), so a reader can copy fields from them directly.
    // Empty at the end of the data and for streams without a buffer of their own. The bytes stay
    // valid until the next call on the stream.
    virtual std::span<const std::uint8_t> PeekBuffered() { return {}; }
    // Takes `count` of the bytes the last PeekBuffered showed (at most that many).
    virtual void SkipBuffered(std::uint32_t count) { static_cast<void>(count); }

    // Reads one line into `buffer` (room for `maximum` bytes) and returns the bytes consumed.
    // Bytes are read one at a time: a failed read or a line feed ends the line (the line feed is
    // consumed), carriage returns are consumed but not stored, and after maximum - 1 stored
    // characters reading stops with the rest of the line unread. The text is always terminated.
    // A maximum below 2 stores an empty text (nothing for 0) and reads nothing.
    std::uint32_t ReadLine(char* buffer, std::uint32_t maximum);

    // One 32-bit float as four little-endian bytes, with a single Read / Write of 4 bytes.
    // A short read stores 0.0 and gives false; a short write gives false.
    bool ReadFloat(float& value);
    bool WriteFloat(float value);
};
