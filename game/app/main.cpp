// The game client: runs in its installation folder (the working directory).

#include <cstdlib>
#include <string>

#include "game/app/ClientStartup.h"
#include "platform/WindowMessages.h"

int main(int argc, char** argv) {
    RegisterAllClasses();
    GameApplication::Services services = MakeClientServices();
    // Test hook: HALVORN_CLIENT_CLOSE_AFTER_FRAMES=<n> closes the window after n frames, as the
    // close box would.
    if (const char* frames = std::getenv("HALVORN_CLIENT_CLOSE_AFTER_FRAMES"); frames != nullptr) {
        const unsigned long limit = std::strtoul(frames, nullptr, 10);
        services.afterFrame = [limit](GameApplication& application) {
            if (application.GetFrameCounter() == limit) {
                platform::WindowMessageQueue::Instance().PostMessage(platform::WM_CLOSE);
            }
        };
    }
    const std::string commandLine = JoinCommandLine(argc, argv);
    return RunClient(commandLine.c_str(), std::move(services));
}
