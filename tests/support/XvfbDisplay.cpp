#include "tests/support/XvfbDisplay.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace halvorn::test {

namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";

// A display number is taken while a server holds it: its lock file names a running process (or,
// without a lock file, its socket is there). A lock left by a server that was killed names a
// process that is gone; a new server removes such a lock and takes the number.
bool DisplayInUse(int number) {
    const std::string n = std::to_string(number);
    std::error_code error;
    const std::filesystem::path lock = "/tmp/.X" + n + "-lock";
    if (!std::filesystem::exists(lock, error)) {
        return std::filesystem::exists("/tmp/.X11-unix/X" + n, error);
    }
    std::ifstream in(lock);
    long pid = 0;
    if (!(in >> pid) || pid <= 0) {
        return true;
    }
    return std::filesystem::exists("/proc/" + std::to_string(pid), error);
}

}  // namespace

XvfbDisplay::XvfbDisplay(int width, int height, int depth) {
    std::error_code error;
    if (!std::filesystem::exists(kXvfb, error)) {
        return;
    }
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x" + std::to_string(depth);
    for (int number = 91; number < 120 && process_ == 0; ++number) {
        if (DisplayInUse(number)) {
            continue;
        }
        const std::string name = ":" + std::to_string(number);
        // Without -noreset the server starts itself over whenever its last client leaves, and a
        // client that connects meanwhile is refused: a test that closes the display (SDL's video
        // started and quit) and opens it again at once would find no display.
        const std::vector<std::string> arguments{name, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
        // A second back, for the coarsest clock a file system keeps.
        const auto started = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(1);
        const platform::ProcessId id = platform::StartProcess(kXvfb, arguments, nullptr);
        if (id == 0) {
            return;
        }
        // The display is up once its lock names this server and its socket is made anew (one a
        // killed server left behind is older); a server that ends first lost the number to
        // another and the next one is tried.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        const auto up = [&] {
            std::ifstream in(lock);
            long pid = 0;
            std::error_code ignored;
            return in >> pid && pid == id && std::filesystem::exists(socket, ignored) &&
                   std::filesystem::last_write_time(socket, ignored) >= started;
        };
        int exitCode = 0;
        bool ended = false;
        while (!up() && std::chrono::steady_clock::now() < giveUp) {
            if (platform::WaitForProcess(id, 0, &exitCode)) {
                ended = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (!ended && up()) {
            process_ = id;
            name_ = name;
        } else if (!ended) {
            platform::KillProcess(id);
            platform::WaitForProcess(id, -1, &exitCode);
        }
    }
}

XvfbDisplay::~XvfbDisplay() {
    if (process_ != 0) {
        // Asked to end, the server removes its lock and socket; killed, it would leave them behind
        // and hold the number for every later test.
        int exitCode = 0;
        platform::EndProcess(process_);
        if (!platform::WaitForProcess(process_, 5000, &exitCode)) {
            platform::KillProcess(process_);
            platform::WaitForProcess(process_, -1, &exitCode);
        }
    }
}

ScopedEnvironment::ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* before = std::getenv(name)) {
        previous_ = before;
    }
    setenv(name, value.c_str(), 1);
}

ScopedEnvironment::~ScopedEnvironment() {
    if (previous_) {
        setenv(name_.c_str(), previous_->c_str(), 1);
    } else {
        unsetenv(name_.c_str());
    }
}

}  // namespace halvorn::test
