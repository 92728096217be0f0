/*
 * Reads one zip entry by opening its archive through the framework's file functions. The reader
 * jumps to the entry's recorded directory position and decompresses it piece by piece into a 32 KB
 * buffer. bufferStart_, fill_ and position_ together say which part of the entry the buffer holds
 * and where the next byte is; Read, Tell and Seek all work from them. Decompression only goes
 * forward, so a backward seek reopens the entry and decodes it from the start. A running CRC-32 is
 * compared with the recorded one once the last byte has been decoded.
 */
#include "framework/resources/TGZipEntryStream.h"

#include <algorithm>
#include <cstring>

#include <minizip/unzip.h>

#include "framework/resources/TGZipFileFunctions.h"

namespace {

unzFile AsZip(void* zip) { return static_cast<unzFile>(zip); }

}  // namespace

TGZipEntryStream::TGZipEntryStream(const char* archivePath, const Location& location, const char* name)
    : archivePath_(archivePath != nullptr ? archivePath : ""), location_(location) {
    SetName(name);
}

TGZipEntryStream::~TGZipEntryStream() { Close(); }

bool TGZipEntryStream::Open() {
    // Closing first means a second Open starts from a new archive handle and offset 0 rather than
    // keeping the old one.
    Close();
    zlib_filefunc_def functions;
    TGZipFileFunctions::Fill(&functions);
    zip_ = unzOpen2(archivePath_.c_str(), &functions);
    if (zip_ == nullptr || !OpenEntry()) {
        Close();
        SetError(STATE_FILE_ERROR);
        return false;
    }
    // The buffer is allocated only once the entry is open, and Close frees it again.
    buffer_.resize(kBufferSize);
    return true;
}

bool TGZipEntryStream::OpenEntry() {
    unz_file_pos position;
    position.pos_in_zip_directory = location_.directoryOffset;
    position.num_of_file = location_.fileNumber;
    // Every reopen, including the one a backward Seek makes, restarts at entry offset 0 with an
    // empty buffer and a fresh checksum.
    bufferStart_ = 0;
    fill_ = 0;
    position_ = 0;
    // crc32 with a null buffer returns the initial CRC value, the starting point of the running
    // checksum.
    crc_ = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
    damaged_ = false;
    unz_file_info info;
    if (unzGoToFilePos(AsZip(zip_), &position) != UNZ_OK ||
        unzGetCurrentFileInfo(AsZip(zip_), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        return false;
    }
    expectedCrc_ = static_cast<std::uint32_t>(info.crc);
    // Only stored and deflated entries can be decoded here. The library lets a bzip2 entry (12)
    // through and hands out its compressed bytes as if they were the file.
    if (info.compression_method != 0 && info.compression_method != Z_DEFLATED) {
        return false;
    }
    return unzOpenCurrentFile(AsZip(zip_)) == UNZ_OK;
}

bool TGZipEntryStream::FillBuffer() {
    // next is the entry offset of the first byte not yet decompressed; at or past the recorded
    // size there is nothing more to read.
    const std::int32_t next = bufferStart_ + fill_;
    const auto size = static_cast<std::int32_t>(location_.size);
    if (zip_ == nullptr || next >= size || damaged_) {
        return false;
    }
    // A piece never exceeds the buffer or runs past the recorded size: a 40000-byte entry comes as
    // 32768 and then 7232 bytes.
    const int read =
        unzReadCurrentFile(AsZip(zip_), buffer_.data(), static_cast<unsigned>(std::min(kBufferSize, size - next)));
    if (read < 0) {
        SetError(STATE_FILE_ERROR);
        return false;
    }
    if (read == 0) {
        SetError(STATE_END_OF_DATA);
        return false;
    }
    // Pieces are decompressed in order from the start of the entry, so the checksum of the whole
    // entry is known when its last piece arrives.
    crc_ = static_cast<std::uint32_t>(crc32(crc_, buffer_.data(), static_cast<unsigned>(read)));
    // On a mismatch the final piece is not installed, and damaged_ stays set until OpenEntry, so
    // later refills fail as well.
    if (next + read >= size && crc_ != expectedCrc_) {
        damaged_ = true;
        SetError(STATE_FILE_ERROR);
        return false;
    }
    bufferStart_ = next;
    fill_ = read;
    position_ = 0;
    return true;
}

int32_t TGZipEntryStream::Read(void* buffer, int32_t count) {
    if (zip_ == nullptr || buffer == nullptr || count <= 0) {
        return 0;
    }
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::int32_t done = 0;
    while (done < count) {
        // A refill happens only when the buffer is used up; a failed refill ends the loop and the
        // bytes copied so far are returned.
        if (position_ >= fill_ && !FillBuffer()) {
            break;
        }
        const std::int32_t chunk = std::min(count - done, fill_ - position_);
        std::memcpy(out + done, buffer_.data() + position_, static_cast<std::size_t>(chunk));
        position_ += chunk;
        done += chunk;
    }
    return done;
}

int32_t TGZipEntryStream::Write(const void*, int32_t) {
    SetError(STATE_WRONG_DIRECTION);
    return 0;
}

int32_t TGZipEntryStream::GetSize() { return zip_ != nullptr ? static_cast<std::int32_t>(location_.size) : 0; }

bool TGZipEntryStream::IsAtEnd() { return zip_ == nullptr || Tell() >= static_cast<std::int32_t>(location_.size); }

int32_t TGZipEntryStream::Tell() { return bufferStart_ + position_; }

bool TGZipEntryStream::Seek(int32_t offset, int32_t origin) {
    // The target is computed in 64 bits so that Tell() + offset cannot overflow.
    const auto size = static_cast<std::int64_t>(location_.size);
    std::int64_t target = 0;
    bool valid = zip_ != nullptr;
    switch (origin) {
        case ORIGIN_BEGIN:
            target = offset;
            break;
        case ORIGIN_CURRENT:
            target = static_cast<std::int64_t>(Tell()) + offset;
            break;
        case ORIGIN_END:
            target = size - offset;
            // Offset 0 from the end is the end itself, and offset size is the start.
            valid = valid && offset >= 0 && offset <= size;
            break;
        default:
            valid = false;
            break;
    }
    // For the other origins the end is out of range, so a 0-byte entry accepts no ORIGIN_BEGIN
    // target at all.
    if (origin != ORIGIN_END && (target < 0 || target >= size)) {
        valid = false;
    }
    if (!valid) {
        SetError(STATE_SEEK_FAILED);
        return false;
    }
    if (target < bufferStart_) {
        unzCloseCurrentFile(AsZip(zip_));
        if (!OpenEntry()) {
            Close();
            SetError(STATE_SEEK_PAST_DATA);
            return false;
        }
    }
    // Whole buffers are decompressed and dropped until the one that holds the target; the end of
    // the entry itself is a valid place to stand.
    while (target > static_cast<std::int64_t>(bufferStart_) + fill_ ||
           (target == static_cast<std::int64_t>(bufferStart_) + fill_ && target < size)) {
        position_ = fill_;
        if (!FillBuffer()) {
            const bool damaged = damaged_;
            Close();
            // A checksum mismatch is reported as a file error; any other failed refill means the
            // data ended before the target.
            SetError(damaged ? STATE_FILE_ERROR : STATE_SEEK_PAST_DATA);
            return false;
        }
    }
    // Example: for a 40000-byte entry with the buffer at 0 holding 32768 bytes, target 35000
    // causes one refill to bufferStart_ 32768 and fill_ 7232, and position_ becomes 2232.
    position_ = static_cast<std::int32_t>(target - bufferStart_);
    return true;
}

void TGZipEntryStream::Close() {
    if (zip_ != nullptr) {
        unzCloseCurrentFile(AsZip(zip_));
        unzClose(AsZip(zip_));
        zip_ = nullptr;
    }
    // shrink_to_fit asks the vector to give back its 32 KB, not just to empty it.
    buffer_.clear();
    buffer_.shrink_to_fit();
    bufferStart_ = 0;
    fill_ = 0;
    position_ = 0;
}
