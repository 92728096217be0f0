#pragma once
// TGTraceLogFileOutput: trace-stream output to a file in the base directory, written through to
// the disk and flushed at the end of every line.

#include <memory>

#include "framework/files/TGFileStream.h"
#include "framework/trace/TGTraceOutput.h"

class TGTraceLogFileOutput : public TGTraceOutput {
public:
    // Opens base directory + `name` (normalised), emptied, or appended to when `append`. A file
    // that cannot be opened leaves an output that writes nothing.
    TGTraceLogFileOutput(const char* name, bool append);

    // Writes the text as it stands; null writes nothing.
    void Print(const char* text) override;
    // Flushes the file.
    void EndLine() override;

    bool IsOpen() const { return open_; }

private:
    std::unique_ptr<TGFileStream> stream_;
    bool open_ = false;
};
