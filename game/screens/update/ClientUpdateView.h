#pragma once
// ClientUpdateView: what the self-update check needs of the screen that shows it (the title
// screen): its dialogs, strings and progress bar, the way back to its menu, and the hand-over to
// the application's quit-for-update. Called on the main thread only.

#include <string_view>

// The message dialog's kinds; their texts are the keys below.
enum class UpdateMessage : int {
    kUpToDate = 0,
    kBeginDownload = 1,
    kUpdateCompleted = 2,
    kUpdateError = 3,
    kApplyUpdates = 4,
    kCancelWarning = 5,
};

// "mdUpToDate", "mdBeginDownload", "mdUpdateCompleted", "mdUpdateError", "mdApplyUpdates",
// "mdCancelWarning"; null for any other value.
const char* UpdateMessageKey(UpdateMessage kind);

class ClientUpdateView {
public:
    virtual ~ClientUpdateView() = default;

    // Pushes the message dialog with `kind`; its answer comes back through ClientUpdate::Answer.
    virtual void ShowMessage(UpdateMessage kind) = 0;
    // The check has started: progress bar shown, frame "AuthenticateFrame".
    virtual void ShowChecking() = 0;
    // Files are being fetched: "MmDownloadingUpdates", "DownloadingString", "FilenameString", the
    // progress bar and its back shown (true) or those hidden again (false).
    virtual void ShowDownloading(bool shown) = 0;
    // "FilenameString" shows the file being fetched.
    virtual void ShowFileName(std::string_view name) = 0;
    // The progress bar's fraction, 0 to 1.
    virtual void SetProgress(float fraction) = 0;
    // Back to the menu: base frame, progress bar hidden, "Update" folder made, "FrontMusic".
    virtual void ReturnToMenu() = 0;
    // The player accepted the update: the application quits and starts the updater
    // (GameApplication::QuitForUpdate(true)).
    virtual void QuitForUpdate() = 0;
};
