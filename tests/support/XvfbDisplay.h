#pragma once
// A virtual X display for one test: Xvfb on a free display number with one screen of the given
// size, ended when the object ends; and a scope guard for an environment variable, so that the
// test can point SDL at it (SDL reads its driver and display when its video starts).

#include <optional>
#include <string>

#include "platform/Process.h"

namespace halvorn::test {

class XvfbDisplay {
public:
    // Starts Xvfb with one screen of `depth` bits a pixel (16 or 24); Started() is false when it
    // is missing or no display comes up within seconds.
    XvfbDisplay(int width, int height, int depth = 24);
    ~XvfbDisplay();
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;

    bool Started() const { return process_ != 0; }
    // The display's name for DISPLAY, e.g. ":91".
    const std::string& Name() const { return name_; }

private:
    platform::ProcessId process_ = 0;
    std::string name_;
};

// Sets an environment variable while it lives; the value before (or none) comes back afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

}  // namespace halvorn::test
