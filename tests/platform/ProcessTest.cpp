/*
 * Checks that StartProcess runs a program given by absolute path with a list of arguments, an
 * optional working folder and extra environment entries, returning id 0 when it cannot.
 * WaitForProcess waits up to a time limit and hands back the exit code, while KillProcess and
 * EndProcess stop a running program so that waiting reports its signal.
 */
#include "platform/Process.h"

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace process_test {

namespace {

using platform::StartProcess;
using platform::WaitForProcess;

// Gives -1 when the start fails; otherwise waits up to 10000 and returns the program's code,
// failing the test if the wait runs out.
int RunProgram(const std::string& program, std::vector<std::string> arguments, const char* folder = nullptr,
               std::vector<std::string> environment = {}) {
    const platform::ProcessId id = StartProcess(program, arguments, folder, environment);
    if (id == 0) {
        return -1;
    }
    int code = -1;
    EXPECT_TRUE(WaitForProcess(id, 10000, &code));
    return code;
}

TEST(Process, ArgumentsArriveAsGivenWithNoShellBetween) {
    // Each argument arrives whole: blanks, quotes and semicolons are not read by any shell.
    EXPECT_EQ(RunProgram("/usr/bin/test", {"a b; exit 3", "=", "a b; exit 3"}), 0);
    // "$HOME" is compared as written, so no variable is expanded on the way.
    EXPECT_EQ(RunProgram("/usr/bin/test", {"$HOME", "=", "$HOME"}), 0);
    // A failing comparison gives 1, which shows the program's own exit code comes back.
    EXPECT_EQ(RunProgram("/usr/bin/test", {"x", "=", "y"}), 1);
    EXPECT_EQ(StartProcess("usr/bin/test", {}, nullptr), 0) << "only absolute paths are started";
    EXPECT_EQ(StartProcess("/nonexistent/program", {}, nullptr), 0);
}

TEST(Process, RunsInTheGivenFolderWithTheGivenEnvironment) {
    halvorn::test::TempDir dir;
    dir.Write("marker", "m");
    // The relative name "marker" is found only if the program runs inside dir.
    EXPECT_EQ(RunProgram("/usr/bin/test", {"-f", "marker"}, dir.Path().c_str()), 0);
    EXPECT_EQ(RunProgram("/bin/sh", {"-c", "test \"$HALVORN_PROCESS_TEST\" = given"}, nullptr,
                         {"HALVORN_PROCESS_TEST=given"}),
              0);
    // A given entry wins over the inherited variable of the same name.
    EXPECT_EQ(RunProgram("/bin/sh", {"-c", "test \"$HOME\" = replaced"}, nullptr, {"HOME=replaced"}), 0);
}

TEST(Process, WaitsWithATimeLimitAndKills) {
    const platform::ProcessId id = StartProcess("/bin/sleep", std::vector<std::string>{"10"}, nullptr);
    ASSERT_NE(id, 0);
    int code = -1;
    // A 50 limit runs out while sleep is still running, so the wait says false.
    EXPECT_FALSE(WaitForProcess(id, 50, &code));
    platform::KillProcess(id);
    ASSERT_TRUE(WaitForProcess(id, 5000, &code));
    // A program ended by a signal reports 128 plus that signal's number, here 9 for the kill.
    EXPECT_EQ(code, 128 + 9);
    EXPECT_FALSE(WaitForProcess(id, 0, &code)) << "a collected process is gone";
}

TEST(Process, AskedToEndAProgramEndsByItsSignal) {
    const platform::ProcessId id = StartProcess("/bin/sleep", std::vector<std::string>{"10"}, nullptr);
    ASSERT_NE(id, 0);
    platform::EndProcess(id);
    int code = -1;
    ASSERT_TRUE(WaitForProcess(id, 5000, &code));
    EXPECT_EQ(code, 128 + 15);
    platform::EndProcess(0);  // no program: nothing is sent
}

}  // namespace

}  // namespace process_test
