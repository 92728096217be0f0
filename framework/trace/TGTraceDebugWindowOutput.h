#pragma once
// TGTraceDebugWindowOutput: trace-stream output to the debugger.

#include "framework/trace/TGTraceOutput.h"

class TGTraceDebugWindowOutput : public TGTraceOutput {
public:
    // Passes the text to the debugger; null passes nothing.
    void Print(const char* text) override;
    // The debugger needs no line ending beyond the "\n" already printed.
    void EndLine() override;
};
