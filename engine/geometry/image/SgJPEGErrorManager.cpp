/*
 * Replaces libjpeg's exiting and printing handlers. An error formats its message into this object
 * and longjmps to the reader's jump point, and messages go to the trace. Each callback turns the
 * library's err pointer back into the whole object.
 */
#include "engine/geometry/image/SgJPEGErrorManager.h"

#include <cstring>
#include <type_traits>

#include "framework/trace/TGTrace.h"

static_assert(std::is_standard_layout_v<SgJPEGErrorManager>, "the library's handler pointer must point at the object");

SgJPEGErrorManager::SgJPEGErrorManager() : manager_{}, jump_{}, message_{} {}

jpeg_error_mgr* SgJPEGErrorManager::Install() {
    // jpeg_std_error resets every field, the warning count included, so the two callbacks must be
    // set after it.
    jpeg_std_error(&manager_);
    manager_.error_exit = ErrorExit;
    manager_.output_message = OutputMessage;
    message_[0] = '\0';
    return &manager_;
}

SgJPEGErrorManager& SgJPEGErrorManager::Of(j_common_ptr info) {
    return *reinterpret_cast<SgJPEGErrorManager*>(info->err);
}

void SgJPEGErrorManager::ErrorExit(j_common_ptr info) {
    SgJPEGErrorManager& self = Of(info);
    (*info->err->format_message)(info, self.message_);
    std::longjmp(self.jump_, 1);
}

void SgJPEGErrorManager::Fail(j_common_ptr info, const char* text) {
    SgJPEGErrorManager& self = Of(info);
    // strncpy leaves no terminator when the text fills the buffer, so the last byte is set to end
    // it.
    std::strncpy(self.message_, text, sizeof(self.message_) - 1);
    self.message_[sizeof(self.message_) - 1] = '\0';
    std::longjmp(self.jump_, 1);
}

void SgJPEGErrorManager::OutputMessage(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    TGTRACE(TGASSETMANAGER, "SgJPEGReader: %s\n", text);
}
