/*
 * RunUpdater ensures the folder path ends in '/', waits for the client's lock but goes on even
 * without it, and may open a status window. It then scans "Update" and copies on a separate thread
 * while the main thread runs WindowLoop. Closing the window sets the cancel flag that Install
 * receives. UpdaterStatus is the state the two threads share, and the done flag ends the loop.
 * After the join, the window is closed, the lock is released and the client is restarted with the
 * success or failure switch. The exit code reflects only whether the client could be started.
 */
#include "updater/Updater.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "framework/platform/TGClientLock.h"
#include "framework/platform/TGPlatform.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/StatusWindow.h"
#include "updater/UpdateInstaller.h"
#include "updater/UpdateTree.h"
#include "updater/UpdaterStatus.h"

namespace {

constexpr const char* kAboutText = "Updater Version 1.0\nCopies a downloaded update over the Halvorn installation.";

// The main thread's side while the copy runs: repaints on every status change and answers the
// window's input until the copy thread is done or the user closes the window.
class WindowLoop {
public:
    WindowLoop(platform::StatusWindow& window, const UpdaterStatus& status, std::string screenshotPath)
        : window_(window), status_(status), screenshotPath_(std::move(screenshotPath)) {}

    // Returns false when the user closed the window before the copy was done.
    bool Run(const std::atomic<bool>& done) {
        Paint();
        // The WaitForInput timeout limits how long a set done flag or a new revision can go
        // unseen.
        while (!done.load()) {
            const platform::StatusWindow::Input input = window_.WaitForInput(100);
            // The copy thread is still running here; the caller sets cancel and then joins it.
            if (input == platform::StatusWindow::Input::kClose) {
                return false;
            }
            if (input == platform::StatusWindow::Input::kAbout) {
                platform::ShowMessageBox(kAboutText, "About");
            }
            // The window is repainted only when the revision moved, not on every wake.
            if (status_.Revision() != paintedRevision_) {
                Paint();
            }
        }
        // The copy thread sets the status text before storing done, so this last paint shows
        // kCopyComplete.
        Paint();
        return true;
    }

    void Paint() {
        // The revision is recorded before the text is read. If a Set lands in between, the loop
        // sees a newer revision and paints again, so no text is lost.
        paintedRevision_ = status_.Revision();
        const std::string text = status_.Get();
        const platform::StatusWindow::Line lines[] = {{"copying", 5, 5}, {text, 5, 25}};
        window_.Paint(lines);
        // A screenshot is rewritten on each paint until one shows a file's destination. The empty
        // starting text and kCopyComplete do not count, so an update with no files keeps the last
        // paint's image.
        if (!screenshotPath_.empty() && !screenshotTaken_) {
            window_.SaveScreenshot(screenshotPath_.c_str());
            screenshotTaken_ = !text.empty() && text != kCopyComplete;
        }
    }

private:
    platform::StatusWindow& window_;
    const UpdaterStatus& status_;
    std::string screenshotPath_;
    unsigned paintedRevision_ = ~0u;
    bool screenshotTaken_ = false;
};

bool StartClient(const UpdaterOptions& options, bool success) {
    const std::string program = options.installationFolder + options.clientName;
    const std::vector<std::string> arguments{
        TGUpdateHandOver::Argument(success ? TGUpdateHandOver::kSuccessSwitch : TGUpdateHandOver::kFailedSwitch)};
    // A result of 0 counts as a failure to start.
    if (platform::StartProcess(program, arguments, options.installationFolder.c_str()) == 0) {
        std::fprintf(stderr, "updater: cannot start \"%s\"\n", program.c_str());
        return false;
    }
    return true;
}

}  // namespace

UpdaterOptions UpdaterOptionsFromEnvironment() {
    UpdaterOptions options;
    options.installationFolder = TGPlatform::Instance().GetBaseDirectory();
    if (const char* screenshot = std::getenv("HALVORN_UPDATER_SCREENSHOT"); screenshot != nullptr) {
        options.screenshotPath = screenshot;
    }
    // The window opens when a message-box display exists, or when a screenshot is asked for.
    options.showWindow = platform::HasMessageBoxDisplay() || !options.screenshotPath.empty();
    return options;
}

int RunUpdater(const UpdaterOptions& givenOptions) {
    UpdaterOptions options = givenOptions;
    if (options.installationFolder.empty() || options.installationFolder.back() != '/') {
        options.installationFolder += '/';
    }
    // Holding the client's lock while copying also keeps a client started meanwhile from taking it.
    TGClientLock clientLock;
    std::string lockProblem;
    // A failure with no problem text means the wait ran out. The update goes on in both cases.
    if (!clientLock.WaitAndAcquire(options.installationFolder.c_str(), options.clientWaitMs, options.pollMs,
                                   &lockProblem)) {
        if (lockProblem.empty()) {
            std::fprintf(stderr, "updater: the client still runs after %u ms; updating regardless\n",
                         options.clientWaitMs);
        } else {
            std::fprintf(stderr, "updater: %s; updating regardless\n", lockProblem.c_str());
        }
    }

    std::unique_ptr<platform::StatusWindow> window;
    if (options.showWindow) {
        window = platform::StatusWindow::Open(kUpdaterTitle, kUpdaterWidth, kUpdaterHeight);
    }
    // Every status text is echoed to standard output, whether or not a window is open.
    UpdaterStatus status(stdout);

    bool success = false;
    std::string error;
    UpdateFolder root;
    // When the scan fails, nothing is copied and the client starts with the failure switch.
    if (ScanUpdateFolder(options.installationFolder + "Update", &root, &error)) {
        std::atomic<bool> cancel{false};
        std::atomic<bool> done{false};
        UpdateInstaller installer(options.installationFolder);
        // The thread captures locals by reference; all of them outlive it because join runs before
        // the block ends, and join also orders the write to success before the read below.
        std::thread copier([&] {
            std::string copyError;
            success = installer.Install(
                root, cancel, [&status](const std::string& destination) { status.Set(destination); }, &copyError);
            if (!success) {
                std::fprintf(stderr, "updater: %s\n", copyError.c_str());
            }
            status.Set(kCopyComplete);
            done.store(true);
            platform::StatusWindow::Wake();
        });
        // Without a window, the main thread goes straight to join and the copy cannot be
        // cancelled.
        if (window != nullptr) {
            WindowLoop loop(*window, status, options.screenshotPath);
            if (!loop.Run(done)) {
                cancel.store(true);
            }
        }
        copier.join();
    } else {
        std::fprintf(stderr, "updater: %s\n", error.c_str());
    }
    // The window is closed and the lock released before the client starts, so the new client can
    // take the lock.
    window.reset();
    clientLock.Release();
    return StartClient(options, success) ? 0 : 1;
}
