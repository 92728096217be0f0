#pragma once
// TGFileStream: a stream over a file of its own (a TGFile).

#include <cstdint>

#include "framework/files/TGFile.h"
#include "framework/files/TGStream.h"

class TGFileStream : public TGStream {
public:
    // A stream with a closed file.
    TGFileStream();
    // Opens the file at once (TGFile modes and flags); a failed open leaves a usable object with
    // STATE_FILE_ERROR.
    TGFileStream(const char* name, uint32_t mode, uint32_t flags);
    // Closes and deletes the file.
    ~TGFileStream() override;

    // Reads or writes through the file; a count other than the one asked sets STATE_FILE_ERROR.
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    // The file's size, end test, position, seek and flush. A size (the file's low 32 bits) of
    // 2 GB or more reads as -1, as does a size that cannot be had.
    int32_t GetSize() override;
    bool IsAtEnd() override;
    int32_t Tell() override;
    bool Seek(int32_t offset, int32_t origin) override;
    bool Flush() override;
    // Clears the state and the file's recorded error.
    void ClearError() override;
    // Clears the name and closes the file.
    void Close() override;

    // Opens the file; success takes the name as the stream's, failure sets STATE_FILE_ERROR.
    bool Open(const char* name, uint32_t mode, uint32_t flags);
    // The same through TGFile::OpenBelow: `relative` below `folder`, no link followed.
    bool OpenBelow(const char* folder, const char* relative, uint32_t mode, uint32_t flags);

    TGFile& GetFile() { return *file_; }

private:
    TGFile* file_;
};
