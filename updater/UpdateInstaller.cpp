/*
 * Installs an update tree in two phases. A Stager walks the tree depth first, copies each file in
 * blocks into a staged temporary, flushes it, and collects the staged files in copying order.
 * Install then commits them one by one and flushes the folders it touched. The Stager borrows the
 * folder handle, the cancel flag, the callback and the error string from Install, so it lives only
 * within that call. Kill points between the steps let tests stop the process at each stage of a
 * file's copy.
 */
#include "updater/UpdateInstaller.h"

#include <memory>
#include <utility>
#include <vector>

#include "platform/InstallFolder.h"
#include "updater/KillPoint.h"

namespace {

struct PendingFile {
    std::vector<std::string> elements;
    platform::StagedFile staged;
};

class Stager {
public:
    Stager(platform::InstallFolder& target, const std::string& installationFolder, const std::atomic<bool>& cancel,
           const UpdateInstaller::FileStarted& onFile, std::string* error)
        : target_(target), installationFolder_(installationFolder), cancel_(cancel), onFile_(onFile), error_(error) {}

    // elements is the destination path relative to the installation folder, one name per level;
    // each push is undone after its child returns, so siblings share the same prefix.
    bool StageFolder(const UpdateFolder& folder, std::vector<std::string>& elements) {
        for (const UpdateFile& file : folder.files) {
            if (cancel_.load()) {
                *error_ = "cancelled";
                return false;
            }
            elements.push_back(file.name);
            const bool staged = StageFile(folder.path + '/' + file.name, file, elements);
            elements.pop_back();
            if (!staged) {
                return false;
            }
        }
        for (const UpdateFolder& sub : folder.subfolders) {
            if (cancel_.load()) {
                *error_ = "cancelled";
                return false;
            }
            elements.push_back(sub.name);
            const bool staged = StageFolder(sub, elements);
            elements.pop_back();
            if (!staged) {
                return false;
            }
        }
        return true;
    }

    std::vector<PendingFile>& Pending() { return pending_; }

private:
    bool StageFile(const std::string& source, const UpdateFile& file, const std::vector<std::string>& elements) {
        std::string destination = installationFolder_;
        for (std::size_t i = 0; i < elements.size(); ++i) {
            // Example: folder "/opt/app/" with elements {"bin", "tool"} gives "/opt/app/bin/tool";
            // the '/' the constructor guarantees joins the first element.
            destination += (i == 0 ? "" : "/") + elements[i];
        }
        if (onFile_) {
            onFile_(destination);
        }
        // This is the 1-based position in copying order, which is the kill-point numbering: a
        // failed file aborts the whole run, so pending_ holds every earlier file.
        const std::size_t number = pending_.size() + 1;
        // A source inside the installation (its "Update" tree) is read below it, so that no link
        // met on the way, the update folder itself included, can bring in files from elsewhere.
        platform::InputFile input;
        // The size test excludes the installation folder itself, and the relative part has no
        // leading '/' because installationFolder_ ends in one.
        const bool inside = source.size() > installationFolder_.size() && source.starts_with(installationFolder_);
        const bool opened = inside ? input.OpenBelow(installationFolder_, source.substr(installationFolder_.size()))
                                   : input.Open(source);
        if (!opened) {
            *error_ = "cannot open \"" + source + "\"";
            return false;
        }
        PendingFile pending{elements, {}};
        // The temporary is made only after the source opens, so an unopenable source stages
        // nothing.
        if (!target_.Stage(elements, file.mode, &pending.staged, error_)) {
            return false;
        }
        ReachKillPoint(KillPoint::kBeforeWrite, number);
        std::vector<char> block(UpdateInstaller::kBlockSize);
        bool firstBlock = true;
        for (;;) {
            const long long got = input.Read(block.data(), block.size());
            if (got < 0) {
                *error_ = "cannot read \"" + source + "\"";
                return false;
            }
            // A read of 0 bytes ends the copy, so an empty source still stages an empty file.
            if (got == 0) {
                break;
            }
            if (!pending.staged.Write(block.data(), static_cast<std::size_t>(got))) {
                *error_ = "cannot write \"" + destination + "\"";
                return false;
            }
            if (firstBlock) {
                ReachKillPoint(KillPoint::kInsideWrite, number);
                firstBlock = false;
            }
        }
        ReachKillPoint(KillPoint::kAfterWrite, number);
        if (!pending.staged.Finish()) {
            *error_ = "cannot flush \"" + destination + "\"";
            return false;
        }
        // Only a fully written and flushed file joins pending_, and no Commit runs until every
        // file has reached this point.
        pending_.push_back(std::move(pending));
        return true;
    }

    platform::InstallFolder& target_;
    const std::string& installationFolder_;
    const std::atomic<bool>& cancel_;
    const UpdateInstaller::FileStarted& onFile_;
    std::string* error_;
    std::vector<PendingFile> pending_;
};

}  // namespace

// An empty path becomes "/"; every later prefix test and path join relies on the trailing
// separator.
UpdateInstaller::UpdateInstaller(std::string installationFolder) : installationFolder_(std::move(installationFolder)) {
    if (installationFolder_.empty() || installationFolder_.back() != '/') {
        installationFolder_ += '/';
    }
}

bool UpdateInstaller::Install(const UpdateFolder& root, const std::atomic<bool>& cancel, const FileStarted& onFile,
                              std::string* error) {
    platform::InstallFolder target;
    if (!target.Open(installationFolder_)) {
        *error = "cannot open the installation folder \"" + installationFolder_ + "\"";
        return false;
    }
    Stager stager(target, installationFolder_, cancel, onFile, error);
    std::vector<std::string> elements;
    // On failure the pending files' temporary files go with the stager.
    if (!stager.StageFolder(root, elements)) {
        return false;
    }
    std::vector<PendingFile>& pending = stager.Pending();
    // cancel is not read here: once staging has succeeded, every rename is attempted.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        ReachKillPoint(KillPoint::kBeforeRename, i + 1);
        if (!pending[i].staged.Commit()) {
            // Files renamed before the failing one stay in place; the folders are still flushed so
            // that those renames reach the disk before the error returns.
            std::string name;
            for (const std::string& element : pending[i].elements) {
                name += (name.empty() ? "" : "/") + element;
            }
            *error = "cannot put \"" + installationFolder_ + name + "\" in place";
            target.SyncFolders();
            return false;
        }
    }
    if (!target.SyncFolders()) {
        *error = "cannot flush the installation's folders";
        return false;
    }
    // Leftover temporaries are removed only after every commit and the folder flush have
    // succeeded.
    target.RemoveLeftovers();
    return true;
}
