/*
 * Keeps open files in 64 slots and read requests in a ring of 32, and serves the ring in queue
 * order, one request at a time. Enqueue writes at writeIndex_, and StartNext takes queued requests
 * from readIndex_ and makes one of them active_. Each Step either starts the next request or reads
 * one piece of the active one into its buffer. ReleaseFile checks the request states, so a file is
 * not closed while a queued or reading request uses it.
 */
#include "framework/files/TGAsyncFileManager.h"

#include <algorithm>

TGAsyncFileManager& TGAsyncFileManager::Instance() {
    // Built on the first call and shared by every caller after it.
    static TGAsyncFileManager instance;
    return instance;
}

TGAsyncFileManager::TGAsyncFileManager() = default;

TGAsyncFileManager::~TGAsyncFileManager() = default;

std::int32_t TGAsyncFileManager::OpenFile(const char* path) {
    // Takes the first slot without an open file. A failed open returns -1 at once rather than
    // trying another slot.
    for (std::int32_t slot = 0; slot < kFileSlots; ++slot) {
        FileSlot& file = files_[slot];
        if (file.file.IsOpen()) {
            continue;
        }
        if (path == nullptr || !file.file.Open(path, TGFile::MODE_READ, 0)) {
            return -1;
        }
        const std::uint32_t size = file.file.GetSize();
        // Sizes and offsets are held as int32, so a file of 2 GiB or more is refused and closed
        // again.
        if (size > 0x7FFFFFFFu) {
            file.file.Close();
            return -1;
        }
        file.size = static_cast<std::int32_t>(size);
        return slot;
    }
    return -1;
}

std::int32_t TGAsyncFileManager::GetFileSize(std::int32_t fileSlot) const {
    return fileSlot >= 0 && fileSlot < kFileSlots ? files_[fileSlot].size : -1;
}

bool TGAsyncFileManager::ReleaseFile(std::int32_t fileSlot) {
    if (fileSlot < 0 || fileSlot >= kFileSlots) {
        return false;
    }
    for (const Request& request : requests_) {
        // Finished, failed and free requests may still name the slot; only live requests keep the
        // file open.
        if (request.fileSlot == fileSlot && (request.state == REQUEST_QUEUED || request.state == REQUEST_READING)) {
            return false;
        }
    }
    files_[fileSlot].file.Close();
    files_[fileSlot].size = -1;
    return true;
}

std::int32_t TGAsyncFileManager::Enqueue(std::int32_t fileSlot, std::int32_t offset, std::int32_t length, void* buffer,
                                         void* callerValue) {
    if (fileSlot < 0 || fileSlot >= kFileSlots || (buffer == nullptr && length > 0)) {
        return -1;
    }
    Request& request = requests_[writeIndex_];
    // A slot is reused only once its request has ended, and its finished or failed state and byte
    // count are then overwritten.
    if (request.state == REQUEST_QUEUED || request.state == REQUEST_READING) {
        return -1;
    }
    // Resets done and every other field left over from the slot's previous request.
    request = Request{};
    request.fileSlot = fileSlot;
    request.offset = std::max(offset, 0);
    request.length = std::max(length, 0);
    request.buffer = static_cast<std::uint8_t*>(buffer);
    request.callerValue = callerValue;
    request.state = REQUEST_QUEUED;
    const std::int32_t index = writeIndex_;
    writeIndex_ = (writeIndex_ + 1) % kRequestSlots;
    return index;
}

void TGAsyncFileManager::Cancel(std::int32_t request) {
    if (!ValidRequest(request)) {
        return;
    }
    Request& r = requests_[request];
    // The buffer is dropped so no later step writes into it. Bytes already read stay counted in
    // done.
    if (r.state == REQUEST_QUEUED || r.state == REQUEST_READING) {
        r.state = REQUEST_FINISHED;
        r.buffer = nullptr;
    }
    if (active_ == request) {
        active_ = -1;
    }
}

void TGAsyncFileManager::Step() {
    if (active_ >= 0) {
        // Starting a request reads nothing. With 98304-byte chunks, a 200000-byte request takes
        // one step to start and three steps to read: 98304, 98304, then 3392 bytes.
        ReadPiece(requests_[active_]);
        return;
    }
    StartNext();
}

void TGAsyncFileManager::StartNext() {
    // Requests are taken in the order they were queued; cancelled ones are passed over.
    for (std::int32_t tries = 0; tries < kRequestSlots; ++tries) {
        Request& request = requests_[readIndex_];
        if (request.state != REQUEST_QUEUED) {
            // Reaching the write index without finding a queued slot means nothing more is
            // waiting.
            if (readIndex_ == writeIndex_) {
                return;
            }
            readIndex_ = (readIndex_ + 1) % kRequestSlots;
            continue;
        }
        const std::int32_t index = readIndex_;
        readIndex_ = (readIndex_ + 1) % kRequestSlots;
        const FileSlot& file = files_[request.fileSlot];
        if (!file.file.IsOpen()) {
            request.state = REQUEST_FINISHED;
            request.fileSlot = -1;
            request.buffer = nullptr;
            return;
        }
        // Example: offset 500 on a 300-byte file becomes 300 and the length becomes 0, so the
        // request finishes on its first read step with nothing read.
        request.offset = std::min(request.offset, file.size);
        request.length = std::min(request.length, file.size - request.offset);
        request.state = REQUEST_READING;
        active_ = index;
        return;
    }
}

void TGAsyncFileManager::ReadPiece(Request& request) {
    const std::int32_t remaining = request.length - request.done;
    if (remaining <= 0) {
        request.state = REQUEST_FINISHED;
        active_ = -1;
        return;
    }
    const std::int32_t piece = std::min(remaining, kChunkSize);
    TGFile& file = files_[request.fileSlot].file;
    // Each piece is read at offset plus done into buffer plus done. A short read fails the request
    // and leaves done at the bytes of earlier pieces.
    const bool read = file.Seek(request.offset + request.done, TGFile::ORIGIN_BEGIN) &&
                      file.Read(request.buffer + request.done, piece) == piece;
    if (!read) {
        request.state = REQUEST_FAILED;
        active_ = -1;
        return;
    }
    request.done += piece;
    if (request.done >= request.length) {
        request.state = REQUEST_FINISHED;
        active_ = -1;
    }
}

std::int32_t TGAsyncFileManager::GetRequestState(std::int32_t request) const {
    // An index out of range reads as REQUEST_FREE.
    return ValidRequest(request) ? requests_[request].state : REQUEST_FREE;
}

std::int32_t TGAsyncFileManager::GetBytesRead(std::int32_t request) const {
    return ValidRequest(request) ? requests_[request].done : 0;
}

void* TGAsyncFileManager::GetCallerValue(std::int32_t request) const {
    return ValidRequest(request) ? requests_[request].callerValue : nullptr;
}
