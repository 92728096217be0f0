/*
 * Hands each piece of trace text straight to the platform's debugger output.
 */
#include "framework/trace/TGTraceDebugWindowOutput.h"

#include "platform/DebugOutput.h"

void TGTraceDebugWindowOutput::Print(const char* text) { platform::OutputDebugStringA(text); }

void TGTraceDebugWindowOutput::EndLine() {}
