#pragma once
// The renderer's diagnostic channel for device failures: the texts are kept (the last one can be
// read back) and otherwise discarded, as the engine's diagnostic output does.

#include <string>

inline std::string& SgDX8LastDiagnostic() {
    static thread_local std::string text;
    return text;
}

inline void SgDX8Trace(const char* text) { SgDX8LastDiagnostic() = text; }
