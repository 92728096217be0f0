#include "tests/support/XvfbDisplay.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace halvorn::test {

namespace {

constexpr const char* kXvfb = "/usr/bin/Xvfb";

bool DisplayInUse(int number) {
    const std::string n = std::to_string(number);
    std::error_code error;
    return std::filesystem::exists("/tmp/.X11-unix/X" + n, error) ||
           std::filesystem::exists("/tmp/.X" + n + "-lock", error);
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
        const std::vector<std::string> arguments{name, "-screen", "0", screen, "-nolisten", "tcp"};
        const platform::ProcessId id = platform::StartProcess(kXvfb, arguments, nullptr);
        if (id == 0) {
            return;
        }
        // The display is up once its socket is there; a server that ends first lost the number to
        // another and the next one is tried.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        int exitCode = 0;
        while (!std::filesystem::exists(socket, error) && std::chrono::steady_clock::now() < giveUp) {
            if (platform::WaitForProcess(id, 0, &exitCode)) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (std::filesystem::exists(socket, error)) {
            process_ = id;
            name_ = name;
        } else {
            platform::KillProcess(id);
            platform::WaitForProcess(id, -1, &exitCode);
        }
    }
}

XvfbDisplay::~XvfbDisplay() {
    if (process_ != 0) {
        int exitCode = 0;
        platform::KillProcess(process_);
        platform::WaitForProcess(process_, -1, &exitCode);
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
