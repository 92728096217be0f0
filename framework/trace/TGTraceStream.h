#pragma once
// TGTraceStream: trace types filtered by name and written to the outputs that
// "TGTraceStream.cfg" names (the debugger window, log files). Separate from TGTRACE.

#include <cstdint>

class TGTraceOutput;

class TGTraceStream {
public:
    static constexpr const char* CONFIG_FILE = "TGTraceStream.cfg";

    // Reads "TGTraceStream.cfg" from the base directory, replacing the outputs and type sets of
    // an earlier reading. Lines (at most 1024 bytes, "#" starts a comment) are recognised by their
    // beginning, the value following the first ':':
    //   Outputs: DebugWindow, LogFile(name) ...   ShowType: names ...   ExcludeType: names ...
    // False when the file cannot be opened (then there are no outputs and no filters).
    static bool ReadConfig();
    // Deletes every output.
    static void DeleteAllOutputs();
    // Deletes the outputs and empties both type sets.
    static void Reset();

    // True unless ShowType names types and not this one, or ExcludeType names it (names compare
    // ignoring case).
    static bool IsTypeEnabled(const char* typeName);
    // Writes "<type>: <text>\n" to every output in order; an empty text writes nothing.
    static void Write(const char* typeName, const char* text);

    static int32_t GetOutputCount();
    // The output at `index`, null outside 0 to count - 1.
    static TGTraceOutput* GetOutput(int32_t index);
};
