/*
 * Drives the self-update check as a state machine, stepped by Update each frame and by the
 * player's dialog answers. Start fetches the packed list. CompleteList unpacks, parses, verifies
 * and checks it, and CompareLists marks the entries that differ from the installed list. After the
 * player agrees, NextFile fetches each changed file in turn and checks its SHA-256 before staging
 * it, and FinishFiles commits the staging folder. While the cancel warning is open, dialogWait_
 * and pending_ hold back any result, which is shown only after the player declines the warning.
 */
#include "game/screens/update/ClientUpdate.h"

#include <cmath>
#include <fstream>
#include <iterator>

#include "framework/platform/TGPlatform.h"
#include "framework/trace/TGTrace.h"
#include "game/screens/update/UdzFile.h"
#include "game/screens/update/UpdateNames.h"
#include "game/screens/update/UpdateSignature.h"
#include "game/world/Globals.h"
#include "platform/MessageDigest.h"

namespace {

// '/' stays as it is, so folder separators in a name remain path separators in the address. A
// space becomes "%20": "a b/c.udz" is requested as "a%20b/c.udz".
bool IsUnreserved(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

// Case folding is ASCII-only: "ABC" matches "abc", but bytes outside A to Z must match exactly.
bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// The whole file, when it exists and holds at most `cap` bytes.
std::optional<std::vector<std::uint8_t>> ReadSmallFile(const std::filesystem::path& path, std::size_t cap) {
    std::error_code ec;
    // A missing file, or one above the cap, gives nullopt, and the installed list is then simply
    // not loaded.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || size > cap) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes;
}

}  // namespace

ClientUpdateSettings ClientUpdateSettings::FromGlobals() {
    const Globals& globals = Globals::Instance();
    ClientUpdateSettings settings;
    settings.updateUrl = globals.updateURL;
    settings.publicKeyHex = globals.updatePublicKey;
    settings.numRetries = globals.numRetries;
    settings.direct = globals.ignoreProxy;
    settings.installationFolder = TGPlatform::Instance().GetBaseDirectory();
    return settings;
}

// download_ and staging_ read settings_, which is declared before them and so is already moved in
// when they are built.
ClientUpdate::ClientUpdate(ClientUpdateView& view, ClientUpdateSettings settings)
    : view_(view),
      settings_(std::move(settings)),
      download_(platform::http::Session{kAgent, settings_.direct}, settings_.connectTimeoutMs,
                settings_.stallTimeoutMs),
      staging_(settings_.installationFolder) {}

ClientUpdate::~ClientUpdate() { Stop(); }

bool ClientUpdate::Start() {
    if (started_) {
        return false;
    }
    if (settings_.updateUrl.empty()) {
        TGTRACE(TGSYSTEM, "ClientUpdate: no UpdateURL is set; no update check\n");
        return false;
    }
    if (!UpdateSignature::IsValidPublicKey(settings_.publicKeyHex)) {
        TGTRACE(TGSYSTEM, "ClientUpdate: no valid UpdatePublicKey is pinned; no update check\n");
        return false;
    }
    // From here the call returns true even if staging or the first download fails. Those failures
    // end in the error dialog instead.
    started_ = true;
    view_.ShowChecking();
    LoadInstalledList();
    inProgress_ = true;
    phase_ = kFetchingList;
    retries_ = 0;
    std::string reason;
    if (!staging_.Begin(&reason)) {
        FailUpdate(reason);
    } else if (!StartDownload(kListFile)) {
        FailUpdate("the download cannot start");
    }
    return true;
}

void ClientUpdate::Update() {
    // Only a running download is polled. kIdle and kDropped wait for the next StartDownload.
    if (downloadState_ != kDownloading) {
        return;
    }
    const std::int64_t announced = download_.AnnouncedLength();
    // An unknown or zero length leaves the bar as it is. For example, 512 of 2048 bytes shows
    // 0.25.
    if (announced > 0) {
        view_.SetProgress(static_cast<float>(static_cast<double>(download_.BytesReceived()) / announced));
    }
    std::optional<UpdateDownload::Outcome> outcome = download_.TakeOutcome();
    if (!outcome) {
        return;
    }
    // kFinished marks the outcome as taken. If Complete starts another download (the next file or
    // a retry), the state becomes kDownloading and stays. A failure, an abort or FinishFiles sets
    // kIdle. Otherwise, as after a comparison, it drops to kDropped below.
    downloadState_ = kFinished;
    view_.SetProgress(1.0f);
    Complete(*outcome);
    if (downloadState_ == kFinished) {
        downloadState_ = kDropped;
    }
}

double ClientUpdate::PaceFrame(double now) {
    double sleep = 0.0;
    if (inProgress_ && lastFrame_ >= 0.0) {
        const double since = now - lastFrame_;
        if (since >= 0.0 && since < kFrameSeconds) {
            sleep = std::floor((kFrameSeconds - since) * 1000.0) / 1000.0;
        }
    }
    lastFrame_ = now;
    return sleep;
}

void ClientUpdate::RequestCancel() {
    // Nothing is shown while the warning is already open (1) or while a comparison result awaits
    // its answer (2).
    if (inProgress_ && phase_ != kAllFetched && dialogWait_ == 0) {
        dialogWait_ = 1;
        view_.ShowMessage(UpdateMessage::kCancelWarning);
    }
}

void ClientUpdate::Answer(UpdateMessage kind, bool yes) {
    switch (kind) {
        case UpdateMessage::kBeginDownload:
            // Accepting clears the comparison's wait, so the cancel button works again during the
            // file downloads.
            dialogWait_ = 0;
            BeginFileDownloads();
            break;
        case UpdateMessage::kUpToDate:
        case UpdateMessage::kUpdateCompleted:
        case UpdateMessage::kUpdateError:
            ReturnToMenu();
            break;
        case UpdateMessage::kApplyUpdates:
            view_.QuitForUpdate();
            break;
        case UpdateMessage::kCancelWarning:
            if (yes) {
                CancelUpdate();
            } else {
                // compared_ is true only between the comparison and the file downloads. Declining
                // therefore restores the wait on that result and replays any message held back
                // meanwhile.
                dialogWait_ = compared_ ? 2 : 0;
                if (pending_) {
                    const UpdateMessage shown = *pending_;
                    pending_.reset();
                    view_.ShowMessage(shown);
                }
            }
            break;
    }
}

void ClientUpdate::Stop() {
    download_.Abort();
    staging_.Abandon();
    downloadState_ = kIdle;
    // With inProgress_ false, PaceFrame stops sleeping, and later kBeginDownload answers start
    // nothing.
    inProgress_ = false;
    pending_.reset();
}

std::string ClientUpdate::RequestUrl(std::string_view name) const {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string url = settings_.updateUrl + "/";
    for (const char c : name) {
        if (IsUnreserved(c)) {
            url += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            // Each other byte becomes '%' and two uppercase hex digits, high nibble first: '#'
            // (0x23) gives "%23".
            url += '%';
            url += kDigits[byte >> 4];
            url += kDigits[byte & 15];
        }
    }
    return url;
}

bool ClientUpdate::StartDownload(const std::string& name) {
    currentName_ = name;
    downloadState_ = kDownloading;
    // The list and the files use separate caps, 4 MiB and 64 MiB by default.
    const std::size_t cap = phase_ == kFetchingList ? settings_.maxListBytes : settings_.maxFileBytes;
    if (!download_.Start(RequestUrl(name), cap)) {
        // A refused start leaves nothing to poll, so the state returns to kIdle and the caller
        // shows the failure.
        downloadState_ = kIdle;
        return false;
    }
    return true;
}

void ClientUpdate::Complete(UpdateDownload::Outcome& outcome) {
    // An aborted download is not a result: nothing is shown.
    if (outcome.aborted) {
        downloadState_ = kIdle;
        return;
    }
    if (!outcome.complete) {
        FailUpdate(currentName_ + ": " + outcome.reason);
        return;
    }
    // A body that arrives in any other phase is ignored.
    if (phase_ == kFetchingList) {
        CompleteList(outcome.body);
    } else if (phase_ == kFetchingFiles) {
        CompleteFile(outcome.body);
    }
}

void ClientUpdate::CompleteList(const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> text;
    const UdzFile::Error error = UdzFile::Unpack(body, settings_.maxListBytes, text);
    if (error != UdzFile::Error::kNone) {
        // A damaged or unparsable list is fetched again, up to numRetries times. The signature and
        // name checks below fail at once.
        RetryOrFail(kListFile, UdzFile::ErrorText(error));
        return;
    }
    std::string reason;
    if (!server_.Parse(text, &reason)) {
        RetryOrFail(kListFile, reason);
        return;
    }
    // A list that is not the signed one, or that names a file outside the update, stages nothing.
    if (!UpdateSignature::Verify(server_, settings_.publicKeyHex, &reason) || !CheckServerList(&reason)) {
        FailUpdate(reason);
        return;
    }
    // The verified bytes are kept for staging_.Commit once every file has arrived.
    serverListBytes_ = std::move(text);
    CompareLists();
}

bool ClientUpdate::CheckServerList(std::string* reason) const {
    std::vector<std::uint8_t> digest;
    for (const UpdateEntry& entry : server_.Entries()) {
        // The updater would refuse the whole tree: nothing is downloaded, and the next check does
        // not stage it again either.
        if (IsTooDeepUpdateName(entry.file)) {
            *reason = "the list names " + TooDeepUpdateNameReason(entry.file);
            return false;
        }
        // No entry may replace the staging's own list, whatever its letter case.
        if (!IsSafeUpdateName(entry.file) || EqualIgnoringCase(entry.file, UpdateStaging::kListName)) {
            *reason = "the list names \"" + entry.file + "\", which an update may not write";
            return false;
        }
        // The digest must decode from hex to exactly the SHA-256 length before any file is fetched
        // against it.
        if (!FromHex(entry.sha256, digest) || digest.size() != platform::MessageDigest::kSha256Size) {
            *reason = "the list gives no SHA-256 for \"" + entry.file + "\"";
            return false;
        }
    }
    return true;
}

void ClientUpdate::CompareLists() {
    const std::vector<UpdateEntry>& entries = server_.Entries();
    compared_ = true;
    // changed_ runs parallel to the server's entries. An entry is changed when the installed list
    // lacks its file or gives a different checksum.
    changed_.assign(entries.size(), false);
    bool any = false;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const UpdateEntry* installed = installed_.Find(entries[i].file);
        changed_[i] = installed == nullptr || installed->checksum != entries[i].checksum;
        any = any || changed_[i];
    }
    // With nothing changed, the worker and the staging are dropped at once, and the player is told
    // the update is complete.
    if (!any) {
        download_.Abort();  // nothing more to fetch: the worker ends
        staging_.Discard();
    }
    const UpdateMessage kind = any ? UpdateMessage::kBeginDownload : UpdateMessage::kUpdateCompleted;
    // While the warning is open, the result waits in pending_. Otherwise dialogWait_ 2 marks a
    // result dialog as awaiting its answer.
    if (dialogWait_ == 1) {
        pending_ = kind;
    } else {
        dialogWait_ = 2;
        view_.ShowMessage(kind);
    }
}

void ClientUpdate::BeginFileDownloads() {
    // This runs only while the check is in the list phase, so a repeated kBeginDownload answer
    // does not restart the files.
    if (!inProgress_ || phase_ != kFetchingList) {
        return;
    }
    phase_ = kFetchingFiles;
    compared_ = false;
    cursor_ = 0;
    view_.ShowDownloading(true);
    view_.SetProgress(0.0f);
    NextFile();
}

void ClientUpdate::NextFile() {
    // Each file gets its own numRetries.
    retries_ = 0;
    // cursor_ ends past the entry being fetched. For example, changed_ {false, true, true} fetches
    // index 1 and leaves cursor_ at 2.
    while (cursor_ < changed_.size() && !changed_[cursor_]) {
        ++cursor_;
    }
    if (cursor_ == changed_.size()) {
        FinishFiles();
        return;
    }
    current_ = cursor_++;
    const std::string& file = server_.Entries()[current_].file;
    view_.ShowFileName(file);
    view_.SetProgress(0.0f);
    // Files are fetched under their list name plus ".udz". A retry refetches currentName_, which
    // already carries the suffix.
    if (!StartDownload(file + ".udz")) {
        FailUpdate("the download cannot start");
    }
}

void ClientUpdate::FinishFiles() {
    download_.Abort();  // nothing more to fetch: the worker ends
    view_.ShowDownloading(false);
    std::string reason;
    // Only a successful commit reaches kAllFetched, after which the cancel button no longer shows
    // the warning.
    if (!staging_.Commit(serverListBytes_, &reason)) {
        FailUpdate(reason);
        return;
    }
    phase_ = kAllFetched;
    downloadState_ = kIdle;
    Show(UpdateMessage::kApplyUpdates);
}

void ClientUpdate::CompleteFile(const std::vector<std::uint8_t>& body) {
    const UpdateEntry& entry = server_.Entries()[current_];
    std::vector<std::uint8_t> content;
    const UdzFile::Error error = UdzFile::Unpack(body, settings_.maxFileBytes, content);
    if (error != UdzFile::Error::kNone) {
        // A short body that fails its checksum or size checks is fetched again; a 300-byte one is
        // retried. A body of 1024 bytes or more, or a stream that will not inflate, fails the
        // update.
        if (UdzFile::IsTransportError(error) && body.size() < kRetryBelowBytes) {
            RetryOrFail(currentName_, UdzFile::ErrorText(error));
        } else {
            FailUpdate(currentName_ + ": " + UdzFile::ErrorText(error));
        }
        return;
    }
    // The digest is compared as hex, ignoring letter case.
    if (!EqualIgnoringCase(ToHex(platform::MessageDigest::Sha256(content)), entry.sha256)) {
        FailUpdate(entry.file + ": its SHA-256 differs from the signed list");
        return;
    }
    std::string reason;
    if (!staging_.Stage(entry.file, content, &reason)) {
        FailUpdate(reason);
        return;
    }
    NextFile();
}

void ClientUpdate::RetryOrFail(const std::string& name, const std::string& reason) {
    // With numRetries 3, a name is fetched at most four times: the first try and three retries.
    if (retries_ >= settings_.numRetries) {
        FailUpdate(name + ": " + reason);
        return;
    }
    ++retries_;
    TGTRACE(TGSYSTEM, "ClientUpdate: %s: %s; fetching it again (%d)\n", name.c_str(), reason.c_str(), retries_);
    if (!StartDownload(name)) {
        FailUpdate("the download cannot start");
    }
}

void ClientUpdate::FailUpdate(const std::string& reason) {
    // The check stays in progress. inProgress_ is cleared only when the player answers the error
    // dialog.
    TGTRACE(TGSYSTEM, "ClientUpdate: the update fails: %s\n", reason.c_str());
    download_.Abort();
    downloadState_ = kIdle;
    staging_.Discard();
    Show(UpdateMessage::kUpdateError);
}

void ClientUpdate::CancelUpdate() {
    download_.Abort();
    downloadState_ = kIdle;
    staging_.Discard();
    pending_.reset();
    dialogWait_ = 0;
    ReturnToMenu();
}

void ClientUpdate::ReturnToMenu() {
    inProgress_ = false;
    view_.ReturnToMenu();
}

void ClientUpdate::Show(UpdateMessage kind) {
    // While the warning is open, a later message replaces any held one, so only the latest is
    // shown after it.
    if (dialogWait_ == 1) {
        pending_ = kind;
    } else {
        view_.ShowMessage(kind);
    }
}

void ClientUpdate::LoadInstalledList() {
    const std::optional<std::vector<std::uint8_t>> bytes =
        ReadSmallFile(settings_.installationFolder / kInstalledList, settings_.maxListBytes);
    std::string reason;
    // A missing or oversized installed list is skipped silently; only one that exists but does not
    // parse is traced.
    if (bytes && !installed_.Parse(*bytes, &reason)) {
        TGTRACE(TGSYSTEM, "ClientUpdate: the installed list cannot be read (%s); every file counts as changed\n",
                reason.c_str());
    }
}
