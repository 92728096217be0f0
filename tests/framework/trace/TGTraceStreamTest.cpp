/*
 * Tests for TGTraceStream, which reads "TGTraceStream.cfg" from the working directory into a list
 * of outputs (DebugWindow, LogFile(name)) and type filters (ShowType, ExcludeType), then sends
 * each Write as "type: message" plus a line feed to every output. ReadConfig has to run before the
 * outputs and filters exist. The fixture runs each test in its own temporary folder as the working
 * directory, gathers debugger text into debugger_, and resets the stream's settings on both sides
 * of the test.
 */
#include "framework/trace/TGTraceStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "framework/platform/TGPlatform.h"
#include "framework/trace/TGTraceLogFileOutput.h"
#include "platform/DebugOutput.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"

namespace tg_trace_stream_test {

namespace {

namespace fs = std::filesystem;
using halvorn::test::TempDir;

class TGTraceStreamTest : public testing::Test {
protected:
    // The stream's settings start over before each test and are dropped after it (resetStream_).
    void SetUp() override { TGTraceStream::Reset(); }

    TempDir temp_;
    // cwd_ uses temp_.Path() in its initializer, so it must be declared after temp_. It is also
    // destroyed before temp_, so the old directory is back before the folder goes.
    halvorn::test::ScopedWorkingDir cwd_{temp_.Path()};
    halvorn::test::ScopeExit resetStream_{[] { TGTraceStream::Reset(); }};
    std::string debugger_;
    // sink_ comes after debugger_, so it is destroyed first and its lambda never appends to a
    // destroyed string.
    halvorn::test::ScopedDebugOutput sink_{[this](std::string_view text) { debugger_.append(text); }};
};

// With no config file, ReadConfig returns false and no filter applies, so every type counts as
// enabled. Write still produces nothing, because there is no output.
TEST_F(TGTraceStreamTest, WithoutConfigurationThereAreNoOutputsAndNoFilters) {
    EXPECT_FALSE(TGTraceStream::ReadConfig());
    EXPECT_EQ(TGTraceStream::GetOutputCount(), 0);
    EXPECT_TRUE(TGTraceStream::IsTypeEnabled("TGInputManager"));
    TGTraceStream::Write("TGInputManager", "nothing to write to");
    EXPECT_EQ(debugger_, "");
}

// The config shows that a '#' comment may follow the value, that tabs and blanks around names are
// dropped, and that a CRLF line end is accepted.
TEST_F(TGTraceStreamTest, MessagesReachEveryOutputAsOneLine) {
    temp_.Write("TGTraceStream.cfg",
                "# trace outputs\n"
                "Outputs: DebugWindow,\t LogFile(Input.log)  # both\r\n");
    ASSERT_TRUE(TGTraceStream::ReadConfig());
    ASSERT_EQ(TGTraceStream::GetOutputCount(), 2);
    // Valid indexes run from 0 to GetOutputCount() - 1, and anything outside that gives null.
    EXPECT_EQ(TGTraceStream::GetOutput(2), nullptr);
    EXPECT_EQ(TGTraceStream::GetOutput(-1), nullptr);
    TGTraceStream::Write("TGInputManager", "key down 30");
    // A line feed inside the message goes out unchanged, and only one line feed is added at the
    // end. An empty message writes nothing at all.
    TGTraceStream::Write("TGSoundManager", "two\nlines");
    TGTraceStream::Write("TGSoundManager", "");
    const std::string expected = "TGInputManager: key down 30\nTGSoundManager: two\nlines\n";
    EXPECT_EQ(debugger_, expected);
    // The log file's name is normalised below the base directory.
    EXPECT_EQ(TempDir::Read(temp_.Path() / "input.log"), expected);
    EXPECT_EQ(TGTraceStream::GetOutput(0)->GetTypeName(), nullptr);
}

TEST_F(TGTraceStreamTest, TypeFiltersIgnoreCase) {
    struct Case {
        const char* config;
        const char* type;
        bool enabled;
    };
    const Case cases[] = {
        {"ExcludeType: Sound\n", "sound", false},
        {"ExcludeType: Sound\n", "Input", true},
        {"ShowType: TGInputManager, TGSoundManager\n", "tginputmanager", true},
        {"ShowType: TGInputManager, TGSoundManager\n", "TGNetwork", false},
        {"ShowType: A\nShowType: B\n", "b", true},
        {"ShowType: A, B\nExcludeType: b\n", "B", false},
        {"showtype: A\n", "Z", true},            // lines are recognised case-sensitively
        {"ShowType A\n", "Z", true},             // no colon: no value
        {"# ShowType: A\n", "Z", true},          // a comment
        {"ShowType: # A\n", "Z", true},          // the comment starts before the names
        {"ShowType: A  ,\t B \r\n", "B", true},  // blanks around names are not part of them
    };
    // Each case rewrites the file and reads it again, so no case carries over another's filters.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.config << c.type);
        temp_.Write("TGTraceStream.cfg", c.config);
        // A case that lists a type under both ShowType and ExcludeType shows that exclusion wins,
        // whatever the case of the letters.
        ASSERT_TRUE(TGTraceStream::ReadConfig());
        EXPECT_EQ(TGTraceStream::IsTypeEnabled(c.type), c.enabled);
    }
}

TEST_F(TGTraceStreamTest, ReadingAgainReplacesOutputsAndFilters) {
    // A duplicate output name is not merged: two DebugWindow entries make two outputs.
    temp_.Write("TGTraceStream.cfg", "Outputs: DebugWindow, DebugWindow\nExcludeType: X\n");
    ASSERT_TRUE(TGTraceStream::ReadConfig());
    EXPECT_EQ(TGTraceStream::GetOutputCount(), 2);
    temp_.Write("TGTraceStream.cfg", "Outputs: DebugWindow\n");
    ASSERT_TRUE(TGTraceStream::ReadConfig());
    EXPECT_EQ(TGTraceStream::GetOutputCount(), 1);
    // Reading again dropped the earlier ExcludeType: X, since the new file has no filter lines.
    EXPECT_TRUE(TGTraceStream::IsTypeEnabled("X"));
    TGTraceStream::DeleteAllOutputs();
    EXPECT_EQ(TGTraceStream::GetOutputCount(), 0);
}

TEST_F(TGTraceStreamTest, UnknownOrIncompleteOutputsAreSkipped) {
    // Printer is not a known output, "LogFile" has no parentheses and "LogFile()" has an empty
    // name. Only DebugWindow is left.
    temp_.Write("TGTraceStream.cfg", "Outputs: Printer, LogFile, LogFile(), DebugWindow\n");
    ASSERT_TRUE(TGTraceStream::ReadConfig());
    EXPECT_EQ(TGTraceStream::GetOutputCount(), 1);
}

TEST_F(TGTraceStreamTest, LogFileThatCannotOpenWritesNothing) {
    temp_.Write("TGTraceStream.cfg", "Outputs: LogFile(no-such-folder/x.log), DebugWindow\n");
    ASSERT_TRUE(TGTraceStream::ReadConfig());
    // A log file that failed to open still counts as an output, but it writes nothing. The
    // debugger output keeps working.
    ASSERT_EQ(TGTraceStream::GetOutputCount(), 2);
    TGTraceStream::Write("T", "text");
    EXPECT_EQ(debugger_, "T: text\n");
}

TEST_F(TGTraceStreamTest, LogFileOutputEmptiesOrAppends) {
    temp_.Write("kept.log", "old\n");
    {
        // The second argument true appends to the existing file. The block ends the output's life,
        // so the file is closed before it is read.
        TGTraceLogFileOutput output("kept.log", true);
        ASSERT_TRUE(output.IsOpen());
        output.Print("new\n");
        output.EndLine();
    }
    // EndLine added no extra line feed after "new\n".
    EXPECT_EQ(TempDir::Read(temp_.Path() / "kept.log"), "old\nnew\n");
    {
        // With false, the old content is thrown away, and Print writes "fresh" with no line feed
        // added.
        TGTraceLogFileOutput output("kept.log", false);
        output.Print("fresh");
    }
    EXPECT_EQ(TempDir::Read(temp_.Path() / "kept.log"), "fresh");
}

}  // namespace

}  // namespace tg_trace_stream_test
