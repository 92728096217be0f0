/*
 * Adapts a TGFile to the TGStream interface. The stream owns its TGFile from construction to
 * destruction. Size, position, seek and flush go straight to the file, while opening, reading and
 * writing also record STATE_FILE_ERROR in the stream's state when they fail or come up short.
 */
#include "framework/files/TGFileStream.h"

#include <cstdint>

TGFileStream::TGFileStream() : file_(new TGFile) {}

TGFileStream::TGFileStream(const char* name, uint32_t mode, uint32_t flags) : file_(new TGFile) {
    // A failed open only sets the state, so callers check GetError after constructing.
    TGFileStream::Open(name, mode, flags);
}

TGFileStream::~TGFileStream() {
    // Clears the name and closes the file before it is deleted.
    TGFileStream::Close();
    delete file_;
}

bool TGFileStream::Open(const char* name, uint32_t mode, uint32_t flags) {
    if (!file_->Open(name, mode, flags)) {
        SetError(STATE_FILE_ERROR);
        return false;
    }
    SetName(name);
    return true;
}

bool TGFileStream::OpenBelow(const char* folder, const char* relative, uint32_t mode, uint32_t flags) {
    if (!file_->OpenBelow(folder, relative, mode, flags)) {
        SetError(STATE_FILE_ERROR);
        return false;
    }
    // The name comes from the file as it reports it, not from `relative`.
    SetName(file_->GetName());
    return true;
}

int32_t TGFileStream::Read(void* buffer, int32_t count) {
    const int32_t read = file_->Read(buffer, count);
    // The short count is still returned, so the caller gets the bytes that did arrive.
    if (read != count) {
        SetError(STATE_FILE_ERROR);
    }
    return read;
}

int32_t TGFileStream::Write(const void* buffer, int32_t count) {
    const int32_t written = file_->Write(buffer, count);
    if (written != count) {
        SetError(STATE_FILE_ERROR);
    }
    return written;
}

int32_t TGFileStream::GetSize() {
    const uint32_t size = file_->GetSize();
    // A size past the signed range would otherwise read as some negative or small number.
    return size > static_cast<uint32_t>(INT32_MAX) ? -1 : static_cast<int32_t>(size);
}

bool TGFileStream::IsAtEnd() { return file_->IsAtEnd(); }

int32_t TGFileStream::Tell() { return file_->Tell(); }

bool TGFileStream::Seek(int32_t offset, int32_t origin) { return file_->Seek(offset, origin); }

bool TGFileStream::Flush() { return file_->Flush(); }

void TGFileStream::ClearError() {
    TGStream::ClearError();
    file_->ResetError();
}

void TGFileStream::Close() {
    TGStream::Close();
    file_->Close();
}
