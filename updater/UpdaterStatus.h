#pragma once
// The text the updater shows under "copying": the destination of the file being copied, then
// "Copy complete...". Written by the copy thread, read by the window, both under one mutex.

#include <cstdio>
#include <mutex>
#include <string>

class UpdaterStatus {
public:
    // `echo` receives every new text as a line (standard output in the program; null for none).
    explicit UpdaterStatus(std::FILE* echo = nullptr) : echo_(echo) {}

    void Set(std::string text);
    std::string Get() const;
    // Raised by each Set, so a reader can tell that the text changed.
    unsigned Revision() const;

private:
    mutable std::mutex mutex_;
    std::string text_;
    unsigned revision_ = 0;
    std::FILE* echo_;
};
