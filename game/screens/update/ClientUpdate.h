#pragma once
// ClientUpdate: the client's self-update check, run by the title screen on its first entry. It
// fetches the server's signed checksum list, compares it with the installed one, asks the player,
// fetches every changed file into a staging folder, verifies each against the signed list, makes
// the staging folder "Update" when all arrived, and offers to apply it, which ends the client and
// starts the updater. Downloads run one after the other on one worker thread; everything else
// (state, dialogs, files, checks) happens on the main thread in Update and the answers.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/screens/update/ClientUpdateView.h"
#include "game/screens/update/UpdateDownload.h"
#include "game/screens/update/UpdateList.h"
#include "game/screens/update/UpdateStaging.h"

struct ClientUpdateSettings {
    std::string updateUrl;     // the server's folder; "%s/%s" with each file's name
    std::string publicKeyHex;  // the pinned key the list's signature must match
    std::int32_t numRetries = 3;
    bool direct = false;  // no proxy; otherwise the one the environment configures
    std::filesystem::path installationFolder;
    // Caps of a download and of what it inflates to: the list, and any other file.
    std::size_t maxListBytes = 4u << 20;
    std::size_t maxFileBytes = 64u << 20;
    std::int32_t connectTimeoutMs = 15000;
    std::int32_t stallTimeoutMs = 20000;

    // From the game settings (UpdateURL, UpdatePublicKey, NumRetries, IgnoreProxy) and the base
    // directory.
    static ClientUpdateSettings FromGlobals();
};

class ClientUpdate {
public:
    static constexpr const char* kAgent = "AutoUpdate";
    static constexpr const char* kListFile = "updatechecksum.xml.udz";
    static constexpr const char* kInstalledList = "UpdateChecksum.xml";
    // A damaged file shorter than this is fetched again (an error page in its place, say).
    static constexpr std::size_t kRetryBelowBytes = 1024;
    // While the check runs, frames are paced to at least this long.
    static constexpr double kFrameSeconds = 0.05;

    enum DownloadState : int { kIdle = 0, kDropped = 2, kDownloading = 4, kFinished = 6 };
    enum Phase : int { kFetchingList = 0, kFetchingFiles = 2, kAllFetched = 3 };

    // `view` outlives the check.
    ClientUpdate(ClientUpdateView& view, ClientUpdateSettings settings);
    // Stops as Stop does.
    ~ClientUpdate();
    ClientUpdate(const ClientUpdate&) = delete;
    ClientUpdate& operator=(const ClientUpdate&) = delete;

    // Starts the check (once per object). Without an update address or a valid pinned key no
    // check starts: false, with one trace line, nothing shown. Otherwise true; a start that fails
    // at once ends in "mdUpdateError".
    bool Start();
    // Per frame: progress, and the completion step of a finished download.
    void Update();
    // The seconds the frame should still sleep so that frames are at least kFrameSeconds apart
    // while the check runs (whole milliseconds); `now` in seconds becomes the last frame's time.
    double PaceFrame(double now);
    // The title screen's cancel button: shows the cancel warning once while none is open and the
    // list comparison has not finished.
    void RequestCancel();
    // The player's answer to the dialog of `kind` (OK and Yes are true).
    void Answer(UpdateMessage kind, bool yes);
    // The title screen leaves: aborts and joins the download, drops a partly staged update (a
    // committed "Update" stays for the updater).
    void Stop();

    bool IsInProgress() const { return inProgress_; }
    int GetPhase() const { return phase_; }
    int GetDownloadState() const { return downloadState_; }
    bool IsDownloadRunning() const { return download_.IsRunning(); }
    // The download worker exists (from the first download until the check is cancelled or left).
    bool HasDownloadThread() const { return download_.HasWorker(); }
    // The request address of a name on the server: the update address, '/', and the name with
    // every byte but letters, digits, "-._~" and '/' percent-encoded.
    std::string RequestUrl(std::string_view name) const;

private:
    bool StartDownload(const std::string& name);
    void Complete(UpdateDownload::Outcome& outcome);
    void CompleteList(const std::vector<std::uint8_t>& body);
    bool CheckServerList(std::string* reason) const;
    void CompareLists();
    void BeginFileDownloads();
    void NextFile();
    void FinishFiles();
    void CompleteFile(const std::vector<std::uint8_t>& body);
    void RetryOrFail(const std::string& name, const std::string& reason);
    void FailUpdate(const std::string& reason);
    void CancelUpdate();
    void ReturnToMenu();
    void Show(UpdateMessage kind);
    void LoadInstalledList();

    ClientUpdateView& view_;
    ClientUpdateSettings settings_;
    UpdateDownload download_;
    UpdateStaging staging_;
    UpdateList installed_;
    UpdateList server_;
    std::vector<std::uint8_t> serverListBytes_;
    std::vector<bool> changed_;
    std::size_t cursor_ = 0;
    std::size_t current_ = 0;
    std::string currentName_;
    std::int32_t retries_ = 0;
    int downloadState_ = kIdle;
    int phase_ = kFetchingList;
    // 0 none, 1 the cancel warning is open, 2 the comparison has finished.
    int dialogWait_ = 0;
    bool compared_ = false;                 // the lists were compared; no file download has begun
    std::optional<UpdateMessage> pending_;  // held back while the cancel warning is open
    bool started_ = false;
    bool inProgress_ = false;
    double lastFrame_ = -1.0;
};
