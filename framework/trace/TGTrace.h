#pragma once
// TGTrace: one diagnostic message with its category mask; TGTRACE formats and sends it to the
// debugger and the log file as "trace.opt" says.

#include <cstdarg>
#include <cstdint>

// Category bits of a message (and of the category mask in "trace.opt").
inline constexpr uint32_t TGCRITICAL = 1u << 0;
inline constexpr uint32_t TGOBJECT = 1u << 1;
inline constexpr uint32_t TGEVENT = 1u << 2;
inline constexpr uint32_t TGANIMATION = 1u << 3;
inline constexpr uint32_t TGSYSTEM = 1u << 4;
inline constexpr uint32_t TGUI = 1u << 5;
inline constexpr uint32_t TGASSETMANAGER = 1u << 6;
inline constexpr uint32_t TGCOMMUNICATION = 1u << 7;
inline constexpr uint32_t TGPYTHON = 1u << 8;
inline constexpr uint32_t TGSOUND = 1u << 9;
inline constexpr uint32_t TGINPUT = 1u << 10;
inline constexpr uint32_t TGSEQUENCE = 1u << 11;
inline constexpr uint32_t TGLOCALIZATION = 1u << 12;
inline constexpr uint32_t TGCONTROLLER = 1u << 13;
inline constexpr uint32_t TGTRACE_GAME_GENERAL = 1u << 16;
inline constexpr uint32_t TGTRACE_AI = 1u << 17;
inline constexpr uint32_t TGTRACE_MISSION = 1u << 18;
inline constexpr uint32_t TGTRACE_GAME_INTERFACE = 1u << 19;
inline constexpr uint32_t TGTRACE_AI_STATUS = 1u << 20;
inline constexpr uint32_t TGTRACE_EDITOR = 1u << 21;
inline constexpr uint32_t TGTRACE_COLLISION = 1u << 22;
inline constexpr uint32_t TGTRACE_INPUT = 1u << 23;
inline constexpr uint32_t TGTRACE_MODEL = 1u << 24;
inline constexpr uint32_t TGTRACE_LOGIC = 1u << 25;

class TGTrace {
public:
    // Flag bits of "trace.opt".
    enum : uint32_t {
        FLAG_ON = 0x01,        // tracing on
        FLAG_DEBUGGER = 0x04,  // messages go to the debugger
        FLAG_LOG_FILE = 0x08,  // messages go to the log file, flushed after each
        FLAG_BOTH = 0x10,      // both of the above
        FLAG_RAW = 0x20,       // the format text is used as it stands
        FLAG_PREFIX = 0x40,    // the names of the message's categories go before it
    };

    // Longest formatted message, in characters; longer ones are cut.
    static constexpr int32_t MAX_TEXT = 2047;

    // Sends a message: when tracing is enabled for `mask`, formats it (printf rules, or the
    // format as it stands with FLAG_RAW) and emits it. Use through TGTRACE.
    static void Print(uint32_t mask, const char* format, ...) __attribute__((format(printf, 2, 3)));

    // True when a message of `mask` would be sent: tracing is on, the format is not null, and the
    // mask is 0 or shares a bit with the category mask. The first call reads "trace.opt".
    static bool IsEnabled(uint32_t mask, const char* format);

    // The name of category bit 0 to 31; "TGTRACE(unknown)" for a bit without one.
    static const char* CategoryName(int bit);

    // Closes the log file and turns tracing off for the rest of the run.
    static void Shutdown();
    // Shutdown, then back to the state before the first message: the next one reads
    // "trace.opt" again (tests use this to start over).
    static void Reset();

    // An empty message of `mask`.
    explicit TGTrace(uint32_t mask);
    ~TGTrace();
    TGTrace(const TGTrace&) = delete;
    TGTrace& operator=(const TGTrace&) = delete;

    // Formats into the message (at most MAX_TEXT characters), replacing earlier text.
    void Format(const char* format, va_list arguments);
    // Sends the message to the debugger and the log file as the flags say.
    void Emit() const;

    // The formatted text; null before Format.
    const char* GetText() const { return text_; }
    uint32_t GetMask() const { return mask_; }

private:
    char* text_ = nullptr;
    uint32_t mask_ = 0;
};

// TGTRACE(category mask, printf format, arguments...)
#define TGTRACE(...) TGTrace::Print(__VA_ARGS__)
