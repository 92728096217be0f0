#pragma once
// libjpeg's error handler for the engine's JPEG reader. The library's own handler ends the process
// on an error; this one jumps back to the reader, which destroys the decompressor and reports the
// read as failed. Messages (warnings included) go to the trace log, never to standard error.

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

class SgJPEGErrorManager {
public:
    SgJPEGErrorManager();
    SgJPEGErrorManager(const SgJPEGErrorManager&) = delete;
    SgJPEGErrorManager& operator=(const SgJPEGErrorManager&) = delete;

    // Fills the library's standard handler, puts the jump and the trace output in its place and
    // returns it for the decompressor's `err`. Clears the last message.
    jpeg_error_mgr* Install();

    // Where errors jump to. The reader sets it with setjmp right before it calls the library; a
    // jump arrives with the value 1.
    std::jmp_buf& GetJump() { return jump_; }

    // Text of the error that caused the last jump; empty before any.
    const char* GetMessage() const { return message_; }
    // Warnings the library gave since Install (corrupt or cut data it decoded past).
    long GetWarningCount() const { return manager_.num_warnings; }

    // Ends the library call in progress as an error of the reader's own (for example a limit the
    // picture exceeds): keeps `text` as the message and jumps.
    [[noreturn]] static void Fail(j_common_ptr info, const char* text);

private:
    static SgJPEGErrorManager& Of(j_common_ptr info);
    [[noreturn]] static void ErrorExit(j_common_ptr info);
    static void OutputMessage(j_common_ptr info);

    // First, so that the library's pointer to it is also a pointer to this object.
    jpeg_error_mgr manager_;
    std::jmp_buf jump_;
    char message_[JMSG_LENGTH_MAX];
};
