/*
 * Starts, waits for and signals child processes by numeric id. StartProcess builds the argument
 * and environment arrays, then spawns with posix_spawn and an optional working directory.
 * WaitForProcess reaps the child, either blocking or polling up to a deadline. The remaining
 * functions send one signal each and refuse ids of 0 or below.
 */
#include "platform/Process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace platform {

ProcessId StartProcess(const std::string& program, std::span<const std::string> arguments, const char* workingDirectory,
                       std::span<const std::string> environment) {
    // Only an absolute program path is accepted, since posix_spawn does not search PATH. 0 means
    // failure.
    if (program.empty() || program[0] != '/') {
        return 0;
    }
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    std::vector<char*> envp;
    // Given entries come first. An inherited entry is kept only when no given entry has the same
    // name, so "PATH=/x" replaces the inherited PATH.
    for (const std::string& entry : environment) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    for (char** inherited = environ; *inherited != nullptr; ++inherited) {
        const std::string_view entry(*inherited);
        const std::string_view name = entry.substr(0, entry.find('='));
        const bool replaced = std::any_of(environment.begin(), environment.end(), [name](const std::string& given) {
            return given.size() > name.size() && given.compare(0, name.size(), name) == 0 && given[name.size()] == '=';
        });
        if (!replaced) {
            envp.push_back(*inherited);
        }
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        return 0;
    }
    if (workingDirectory != nullptr && posix_spawn_file_actions_addchdir_np(&actions, workingDirectory) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return 0;
    }
    pid_t pid = 0;
    const int result = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return result == 0 ? static_cast<ProcessId>(pid) : 0;
}

bool WaitForProcess(ProcessId id, int timeoutMs, int* exitCode) {
    // kill and waitpid treat 0 and negative ids as process groups or all processes, so those ids
    // are refused.
    if (id <= 0) {
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        int status = 0;
        // A negative timeout blocks in waitpid. Otherwise it polls with WNOHANG every 5 ms until
        // the deadline, and a timeout of 0 checks only once.
        const pid_t done = ::waitpid(id, &status, timeoutMs < 0 ? 0 : WNOHANG);
        if (done == id) {
            int code = 0;
            if (WIFEXITED(status)) {
                code = WEXITSTATUS(status);
            } else if (WIFSIGNALED(status)) {
                // A death by signal reports 128 plus the signal number. For example, SIGKILL (9)
                // gives 137, the same code KillCurrentProcess exits with.
                code = 128 + WTERMSIG(status);
            }
            if (exitCode != nullptr) {
                *exitCode = code;
            }
            return true;
        }
        if (done < 0 && errno != EINTR) {
            return false;
        }
        if (done == 0) {
            if (std::chrono::steady_clock::now() >= deadline) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
}

void KillProcess(ProcessId id) {
    if (id > 0) {
        ::kill(id, SIGKILL);
    }
}

void EndProcess(ProcessId id) {
    if (id > 0) {
        ::kill(id, SIGTERM);
    }
}

bool SuspendProcess(ProcessId id) { return id > 0 && ::kill(id, SIGSTOP) == 0; }

bool ResumeProcess(ProcessId id) { return id > 0 && ::kill(id, SIGCONT) == 0; }

void KillCurrentProcess() {
    ::kill(::getpid(), SIGKILL);
    // SIGKILL cannot be caught; this is only reached if the signal was somehow not delivered.
    ::_exit(137);
}

}  // namespace platform
