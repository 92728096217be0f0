#pragma once
// TGTraceState: the process-wide switches of tracing read from "trace.opt", and the log file.

#include <cstdint>
#include <mutex>

#include "framework/files/TGFile.h"

class TGTraceState {
public:
    // State values.
    enum : int32_t { STATE_OFF = -1, STATE_NOT_INITIALISED = 0, STATE_ON = 1 };

    // Defaults when "trace.opt" cannot be opened.
    static constexpr uint32_t DEFAULT_FLAGS = 0x05;
    static constexpr uint32_t DEFAULT_CATEGORIES = 0xFFFFFFFFu;
    static constexpr const char* DEFAULT_LOG_NAME = "app.log";
    static constexpr const char* OPTIONS_FILE = "trace.opt";

    // The program's one instance, made on first use and kept to the end of the process.
    static TGTraceState& Instance();

    TGTraceState() = default;
    ~TGTraceState();
    TGTraceState(const TGTraceState&) = delete;
    TGTraceState& operator=(const TGTraceState&) = delete;

    // The enabled test of TGTrace::IsEnabled; initialises on first use.
    bool IsEnabled(uint32_t mask, const char* format);
    // Sends finished text to the debugger and the log file as the flags say. The whole text
    // reaches the log, however many lines it has.
    void Emit(const char* text);
    // Closes the log file; tracing stays off.
    void Shutdown();
    // Shutdown, then not yet initialised again.
    void Reset();

    uint32_t GetFlags();
    uint32_t GetCategories();
    int32_t GetState();

private:
    bool IsEnabledLocked(uint32_t mask, const char* format);
    void Initialise();
    // Reads the options; false when the file cannot be opened, with the open's error in `error`.
    bool ReadOptions(const char* path, uint32_t* error);
    void OpenLogFile();
    void SetLogName(const char* name);
    void ShutdownLocked();

    std::mutex mutex_;
    int32_t state_ = STATE_NOT_INITIALISED;
    TGFile logFile_;
    char* logName_ = nullptr;
    uint32_t flags_ = 0;
    uint32_t categories_ = 0;
};
