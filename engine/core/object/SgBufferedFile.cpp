/*
 * Buffered reads and writes over a C file. Reads take bytes from the buffer and refill it with one
 * fread; writes collect bytes until the buffer is full and then write it out. Requests larger than
 * the buffer go straight to the file. fill_ and position_ hold the buffer state. Seek, Tell and
 * FlushBuffer adjust them so that the logical position is the file position minus the undelivered
 * bytes (read mode) or plus the waiting bytes (write modes).
 */
#include "engine/core/object/SgBufferedFile.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/File.h"

namespace {

const char* OpenMode(std::int32_t mode) {
    switch (mode) {
        case SgBufferedFile::READ:
            return "rb";
        case SgBufferedFile::WRITE:
            return "wb";
        default:
            return "ab";
    }
}

// The count check matters because a buffer size of 0 leaves buffer_ null, and memcpy with a null
// pointer is undefined even for zero bytes.
void CopyBytes(void* destination, const void* source, std::uint32_t count) {
    if (count > 0) {
        std::memcpy(destination, source, count);
    }
}

}  // namespace

SgBufferedFile::SgBufferedFile(std::string_view path, std::int32_t mode, std::uint32_t bufferSize)
    : bufferSize_(bufferSize), mode_(mode) {
    // Read only from regular files: a fifo at the name would hold the open until a writer came.
    const std::string name(path);
    file_ = mode == READ ? platform::OpenRegularFileForReading(name.c_str()) : std::fopen(name.c_str(), OpenMode(mode));
    good_ = file_ != nullptr;
    if (good_ && bufferSize_ > 0) {
        buffer_ = std::make_unique<std::uint8_t[]>(bufferSize_);
    }
}

SgBufferedFile::~SgBufferedFile() {
    if (file_ == nullptr) {
        return;
    }
    // A stream that went bad still holds an open file; only the flush depends on being good.
    if (good_) {
        FlushBuffer();
    }
    std::fclose(file_);
}

std::uint32_t SgBufferedFile::Read(void* destination, std::uint32_t count) {
    if (!good_ || !IsReading()) {
        return 0;
    }
    auto* out = static_cast<std::uint8_t*>(destination);
    const std::uint32_t available = fill_ - position_;
    if (count <= available) {
        CopyBytes(out, buffer_.get() + position_, count);
        position_ += count;
        return count;
    }

    // The buffered bytes are handed over first, which leaves the buffer empty. A remainder larger
    // than the buffer is read straight into the caller's memory. Otherwise the buffer is refilled
    // once, and only what that fill holds is delivered, so near the end of the file the call
    // returns fewer bytes than asked.
    CopyBytes(out, buffer_.get() + position_, available);
    std::uint32_t rest = count - available;
    fill_ = 0;
    position_ = 0;
    if (rest > bufferSize_) {
        const std::size_t read = std::fread(out + available, 1, rest, file_);
        return available + static_cast<std::uint32_t>(read);
    }
    fill_ = static_cast<std::uint32_t>(std::fread(buffer_.get(), 1, bufferSize_, file_));
    if (rest > fill_) {
        rest = fill_;
    }
    CopyBytes(out + available, buffer_.get(), rest);
    position_ = rest;
    return available + rest;
}

std::span<const std::uint8_t> SgBufferedFile::PeekBuffered() {
    if (!good_ || !IsReading() || bufferSize_ == 0) {
        return {};
    }
    // The buffer is refilled only when every byte has been taken, so bytes shown but not skipped
    // are shown again.
    if (position_ == fill_) {
        fill_ = static_cast<std::uint32_t>(std::fread(buffer_.get(), 1, bufferSize_, file_));
        position_ = 0;
    }
    return {buffer_.get() + position_, fill_ - position_};
}

void SgBufferedFile::SkipBuffered(std::uint32_t count) {
    if (good_ && IsReading()) {
        position_ += std::min(count, fill_ - position_);
    }
}

std::uint32_t SgBufferedFile::Write(const void* source, std::uint32_t count) {
    if (!good_ || IsReading()) {
        return 0;
    }
    const auto* in = static_cast<const std::uint8_t*>(source);
    const std::uint32_t space = bufferSize_ - position_;
    if (count <= space) {
        CopyBytes(buffer_.get() + position_, in, count);
        position_ += count;
        return count;
    }

    // The rest of the buffer is filled first so that bytes reach the file in the order they were
    // written. Then the full buffer is written out.
    CopyBytes(buffer_.get() + position_, in, space);
    position_ = bufferSize_;
    if (!FlushBuffer()) {
        return 0;
    }
    const std::uint32_t rest = count - space;
    // Example with a buffer of 10 holding 7 waiting bytes. Writing 25 bytes copies 3, writes out
    // 10, then sends the remaining 22 straight to the file. Writing 8 bytes copies 3, writes out
    // 10, and keeps 5 in the buffer.
    if (rest >= bufferSize_) {
        const std::size_t written = std::fwrite(in + space, 1, rest, file_);
        if (written != rest) {
            good_ = false;
        }
        return space + static_cast<std::uint32_t>(written);
    }
    CopyBytes(buffer_.get(), in + space, rest);
    position_ = rest;
    return space + rest;
}

bool SgBufferedFile::Seek(std::int64_t offset, std::int32_t origin) {
    if (!good_) {
        return false;
    }
    int whence = SEEK_SET;
    switch (origin) {
        case FROM_START:
            whence = SEEK_SET;
            break;
        case FROM_CURRENT:
            whence = SEEK_CUR;
            break;
        case FROM_END:
            whence = SEEK_END;
            break;
        default:
            good_ = false;
            return false;
    }

    if (origin == FROM_CURRENT && IsReading()) {
        // Example: fill_ 100, position_ 40, offset 80. The target is 120, outside the buffer. The
        // file stands at the buffer's end, so the offset becomes 20. This must happen before
        // FlushBuffer, which clears fill_ and position_.
        const std::int64_t target = std::int64_t{position_} + offset;
        if (target >= 0 && target < std::int64_t{fill_}) {
            position_ = static_cast<std::uint32_t>(target);
            return true;
        }
        // The file is ahead of the reader by the buffered bytes not yet delivered.
        offset += std::int64_t{position_} - std::int64_t{fill_};
    }
    if (!FlushBuffer()) {
        return false;
    }
    good_ = std::fseek(file_, static_cast<long>(offset), whence) == 0;
    return good_;
}

std::int64_t SgBufferedFile::Tell() const {
    if (!good_) {
        return -1;
    }
    const long filePosition = std::ftell(file_);
    if (filePosition < 0) {
        return -1;
    }
    if (IsReading()) {
        // Example: ftell 200, fill_ 100, position_ 40. Sixty bytes are still undelivered, so the
        // next read starts at 140.
        return std::int64_t{filePosition} - (std::int64_t{fill_} - std::int64_t{position_});
    }
    return std::int64_t{filePosition} + position_;
}

bool SgBufferedFile::FlushBuffer() {
    if (IsReading()) {
        // Dropping the buffered bytes makes the next read refill from the file's new position.
        fill_ = 0;
    } else if (position_ > 0) {
        const std::size_t written = std::fwrite(buffer_.get(), 1, position_, file_);
        if (written != position_) {
            good_ = false;
        }
    }
    position_ = 0;
    return good_;
}
