/*
 * Adapts the unzip library's table of file callbacks to the framework's streams. Each callback
 * receives the handle OpenFile returned and forwards the call to the matching TGStream method. The
 * library's unsigned sizes and offsets are checked against the 32-bit stream interface. Failures
 * are turned into the values the library tests for: a 0-byte count, -1, or a nonzero status. The
 * opaque pointer is left null, so every callback ignores its first argument.
 */
#include "framework/resources/TGZipFileFunctions.h"

#include <climits>

#include <minizip/ioapi.h>

#include "framework/files/TGBufferStream.h"
#include "framework/files/TGFileStream.h"

namespace {

TGStream* AsStream(voidpf stream) { return static_cast<TGStream*>(stream); }

voidpf ZCALLBACK OpenFile(voidpf, const char* name, int mode) {
    std::uint32_t fileMode = 0;
    // EXISTING is tested before CREATE, so a mode that has both opens the file for reading.
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) == ZLIB_FILEFUNC_MODE_READ ||
        (mode & ZLIB_FILEFUNC_MODE_EXISTING) != 0) {
        fileMode = TGFile::MODE_READ;
    } else if ((mode & ZLIB_FILEFUNC_MODE_CREATE) != 0) {
        fileMode = TGFile::MODE_WRITE;
    }
    // A mode that is neither read nor create leaves fileMode at 0 and opens nothing.
    if (name == nullptr || fileMode == 0) {
        return nullptr;
    }
    auto* file = new TGFileStream(name, fileMode, 0);
    if (file->GetError() != TGStream::STATE_OK) {
        delete file;
        return nullptr;
    }
    // A file opened for writing is handed back without a buffer in front of it.
    if (fileMode != TGFile::MODE_READ) {
        return file;
    }
    // The library reads headers a few bytes at a time; the buffer turns those into large reads.
    return new TGBufferStream(file, TGZipFileFunctions::kBufferSize, TGBufferStream::DIRECTION_READ);
}

uLong ZCALLBACK ReadFile(voidpf, voidpf stream, void* buffer, uLong size) {
    // A count above INT32_MAX does not fit the stream's 32-bit count, so it is refused as a
    // zero-byte read; a negative stream result also becomes 0.
    if (stream == nullptr || size > static_cast<uLong>(INT32_MAX)) {
        return 0;
    }
    const std::int32_t read = AsStream(stream)->Read(buffer, static_cast<std::int32_t>(size));
    return read > 0 ? static_cast<uLong>(read) : 0;
}

uLong ZCALLBACK WriteFile(voidpf, voidpf stream, const void* buffer, uLong size) {
    if (stream == nullptr || size > static_cast<uLong>(INT32_MAX)) {
        return 0;
    }
    const std::int32_t written = AsStream(stream)->Write(buffer, static_cast<std::int32_t>(size));
    return written > 0 ? static_cast<uLong>(written) : 0;
}

long ZCALLBACK TellFile(voidpf, voidpf stream) { return stream == nullptr ? -1 : AsStream(stream)->Tell(); }

long ZCALLBACK SeekFile(voidpf, voidpf stream, uLong offset, int origin) {
    // The offset has to fit the stream's signed 32-bit offset.
    if (stream == nullptr || offset > static_cast<uLong>(INT32_MAX)) {
        return -1;
    }
    std::int32_t streamOrigin = 0;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET:
            streamOrigin = TGStream::ORIGIN_BEGIN;
            break;
        case ZLIB_FILEFUNC_SEEK_CUR:
            streamOrigin = TGStream::ORIGIN_CURRENT;
            break;
        case ZLIB_FILEFUNC_SEEK_END:
            streamOrigin = TGStream::ORIGIN_END;
            break;
        default:
            return -1;
    }
    TGStream* s = AsStream(stream);
    if (s->Seek(static_cast<std::int32_t>(offset), streamOrigin)) {
        return 0;
    }
    // Success is 0. On failure the stream's error state is returned, or -1 when that state is 0,
    // so a failed seek never reads as success.
    const std::int32_t error = s->GetError();
    return error != 0 ? error : -1;
}

int ZCALLBACK CloseFile(voidpf, voidpf stream) {
    if (stream == nullptr) {
        return -1;
    }
    // Deletes the handle exactly as OpenFile returned it, the read buffer in read mode and the
    // file stream in write mode.
    delete AsStream(stream);
    return 0;
}

int ZCALLBACK TestError(voidpf, voidpf stream) { return stream == nullptr ? -1 : AsStream(stream)->GetError(); }

}  // namespace

void TGZipFileFunctions::Fill(zlib_filefunc_def_s* functions) {
    functions->zopen_file = OpenFile;
    functions->zread_file = ReadFile;
    functions->zwrite_file = WriteFile;
    functions->ztell_file = TellFile;
    functions->zseek_file = SeekFile;
    functions->zclose_file = CloseFile;
    functions->zerror_file = TestError;
    // No user data is passed, so the first argument of every callback stays unused.
    functions->opaque = nullptr;
}
