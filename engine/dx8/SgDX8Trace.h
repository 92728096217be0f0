#pragma once
// The renderer's diagnostic channel for device failures: the texts are kept (the last one can be
// read back) and otherwise discarded, as the engine's diagnostic output does.

#include <cstdio>
#include <string>

#include "engine/dx8/SgDX8ErrorName.h"

inline std::string& SgDX8LastDiagnostic() {
    static thread_local std::string text;
    return text;
}

inline void SgDX8Trace(const char* text) { SgDX8LastDiagnostic() = text; }

// A failure text whose one "%s" is the name of the device layer's result.
inline void SgDX8TraceResult(const char* format, std::int32_t result) {
    char text[256];
    std::snprintf(text, sizeof text, format, GetD3DErrorName(result));
    SgDX8Trace(text);
}
