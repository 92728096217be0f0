/*
 * Print asks the shared TGTraceState whether the mask is enabled, then builds a TGTrace on the
 * stack. It formats into an owned TGMalloc copy and emits it. Emit sends nothing until Format has
 * stored a text.
 */
#include "framework/trace/TGTrace.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "framework/memory/TGMemory.h"
#include "framework/trace/TGTraceState.h"

namespace {

// Indexed by bit number, matching the header's category constants. Null entries are bits that have
// no name.
constexpr const char* kCategoryNames[32] = {
    "TGCRITICAL",      "TGOBJECT",  "TGEVENT",      "TGANIMATION", "TGSYSTEM",   "TGUI",           "TGASSETMANAGER",
    "TGCOMMUNICATION", "TGPYTHON",  "TGSOUND",      "TGINPUT",     "TGSEQUENCE", "TGLOCALIZATION", "TGCONTROLLER",
    nullptr,           nullptr,     "GAME_GENERAL", "AI",          "MISSION",    "GAME_INTERFACE", "AI_STATUS",
    "EDITOR",          "COLLISION", "INPUT",        "MODEL",       "LOGIC",      nullptr,          nullptr,
    nullptr,           nullptr,     nullptr,        nullptr,
};

constexpr size_t kMaxPrefix = 255;

// The names of the message's categories, joined without separator and cut at kMaxPrefix characters.
std::string CategoryPrefix(uint32_t mask) {
    std::string prefix;
    for (int bit = 0; bit < 32; ++bit) {
        if ((mask & (1u << bit)) != 0) {
            prefix += TGTrace::CategoryName(bit);
        }
    }
    // Unnamed bits add "TGTRACE(unknown)" each, so a wide mask can run long.
    if (prefix.size() > kMaxPrefix) {
        prefix.resize(kMaxPrefix);
    }
    return prefix;
}

}  // namespace

void TGTrace::Print(uint32_t mask, const char* format, ...) {
    // Testing before va_start means a disabled category formats nothing.
    if (!IsEnabled(mask, format)) {
        return;
    }
    TGTrace message(mask);
    va_list arguments;
    va_start(arguments, format);
    message.Format(format, arguments);
    va_end(arguments);
    message.Emit();
}

bool TGTrace::IsEnabled(uint32_t mask, const char* format) { return TGTraceState::Instance().IsEnabled(mask, format); }

const char* TGTrace::CategoryName(int bit) {
    if (bit < 0 || bit >= 32 || kCategoryNames[bit] == nullptr) {
        return "TGTRACE(unknown)";
    }
    return kCategoryNames[bit];
}

void TGTrace::Shutdown() { TGTraceState::Instance().Shutdown(); }

void TGTrace::Reset() { TGTraceState::Instance().Reset(); }

TGTrace::TGTrace(uint32_t mask) : mask_(mask) {}

TGTrace::~TGTrace() { TGFree(text_); }

void TGTrace::Format(const char* format, va_list arguments) {
    if (format == nullptr) {
        return;
    }
    // One extra byte holds the terminator, so vsnprintf cuts the output at MAX_TEXT characters.
    char local[MAX_TEXT + 1];
    if ((TGTraceState::Instance().GetFlags() & FLAG_RAW) != 0) {
        // Going through "%s" prints the format's '%' signs literally and ignores the arguments.
        std::snprintf(local, sizeof local, "%s", format);
    } else if (std::vsnprintf(local, sizeof local, format, arguments) < 0) {
        local[0] = '\0';
    }
    const size_t size = std::strlen(local) + 1;
    auto* copy = static_cast<char*>(TGMalloc(size));
    // When allocation fails, the earlier text stays in place.
    if (copy == nullptr) {
        return;
    }
    std::memcpy(copy, local, size);
    TGFree(text_);
    text_ = copy;
}

void TGTrace::Emit() const {
    if (text_ == nullptr) {
        return;
    }
    TGTraceState& state = TGTraceState::Instance();
    if ((state.GetFlags() & FLAG_PREFIX) == 0) {
        state.Emit(text_);
        return;
    }
    std::string prefixed = CategoryPrefix(mask_);
    // Mask 0 gives no names and no separator. Bits 0 and 1 give "TGCRITICALTGOBJECT: text".
    if (!prefixed.empty()) {
        prefixed += ": ";
    }
    prefixed += text_;
    state.Emit(prefixed.c_str());
}
