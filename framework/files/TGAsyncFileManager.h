#pragma once
// TGAsyncFileManager: reads parts of open files into callers' buffers piece by piece, one piece per
// step, so that large files load while frames go on.

#include <cstdint>

#include "framework/files/TGFile.h"

// Requests wait in a ring of kRequestSlots and are served in order, one at a time, in pieces of
// at most kChunkSize bytes; each Step reads one piece. Main thread only.
class TGAsyncFileManager {
public:
    static constexpr std::int32_t kFileSlots = 64;
    static constexpr std::int32_t kRequestSlots = 32;
    static constexpr std::int32_t kChunkSize = 98304;

    // Request states.
    enum : std::int32_t {
        REQUEST_FREE = 0,
        REQUEST_QUEUED = 1,
        REQUEST_READING = 2,
        REQUEST_FINISHED = 5,  // every byte asked for (up to the end of the file) was read
        REQUEST_FAILED = 6,    // a read failed; the buffer holds what came before
    };

    // The program's reader.
    static TGAsyncFileManager& Instance();

    TGAsyncFileManager();
    ~TGAsyncFileManager();
    TGAsyncFileManager(const TGAsyncFileManager&) = delete;
    TGAsyncFileManager& operator=(const TGAsyncFileManager&) = delete;

    // Opens a file for reading in a free file slot; the slot, or -1 when none is free or the file
    // cannot be opened.
    std::int32_t OpenFile(const char* path);
    // The open file's size; -1 for a free slot.
    std::int32_t GetFileSize(std::int32_t fileSlot) const;
    // Closes the file of the slot. False while a request on it is queued or reading, or for a slot
    // that is out of range.
    bool ReleaseFile(std::int32_t fileSlot);

    // Queues the reading of `length` bytes at `offset` of the file into `buffer` (which must stay
    // valid until the request ends). Returns the request's index, or -1 when the ring is full (its
    // next slot still holds a queued or reading request), the slot is out of range or bytes are
    // asked for without a buffer. The offset
    // is clamped to the file's size and the length to the bytes after it.
    std::int32_t Enqueue(std::int32_t fileSlot, std::int32_t offset, std::int32_t length, void* buffer,
                         void* callerValue);
    // Ends a queued or reading request at once, without further writes to its buffer.
    void Cancel(std::int32_t request);

    // One step: starts the next queued request, or reads the next piece of the active one. A
    // request on a file slot without an open file finishes at once with nothing read.
    void Step();

    std::int32_t GetRequestState(std::int32_t request) const;
    // Bytes read so far for the request; 0 for an index out of range.
    std::int32_t GetBytesRead(std::int32_t request) const;
    void* GetCallerValue(std::int32_t request) const;

private:
    struct FileSlot {
        TGFile file;
        std::int32_t size = -1;
    };
    struct Request {
        std::int32_t fileSlot = -1;
        std::int32_t offset = 0;
        std::int32_t length = 0;
        std::int32_t done = 0;
        std::uint8_t* buffer = nullptr;
        void* callerValue = nullptr;
        std::int32_t state = REQUEST_FREE;
    };

    bool ValidRequest(std::int32_t request) const { return request >= 0 && request < kRequestSlots; }
    void StartNext();
    void ReadPiece(Request& request);

    FileSlot files_[kFileSlots];
    Request requests_[kRequestSlots];
    std::int32_t writeIndex_ = 0;
    std::int32_t readIndex_ = 0;
    std::int32_t active_ = -1;
};
