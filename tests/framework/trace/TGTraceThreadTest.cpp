/*
 * Four threads each send fifty two-line TGTRACE messages to a log file and fifty TGTraceStream
 * writes to the debugger, all at once. The test checks that no message is split, interleaved or
 * lost. It uses no fixture: it changes the working directory, the debugger sink and the base
 * directory by hand, and restores them at the end.
 */
#include "framework/trace/TGTrace.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/platform/TGPlatform.h"
#include "framework/trace/TGTraceStream.h"
#include "platform/DebugOutput.h"
#include "tests/support/TempDir.h"

namespace tg_trace_thread_test {

namespace {

using halvorn::test::TempDir;

TEST(TGTraceThreads, MessagesFromManyThreadsReachTheLogWhole) {
    const TempDir temp;
    std::string options;
    for (int bit = 0; bit < 64; ++bit) {
        // Flags: on and log file (bits 0 and 3); every category.
        options += (bit < 32 ? (bit == 0 || bit == 3) : true) ? "1\n" : "0\n";
    }
    // Flags 9 (bits 0 and 3) send TGTRACE text only to the log, so the debugger receives only the
    // stream's "Worker" lines.
    options += "app.log\n";
    temp.Write("trace.opt", options);
    temp.Write("TGTraceStream.cfg", "Outputs: DebugWindow\n");
    std::string debugger;
    // The old sink is kept so it can be put back once the threads are done.
    const platform::DebugOutputSink previous =
        platform::SetDebugOutputSink([&](std::string_view text) { debugger.append(text); });
    {
        const halvorn::test::ScopedWorkingDir cwd(temp.Path());
        // The base directory is read again after the working directory changes, so that
        // "trace.opt" is found in the temporary folder.
        TGPlatform::Instance().RefreshBaseDirectory();
        // Reset makes the first trace in a thread read the new options.
        TGTrace::Reset();
        ASSERT_TRUE(TGTraceStream::ReadConfig());

        constexpr int kThreads = 4;
        constexpr int kMessages = 50;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t] {
                for (int m = 0; m < kMessages; ++m) {
                    TGTRACE(TGSYSTEM, "thread %d message %d\nsecond line %d\n", t, m, m);
                    if (TGTraceStream::IsTypeEnabled("Worker")) {
                        TGTraceStream::Write("Worker", "line");
                    }
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        // Both are reset while the working directory is still the temporary one, before the log is
        // read.
        TGTrace::Reset();
        TGTraceStream::Reset();

        std::istringstream log(TempDir::Read(temp.Path() / "app.log"));
        std::string first;
        std::string second;
        int count = 0;
        while (std::getline(log, first) && std::getline(log, second)) {
            // Each message's two lines stay together.
            ASSERT_EQ(first.rfind("thread ", 0), 0u) << first;
            const std::string number = first.substr(first.rfind(' ') + 1);
            EXPECT_EQ(second, "second line " + number);
            ++count;
        }
        EXPECT_EQ(count, kThreads * kMessages);
        std::istringstream lines(debugger);
        std::string line;
        int written = 0;
        while (std::getline(lines, line)) {
            EXPECT_EQ(line, "Worker: line");
            ++written;
        }
        EXPECT_EQ(written, kThreads * kMessages);
    }
    platform::SetDebugOutputSink(previous);
    // The working directory was restored when the block ended, so the base directory is refreshed
    // once more.
    TGPlatform::Instance().RefreshBaseDirectory();
}

}  // namespace

}  // namespace tg_trace_thread_test
