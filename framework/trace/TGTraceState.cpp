#include "framework/trace/TGTraceState.h"

#include <cstdio>
#include <cstring>

#include "framework/memory/TGMemory.h"
#include "framework/platform/TGPlatform.h"
#include "framework/resources/TGInstallFolder.h"
#include "framework/trace/TGTrace.h"
#include "platform/DebugOutput.h"

namespace {

constexpr int32_t kLineCapacity = 1024;
constexpr size_t kPathCapacity = 1024;

// Reads 32 lines into the bits of `bits`, bit 0 first: a line starting with '1' sets its bit.
// False when the file ended before all 32 lines (the missing bits stay clear).
bool ReadBitLines(TGFile& file, uint32_t* bits) {
    char line[kLineCapacity];
    *bits = 0;
    for (int bit = 0; bit < 32; ++bit) {
        if (file.ReadLine(line, kLineCapacity) == nullptr) {
            return false;
        }
        if (line[0] == '1') {
            *bits |= 1u << bit;
        }
    }
    return true;
}

}  // namespace

TGTraceState& TGTraceState::Instance() {
    // Never destroyed, so that code running at exit may still trace.
    static TGTraceState* const instance = new TGTraceState;
    return *instance;
}

TGTraceState::~TGTraceState() { ShutdownLocked(); }

bool TGTraceState::IsEnabled(uint32_t mask, const char* format) {
    const std::lock_guard lock(mutex_);
    return IsEnabledLocked(mask, format);
}

bool TGTraceState::IsEnabledLocked(uint32_t mask, const char* format) {
    if (format == nullptr) {
        return false;
    }
    if (state_ == STATE_NOT_INITIALISED) {
        Initialise();
    }
    if (state_ != STATE_ON) {
        return false;
    }
    return mask == 0 || (mask & categories_) != 0;
}

void TGTraceState::Initialise() {
    state_ = STATE_OFF;
    char path[kPathCapacity] = {};
    const bool havePath = TGPlatform::Instance().BuildPath(path, OPTIONS_FILE);
    uint32_t error = 0;
    if (!havePath || !ReadOptions(path, &error)) {
        flags_ = DEFAULT_FLAGS;
        categories_ = DEFAULT_CATEGORIES;
        SetLogName(DEFAULT_LOG_NAME);
        char message[kPathCapacity + 64];
        if (error == platform::ERROR_BAD_FILE_TYPE) {
            // A fifo or device there is refused without waiting on it.
            std::snprintf(message, sizeof message, "TGTRACE options file (%s) is not a regular file.\n", path);
        } else {
            std::snprintf(message, sizeof message, "No TGTRACE options file (%s) found.\n", path);
        }
        platform::OutputDebugStringA(message);
    }
    if ((flags_ & TGTrace::FLAG_ON) == 0) {
        return;
    }
    state_ = STATE_ON;
    if ((flags_ & (TGTrace::FLAG_LOG_FILE | TGTrace::FLAG_BOTH)) != 0 && logName_ != nullptr && logName_[0] != '\0') {
        OpenLogFile();
    }
}

bool TGTraceState::ReadOptions(const char* path, uint32_t* error) {
    TGFile file;
    if (!file.Open(path, TGFile::MODE_READ, 0)) {
        *error = file.GetErrorCode();
        return false;
    }
    flags_ = 0;
    categories_ = 0;
    SetLogName("");
    if (!ReadBitLines(file, &flags_) || !ReadBitLines(file, &categories_)) {
        return true;
    }
    char line[kLineCapacity];
    if (file.ReadLine(line, kLineCapacity) != nullptr) {
        size_t length = std::strlen(line);
        while (length > 0 && (line[length - 1] == '\r' || line[length - 1] == '\n')) {
            line[--length] = '\0';
        }
        SetLogName(line);
    }
    return true;
}

void TGTraceState::OpenLogFile() {
    char path[kPathCapacity];
    if (!TGPlatform::Instance().BuildPath(path, logName_)) {
        return;
    }
    // Opened below the installation folder: a link planted at the log's name or on its way, or a
    // hard link to a file elsewhere, would make tracing overwrite whatever it leads to. A refusal
    // goes to the debugger output instead.
    const TGInstallFolder::Location location = TGInstallFolder::Locate(path);
    if (logFile_.OpenBelow(location.folder.c_str(), location.relative.c_str(), TGFile::MODE_WRITE, 0)) {
        return;
    }
    switch (logFile_.GetErrorCode()) {
        case platform::ERROR_INVALID_NAME:
            platform::OutputDebugStringA("TGTrace: the log file is a link and is not written\n");
            break;
        case platform::ERROR_TOO_MANY_LINKS:
            platform::OutputDebugStringA("TGTrace: the log file has other hard links and is not written\n");
            break;
        case platform::ERROR_BAD_FILE_TYPE:
            platform::OutputDebugStringA("TGTrace: the log file is not a regular file and is not written\n");
            break;
        default:
            break;
    }
}

void TGTraceState::SetLogName(const char* name) {
    TGFree(logName_);
    const size_t size = std::strlen(name) + 1;
    logName_ = static_cast<char*>(TGMalloc(size));
    if (logName_ != nullptr) {
        std::memcpy(logName_, name, size);
    }
}

void TGTraceState::Emit(const char* text) {
    const std::lock_guard lock(mutex_);
    if (state_ != STATE_ON || text == nullptr) {
        return;
    }
    if ((flags_ & (TGTrace::FLAG_DEBUGGER | TGTrace::FLAG_BOTH)) != 0) {
        platform::OutputDebugStringA(text);
    }
    if ((flags_ & (TGTrace::FLAG_LOG_FILE | TGTrace::FLAG_BOTH)) != 0 && logFile_.IsOpen() &&
        logFile_.GetErrorCode() == 0) {
        // All of the text, not just its first line: a multi-line message belongs in the log whole.
        logFile_.Write(text, static_cast<int32_t>(std::strlen(text)));
        logFile_.Flush();
    }
}

void TGTraceState::Shutdown() {
    const std::lock_guard lock(mutex_);
    ShutdownLocked();
}

void TGTraceState::ShutdownLocked() {
    if (logFile_.IsOpen()) {
        logFile_.Close();
    }
    state_ = STATE_OFF;
    TGFree(logName_);
    logName_ = nullptr;
}

void TGTraceState::Reset() {
    const std::lock_guard lock(mutex_);
    ShutdownLocked();
    logFile_.ResetError();
    flags_ = 0;
    categories_ = 0;
    state_ = STATE_NOT_INITIALISED;
}

uint32_t TGTraceState::GetFlags() {
    const std::lock_guard lock(mutex_);
    return flags_;
}

uint32_t TGTraceState::GetCategories() {
    const std::lock_guard lock(mutex_);
    return categories_;
}

int32_t TGTraceState::GetState() {
    const std::lock_guard lock(mutex_);
    return state_;
}
