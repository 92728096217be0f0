/*
 * Each member takes the one mutex, so the copy thread's Set never overlaps the window's Get or
 * Revision, and Set flushes each echoed text.
 */
#include "updater/UpdaterStatus.h"

#include <utility>

void UpdaterStatus::Set(std::string text) {
    std::lock_guard lock(mutex_);
    text_ = std::move(text);
    ++revision_;
    if (echo_ != nullptr) {
        std::fprintf(echo_, "%s\n", text_.c_str());
        std::fflush(echo_);
    }
}

std::string UpdaterStatus::Get() const {
    std::lock_guard lock(mutex_);
    return text_;
}

unsigned UpdaterStatus::Revision() const {
    std::lock_guard lock(mutex_);
    return revision_;
}
