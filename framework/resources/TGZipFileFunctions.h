#pragma once
// TGZipFileFunctions: the file functions through which the unzip library reads archives, served
// by the framework's own streams (a read buffer in front of a file stream).

#include <cstdint>

struct zlib_filefunc_def_s;

class TGZipFileFunctions {
public:
    // Size of the read buffer in front of each archive file.
    static constexpr std::int32_t kBufferSize = 32768;

    // Fills the library's table of file functions (no user data). Opening in the library's read
    // or "existing" mode opens the file for reading behind a read buffer; its "create" mode
    // creates the file; other modes fail. Closing deletes the stream.
    static void Fill(zlib_filefunc_def_s* functions);
};
