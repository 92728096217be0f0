// The game client: runs in its installation folder (the working directory).

#include <cstdlib>
#include <string>

#include "app/GameApplication.h"
#include "game/app/ClientStartup.h"
#include "platform/QuitSignal.h"
#include "platform/WindowMessages.h"

namespace {

// Test hook: HALVORN_CLIENT_CLOSE_AFTER_FRAMES=<n> closes the window after n frames, as the close
// box would.
class ProgramHooks final : public ClientHooks {
public:
    ProgramHooks() {
        if (const char* frames = std::getenv("HALVORN_CLIENT_CLOSE_AFTER_FRAMES"); frames != nullptr) {
            closeAfter_ = std::strtoul(frames, nullptr, 10);
            closes_ = true;
        }
    }
    void AfterFrame(GameApplication& application) override {
        if (closes_ && application.GetFrameCounter() == closeAfter_) {
            platform::WindowMessageQueue::Instance().PostMessage(platform::WM_CLOSE);
        }
    }

private:
    unsigned long closeAfter_ = 0;
    bool closes_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    // A SIGTERM or Ctrl+C closes the window as its close box does, however busy the input is.
    platform::CatchQuitSignals();
    RegisterAllClasses();
    ProgramHooks hooks;
    const std::string commandLine = JoinCommandLine(argc, argv);
    return RunClient(commandLine.c_str(), hooks);
}
