#pragma once
// TGTraceOutput: one destination of trace-stream messages (the debugger window, a log file).

class TGTraceOutput {
public:
    TGTraceOutput() = default;
    virtual ~TGTraceOutput() = default;
    TGTraceOutput(const TGTraceOutput&) = delete;
    TGTraceOutput& operator=(const TGTraceOutput&) = delete;

    // Writes a piece of the current line.
    virtual void Print(const char* text) = 0;
    // Ends the current line (after its "\n" was printed).
    virtual void EndLine() = 0;

    // The trace type of the message being written; null between messages. Not copied: the
    // caller's text must outlive the message.
    const char* GetTypeName() const { return typeName_; }
    void SetTypeName(const char* typeName) { typeName_ = typeName; }

private:
    const char* typeName_ = nullptr;
};
