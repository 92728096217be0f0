#pragma once
// TGZipEntryStream: a read stream over one entry of a zip archive, decompressed through a buffer.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/files/TGStream.h"

// Each stream opens the archive file on its own, so several entries of one archive may be read
// at the same time.
class TGZipEntryStream : public TGStream {
public:
    static constexpr std::int32_t kBufferSize = 32768;

    // Where an entry lies in its archive, as the archive's index records it.
    struct Location {
        std::uint32_t directoryOffset = 0;  // offset of its record in the central directory
        std::uint32_t fileNumber = 0;       // its number in the directory
        std::uint32_t size = 0;             // uncompressed size (below 2 GB)
    };

    // A closed stream on the entry at `location` of the archive file `archivePath`; `name` is
    // the stream's name.
    TGZipEntryStream(const char* archivePath, const Location& location, const char* name);
    ~TGZipEntryStream() override;

    // Opens the archive and positions the reader on the entry; false (state STATE_FILE_ERROR)
    // when the archive or the entry cannot be opened.
    bool Open();

    // Decompresses up to `count` bytes; fewer at the end of the entry. A failed decompression
    // sets STATE_FILE_ERROR; an entry whose data end before its recorded size sets
    // STATE_END_OF_DATA. The checksum of the entry is checked when its last piece has been
    // decompressed: on a mismatch that piece is withheld and STATE_FILE_ERROR is set, so the
    // entry reads as a file that could not be read to its end.
    int32_t Read(void* buffer, int32_t count) override;
    // Entries are read only: nothing is written and the state becomes STATE_WRONG_DIRECTION.
    int32_t Write(const void* buffer, int32_t count) override;
    // The uncompressed size while open, else 0.
    int32_t GetSize() override;
    // True once every byte of the entry has been delivered (or the stream is closed).
    bool IsAtEnd() override;
    // Bytes delivered so far.
    int32_t Tell() override;
    // ORIGIN_BEGIN and ORIGIN_CURRENT must land inside the entry (0 to size - 1); ORIGIN_END
    // counts 0 to size back from its end. A target inside the buffer only moves the position; one
    // before it starts the entry again; one after it decompresses and drops data up to it. A bad
    // target sets STATE_SEEK_FAILED; data that end before the target close the stream and set
    // STATE_SEEK_PAST_DATA.
    bool Seek(int32_t offset, int32_t origin) override;
    // Closes the entry and the archive file.
    void Close() override;

    bool IsOpen() const { return zip_ != nullptr; }

private:
    bool OpenEntry();
    // Decompresses the next piece of the entry into the buffer; false at the end or on failure.
    bool FillBuffer();

    std::string archivePath_;
    Location location_;
    void* zip_ = nullptr;  // the unzip library's handle
    std::vector<std::uint8_t> buffer_;
    std::int32_t bufferStart_ = 0;  // offset in the entry of buffer_[0]
    std::int32_t fill_ = 0;
    std::int32_t position_ = 0;      // index in buffer_ of the next byte
    std::uint32_t expectedCrc_ = 0;  // the entry's CRC-32 as the archive records it
    std::uint32_t crc_ = 0;          // CRC-32 of the bytes decompressed since the entry was opened
    bool damaged_ = false;           // the checksum did not match
};
