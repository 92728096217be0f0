/*
 * Tests for TGTRACE and TGTrace. On the first trace, TGTrace reads "trace.opt" from the base
 * directory: 32 flag lines, 32 category lines (bit 0 first), then the log file's name. The flags
 * choose whether tracing is on, whether the debugger, the log or both get the text, and whether
 * the format is kept raw or given a category prefix. A message passes when its mask shares a bit
 * with the enabled categories, or when its mask is 0. The fixture gives each test a fresh working
 * directory and captured debugger output. TGTrace::Reset makes the next trace read the options
 * again.
 */
#include "framework/trace/TGTrace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/platform/TGPlatform.h"
#include "framework/trace/TGTraceState.h"
#include "platform/DebugOutput.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"

namespace tg_trace_test {

namespace {

namespace fs = std::filesystem;
using halvorn::test::TempDir;

// "trace.opt": 32 flag lines, 32 category lines (bit 0 first), then the log file's name.
std::string Options(uint32_t flags, uint32_t categories, const std::string& logName, const char* lineEnd = "\n") {
    // Each word becomes 32 "0"/"1" lines, lowest bit first. For example, flags 9 give "1", "0",
    // "0", "1", then 28 "0" lines. The log name follows with no line end of its own.
    std::string text;
    for (const uint32_t bits : {flags, categories}) {
        for (int bit = 0; bit < 32; ++bit) {
            text += ((bits >> bit) & 1u) != 0 ? "1" : "0";
            text += lineEnd;
        }
    }
    return text + logName;
}

// Runs each test in a fresh base directory with the debugger output captured and the trace state
// back at "not yet initialised".
class TGTraceTest : public testing::Test {
protected:
    // Reads a file relative to the temporary base directory. That is where the log name from the
    // options file is resolved.
    std::string Log(const char* name = "app.log") const { return TempDir::Read(temp_.Path() / name); }

    TempDir temp_;
    // Declared after temp_ because it uses temp_.Path(). Its destructor restores the old directory
    // before temp_ removes the folder.
    halvorn::test::ScopedWorkingDir cwd_{temp_.Path()};
    halvorn::test::ScopedTraceState trace_;
    std::string debugger_;
    // Destroyed before debugger_, so captured text never lands in a dead string.
    halvorn::test::ScopedDebugOutput sink_{[this](std::string_view text) { debugger_.append(text); }};
};

TEST_F(TGTraceTest, WithoutOptionsEveryMessageGoesToTheDebuggerOnly) {
    TGTRACE(TGSYSTEM, "value %d\n", 42);
    const std::string optionsPath = std::string(TGPlatform::Instance().GetBaseDirectory()) + "trace.opt";
    // The missing file is reported once, with its full path, and the message still reaches the
    // debugger.
    EXPECT_EQ(debugger_, "No TGTRACE options file (" + optionsPath + ") found.\nvalue 42\n");
    TGTRACE(TGTRACE_LOGIC | TGCRITICAL, "%s", "second");
    EXPECT_EQ(debugger_.substr(debugger_.size() - 6), "second");
    // The defaults are flags 5 (bits 0 and 2) and every category, and no log file is created.
    EXPECT_EQ(TGTraceState::Instance().GetFlags(), 5u);
    EXPECT_EQ(TGTraceState::Instance().GetCategories(), 0xFFFFFFFFu);
    EXPECT_FALSE(fs::exists(temp_.Path() / "app.log"));
}

TEST_F(TGTraceTest, LogReceivesWholeMessagesOfEnabledCategoriesOnly) {
    temp_.Write("trace.opt", Options(TGTrace::FLAG_ON | TGTrace::FLAG_LOG_FILE, TGSYSTEM | TGTRACE_AI, "app.log"));
    TGTRACE(TGSYSTEM, "one line\n");
    // Message text is written exactly as formatted, with no line feed added. That is why "third"
    // runs straight into the next message in the log.
    TGTRACE(TGTRACE_AI, "first %s\nsecond line\nthird", "line");
    TGTRACE(TGUI, "disabled category\n");
    // TGUI alone is masked out, but TGUI | TGTRACE_AI passes because the masks share the enabled
    // TGTRACE_AI bit.
    TGTRACE(TGUI | TGTRACE_AI, "shares a bit\n");
    TGTRACE(0, "mask 0 is always on\n");
    EXPECT_EQ(Log(), "one line\nfirst line\nsecond line\nthirdshares a bit\nmask 0 is always on\n");
    EXPECT_EQ(debugger_, "");
    EXPECT_TRUE(TGTrace::IsEnabled(TGSYSTEM, "x"));
    EXPECT_FALSE(TGTrace::IsEnabled(TGUI, "x"));
    // A null second argument makes IsEnabled false even for an enabled category.
    EXPECT_FALSE(TGTrace::IsEnabled(TGSYSTEM, nullptr));
}

TEST_F(TGTraceTest, FlagBothSendsToDebuggerAndLog) {
    temp_.Write("trace.opt", Options(TGTrace::FLAG_ON | TGTrace::FLAG_BOTH, 0xFFFFFFFFu, "both.log"));
    TGTRACE(TGEVENT, "a\nb\n");
    EXPECT_EQ(debugger_, "a\nb\n");
    EXPECT_EQ(Log("both.log"), "a\nb\n");
}

TEST_F(TGTraceTest, OptionsWithCarriageReturnsAndANameWithoutLineFeed) {
    // The name is normalised below the base directory.
    temp_.Write("trace.opt", Options(TGTrace::FLAG_ON | TGTrace::FLAG_LOG_FILE, TGINPUT, "Game.LOG", "\r\n"));
    TGTRACE(TGINPUT, "pressed\n");
    EXPECT_EQ(Log("game.log"), "pressed\n");
}

TEST_F(TGTraceTest, OptionsWithFewerLinesLeaveTheRestClear) {
    // Only three flag lines: "1", "0", "1" set bits 0 and 2, giving flags 5. No category line is
    // read, so the categories are 0 and only mask 0 passes.
    temp_.Write("trace.opt", "1\n0\n1\n");
    TGTRACE(TGCRITICAL, "masked out\n");
    TGTRACE(0, "mask 0\n");
    EXPECT_EQ(debugger_, "mask 0\n");
    EXPECT_EQ(TGTraceState::Instance().GetFlags(), 5u);
    EXPECT_EQ(TGTraceState::Instance().GetCategories(), 0u);
}

TEST_F(TGTraceTest, FirstLineZeroTurnsTracingOffForTheRun) {
    temp_.Write("trace.opt", Options(TGTrace::FLAG_DEBUGGER | TGTrace::FLAG_LOG_FILE, 0xFFFFFFFFu, "app.log"));
    TGTRACE(0, "not sent\n");
    // A first flag line of 0 turns tracing off for good. A rewritten file is not read again, and
    // no log is created.
    EXPECT_EQ(TGTraceState::Instance().GetState(), TGTraceState::STATE_OFF);
    // Not read again.
    temp_.Write("trace.opt", Options(TGTrace::FLAG_ON | TGTrace::FLAG_DEBUGGER, 0xFFFFFFFFu, ""));
    TGTRACE(0, "still not sent\n");
    EXPECT_EQ(debugger_, "");
    EXPECT_FALSE(fs::exists(temp_.Path() / "app.log"));
}

TEST_F(TGTraceTest, LongMessagesAreCutAt2047Characters) {
    temp_.Write("trace.opt", Options(TGTrace::FLAG_ON | TGTrace::FLAG_LOG_FILE, 0xFFFFFFFFu, "app.log"));
    const std::string text(3000, 'x');
    TGTRACE(TGSYSTEM, "%s", text.c_str());
    // 3000 characters come out as the first 2047.
    EXPECT_EQ(Log(), std::string(2047, 'x'));
}

TEST_F(TGTraceTest, RawFlagKeepsTheFormatAsItStands) {
    temp_.Write("trace.opt", Options(TGTrace::FLAG_ON | TGTrace::FLAG_DEBUGGER | TGTrace::FLAG_RAW, 0xFFFFFFFFu, ""));
    TGTRACE(TGSYSTEM, "100%% done %d\n", 5);
    // With the raw flag, the format is not expanded: "%%" and "%d" stay as they are and the
    // argument is ignored.
    EXPECT_EQ(debugger_, "100%% done %d\n");
}

TEST_F(TGTraceTest, PrefixFlagNamesTheCategories) {
    temp_.Write("trace.opt",
                Options(TGTrace::FLAG_ON | TGTrace::FLAG_DEBUGGER | TGTrace::FLAG_PREFIX, 0xFFFFFFFFu, ""));
    // The prefix joins the names of the set bits in rising bit order, then adds ": ". Bits 4 and 5
    // give "TGSYSTEMTGUI", and bits 14 and 25 give "TGTRACE(unknown)LOGIC". Mask 0 gets no prefix.
    TGTRACE(TGSYSTEM | TGUI, "a\n");
    TGTRACE(TGTRACE_LOGIC | (1u << 14), "b\n");
    TGTRACE(0, "c\n");
    EXPECT_EQ(debugger_, "TGSYSTEMTGUI: a\nTGTRACE(unknown)LOGIC: b\nc\n");
    // All 32 bits: the joined names are cut at 255 characters.
    debugger_.clear();
    TGTRACE(0xFFFFFFFFu, "d");
    // All 32 names joined run past 255 characters. They are cut at 255, followed by ": d", for a
    // total of 258.
    ASSERT_EQ(debugger_.size(), 255u + 2 + 1);
    EXPECT_EQ(debugger_.substr(0, 20), "TGCRITICALTGOBJECTTG");
    EXPECT_EQ(debugger_.substr(255), ": d");
}

TEST_F(TGTraceTest, ShutdownClosesTheLogAndEndsTracing) {
    temp_.Write("trace.opt", Options(TGTrace::FLAG_ON | TGTrace::FLAG_LOG_FILE, 0xFFFFFFFFu, "app.log"));
    TGTRACE(TGSYSTEM, "before\n");
    // Shutdown closes the log and leaves the state STATE_OFF, so "after" is never written.
    TGTrace::Shutdown();
    TGTRACE(TGSYSTEM, "after\n");
    EXPECT_EQ(Log(), "before\n");
    EXPECT_EQ(TGTraceState::Instance().GetState(), TGTraceState::STATE_OFF);
}

TEST_F(TGTraceTest, LogNameThatCannotBeOpenedLeavesTheDebuggerWorking) {
    // The folder does not exist, so the log cannot open. FLAG_BOTH still delivers the text to the
    // debugger.
    temp_.Write("trace.opt", Options(TGTrace::FLAG_ON | TGTrace::FLAG_BOTH, 0xFFFFFFFFu, "missing-folder/app.log"));
    TGTRACE(TGSYSTEM, "still here\n");
    EXPECT_EQ(debugger_, "still here\n");
}

TEST_F(TGTraceTest, LogNamePlantedAsALinkIsNotWrittenThrough) {
    TempDir outside;
    const std::string victim = outside.Write("victim.txt", "precious");
    // The log name is a symbolic link to a file outside the folder. It is refused with a notice,
    // and the target is left unchanged.
    fs::create_symlink(victim, temp_.Path() / "app.log");
    temp_.Write("trace.opt", Options(TGTrace::FLAG_ON | TGTrace::FLAG_BOTH, 0xFFFFFFFFu, "app.log"));
    TGTRACE(TGSYSTEM, "still here\n");
    EXPECT_EQ(TempDir::Read(victim), "precious");
    EXPECT_EQ(debugger_, "TGTrace: the log file is a link and is not written\nstill here\n");
}

// "trace.opt" names "logs/app.log": with "logs" a link to a folder outside, or "app.log" a hard link
// to a file outside, the outside file would be emptied and overwritten.
TEST_F(TGTraceTest, LogThroughALinkedFolderOrIntoAHardLinkIsNotWritten) {
    TempDir outside;
    const std::string victim = outside.Write("app.log", "precious");
    // "logs" is a symbolic link to a folder outside, so the path reaches the outside "app.log"
    // through a linked folder.
    fs::create_directory_symlink(outside.Path(), temp_.Path() / "logs");
    temp_.Write("trace.opt", Options(TGTrace::FLAG_ON | TGTrace::FLAG_BOTH, 0xFFFFFFFFu, "logs/app.log"));
    TGTRACE(TGSYSTEM, "still here\n");
    EXPECT_EQ(TempDir::Read(victim), "precious");
    EXPECT_EQ(debugger_, "TGTrace: the log file is a link and is not written\nstill here\n");

    // Reset makes the next trace read "trace.opt" again and try the log afresh, now with a real
    // folder.
    TGTrace::Reset();
    debugger_.clear();
    fs::remove(temp_.Path() / "logs");
    fs::create_directory(temp_.Path() / "logs");
    // The log name now names a file with a second hard link. It is refused with its own notice.
    fs::create_hard_link(victim, temp_.Path() / "logs/app.log");
    TGTRACE(TGSYSTEM, "still here\n");
    EXPECT_EQ(TempDir::Read(victim), "precious");
    EXPECT_EQ(debugger_, "TGTrace: the log file has other hard links and is not written\nstill here\n");

    // A log of its own in the same place is written.
    TGTrace::Reset();
    // With the hard link gone, the log is a new file of its own, and it is written.
    fs::remove(temp_.Path() / "logs/app.log");
    TGTRACE(TGSYSTEM, "logged\n");
    EXPECT_EQ(Log("logs/app.log"), "logged\n");
}

TEST_F(TGTraceTest, OptionsFileThatIsAFifoIsRefusedAtOnce) {
    // A FIFO in place of the options file is rejected with a notice instead of being opened for
    // reading. The message still reaches the debugger.
    temp_.MakeFifo("trace.opt");
    TGTRACE(TGSYSTEM, "value %d\n", 7);
    const std::string optionsPath = std::string(TGPlatform::Instance().GetBaseDirectory()) + "trace.opt";
    EXPECT_EQ(debugger_, "TGTRACE options file (" + optionsPath + ") is not a regular file.\nvalue 7\n");
}

TEST(TGTraceCategories, NamesOfTheBits) {
    // One name for each bit from 0 to 31. Bits 14, 15 and 26 to 31 have no name of their own.
    const char* const names[32] = {
        "TGCRITICAL",
        "TGOBJECT",
        "TGEVENT",
        "TGANIMATION",
        "TGSYSTEM",
        "TGUI",
        "TGASSETMANAGER",
        "TGCOMMUNICATION",
        "TGPYTHON",
        "TGSOUND",
        "TGINPUT",
        "TGSEQUENCE",
        "TGLOCALIZATION",
        "TGCONTROLLER",
        "TGTRACE(unknown)",
        "TGTRACE(unknown)",
        "GAME_GENERAL",
        "AI",
        "MISSION",
        "GAME_INTERFACE",
        "AI_STATUS",
        "EDITOR",
        "COLLISION",
        "INPUT",
        "MODEL",
        "LOGIC",
        "TGTRACE(unknown)",
        "TGTRACE(unknown)",
        "TGTRACE(unknown)",
        "TGTRACE(unknown)",
        "TGTRACE(unknown)",
        "TGTRACE(unknown)",
    };
    for (int bit = 0; bit < 32; ++bit) {
        EXPECT_STREQ(TGTrace::CategoryName(bit), names[bit]) << bit;
    }
    // Indexes outside 0 to 31 give the same fallback name as the unnamed bits.
    EXPECT_STREQ(TGTrace::CategoryName(-1), "TGTRACE(unknown)");
    EXPECT_STREQ(TGTrace::CategoryName(32), "TGTRACE(unknown)");
    // The mask constants match the table's positions: LOGIC at bit 25, TGCONTROLLER at 13,
    // GAME_GENERAL at 16.
    EXPECT_EQ(TGTRACE_LOGIC, 1u << 25);
    EXPECT_EQ(TGCONTROLLER, 1u << 13);
    EXPECT_EQ(TGTRACE_GAME_GENERAL, 1u << 16);
}

}  // namespace

}  // namespace tg_trace_test
