/*
 * Starts `program` as a child and waits at most `timeoutMs` for it: -2 when it never started, -1
 * when it was killed after overrunning, otherwise its own exit code.
 */
#include "tests/support/ChildProgram.h"

#include "platform/Process.h"

namespace halvorn::test {

int RunToTheEnd(const std::string& program, const std::vector<std::string>& arguments, const char* folder,
                std::span<const std::string> environment, int timeoutMs) {
    const platform::ProcessId id = platform::StartProcess(program, arguments, folder, environment);
    if (id == 0) {
        return -2;
    }
    int exitCode = -1;
    if (!platform::WaitForProcess(id, timeoutMs, &exitCode)) {
        platform::KillProcess(id);
        // The unlimited wait (-1) after the kill lets the ended child be collected before
        // returning.
        platform::WaitForProcess(id, -1, &exitCode);
        return -1;
    }
    return exitCode;
}

}  // namespace halvorn::test
