#pragma once
// A byte stream over a C standard I/O file with its own buffer: small reads and writes are served
// from memory, requests larger than the buffer go straight to the file.

#include "engine/core/object/SgByteStream.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

class SgBufferedFile : public SgByteStream {
public:
    // Open modes; any other value opens for appending like APPEND.
    enum Mode : std::int32_t { READ = 0, WRITE = 1, APPEND = 2 };
    // Seek origins.
    enum Origin : std::int32_t { FROM_START = 0, FROM_CURRENT = 1, FROM_END = 2 };
    // The buffer size the program opens its files with.
    static constexpr std::uint32_t DEFAULT_BUFFER_SIZE = 10240;

    // Opens `path` in binary form for reading ("rb", regular files only: a fifo or device is not
    // opened, nor waited on), writing ("wb", truncating) or appending ("ab"). The stream is good when the file opened; the buffer is made only then, and only for a
    // size above 0 (a size of 0 sends every request straight to the file).
    SgBufferedFile(std::string_view path, std::int32_t mode, std::uint32_t bufferSize = DEFAULT_BUFFER_SIZE);
    // Writes out waiting bytes when the stream is still good, then closes the file in every case.
    ~SgBufferedFile() override;
    SgBufferedFile(const SgBufferedFile&) = delete;
    SgBufferedFile& operator=(const SgBufferedFile&) = delete;

    bool IsGood() const override { return good_; }
    // Reads need a file opened for reading; in other modes they deliver 0 bytes.
    std::uint32_t Read(void* destination, std::uint32_t count) override;
    // Writes need a file opened for writing or appending; in read mode they accept 0 bytes. A
    // failed write to the file makes the stream not good, and that call returns 0 when it happened
    // while writing out the full buffer.
    std::uint32_t Write(const void* source, std::uint32_t count) override;
    // Shows the rest of the read buffer, refilling it from the file when it is used up; nothing in
    // write modes or without a buffer.
    std::span<const std::uint8_t> PeekBuffered() override;
    void SkipBuffered(std::uint32_t count) override;

    // Moves to `offset` from `origin` (FROM_START, FROM_CURRENT, FROM_END); nothing when not good.
    // A relative move that stays inside the bytes already read only moves within the buffer;
    // otherwise the buffer is written out (write modes) or dropped (read mode) and the file is
    // positioned, relative moves counting from the position reads have reached. A failed seek or
    // an unknown origin makes the stream not good. Returns whether the stream is still good.
    virtual bool Seek(std::int64_t offset, std::int32_t origin);

    // The position the next read or write applies to, counted from the start of the file, or -1
    // when the stream is not good.
    std::int64_t Tell() const;

    // The underlying file, null when it did not open. Reads through it bypass this object, so
    // they start after the bytes already taken into the buffer.
    std::FILE* GetFile() const { return file_; }

private:
    bool IsReading() const { return mode_ == READ; }
    // Writes out the waiting bytes (write modes) or drops the buffered ones (read mode); the
    // position becomes 0. A short write makes the stream not good.
    bool FlushBuffer();

    std::unique_ptr<std::uint8_t[]> buffer_;
    const std::uint32_t bufferSize_;
    // Valid bytes in the buffer while reading.
    std::uint32_t fill_ = 0;
    // Reading: next byte to deliver. Writing: bytes waiting.
    std::uint32_t position_ = 0;
    std::FILE* file_ = nullptr;
    const std::int32_t mode_;
    bool good_ = false;
};
