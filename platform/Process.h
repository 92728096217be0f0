#pragma once
// Starting other programs and watching them end. Programs are started by path with an argument
// vector, never through a shell, so no argument is ever read as a command.

#include <span>
#include <string>

namespace platform {

// A started program's process id; 0 is "none".
using ProcessId = int;

// Starts `program` (an absolute path) with `arguments` after its own path, which becomes its first
// argument. With `workingDirectory` it runs there. The environment is the caller's with the
// "NAME=value" entries of `environment` added (replacing those of the same names). The new program
// inherits no descriptor the caller opened close-on-exec. Returns its id, or 0 when `program` is not
// absolute or cannot be started.
ProcessId StartProcess(const std::string& program, std::span<const std::string> arguments, const char* workingDirectory,
                       std::span<const std::string> environment = {});

// Waits for a program this process started to end, at most `timeoutMs` milliseconds (negative: no
// limit). True when it ended, with its exit status in *exitCode (128 + signal number when a signal
// ended it); false when it still runs after the wait or is not a child of this process.
bool WaitForProcess(ProcessId id, int timeoutMs, int* exitCode);

// Ends a program this process started at once (SIGKILL); WaitForProcess still collects it.
void KillProcess(ProcessId id);

// Asks a program this process started to end, as a desktop or a service manager does (SIGTERM):
// it may end in its own order (a server removes its lock and socket files); WaitForProcess
// collects it once it has ended.
void EndProcess(ProcessId id);

// Stops a program this process started where it is, as a machine too busy to run it or a
// debugger does (SIGSTOP), and lets it go on again (SIGCONT). False when the id is not a running
// process.
bool SuspendProcess(ProcessId id);
bool ResumeProcess(ProcessId id);

// Ends the calling process at once, as a crash or a kill from outside would: no destructor, no
// buffer flush and no exit handler runs.
[[noreturn]] void KillCurrentProcess();

}  // namespace platform
