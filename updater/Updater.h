#pragma once
// The updater program: waits for the client to end, copies the installation's "Update" tree over
// the installation while a small window (or, without a display, standard output) shows the file
// being copied, and starts the client again with "-UpdateSuccess" or "-UpdateFailed".

#include <cstdint>
#include <string>

#include "framework/platform/TGUpdateHandOver.h"

struct UpdaterOptions {
    // The installation folder, with a trailing '/': where "Update", the client and its lock are.
    std::string installationFolder;
    // The client program in the installation folder.
    std::string clientName = TGUpdateHandOver::kClientProgram;
    // How long to wait for the client's lock, and the sleep between tries.
    std::uint32_t clientWaitMs = 30000;
    std::uint32_t pollMs = 100;
    // Open the window; without one the status lines go to standard output only.
    bool showWindow = true;
    // When not empty, a PNG of the window is written there (the first paint that shows a file, or
    // the last paint).
    std::string screenshotPath;
};

inline constexpr const char* kUpdaterTitle = "Halvorn Updater";
inline constexpr int kUpdaterWidth = 400;
inline constexpr int kUpdaterHeight = 95;
inline constexpr const char* kCopyComplete = "Copy complete...";

// Options from the environment: the working directory as the installation folder, the window
// when a display exists, the screenshot path from HALVORN_UPDATER_SCREENSHOT (which also opens the
// window on a driver without a display, such as the offscreen one).
UpdaterOptions UpdaterOptionsFromEnvironment();

// The whole run. Returns the process exit code: 0 when the client was started, 1 when it could not be.
int RunUpdater(const UpdaterOptions& options);
