#pragma once
// Copies an update tree over the installation. Every file is first written in full beside its
// target under a temporary name and flushed to the disk; only when all of them are written are
// they renamed over their targets. A failure or a cancel before that point removes the temporary
// files and leaves the installation as it was; a crash at any point leaves each installation file
// wholly old or wholly new.

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

#include "updater/UpdateTree.h"

class UpdateInstaller {
public:
    // Bytes read and written at a time.
    static constexpr std::size_t kBlockSize = 16384;

    // Told the destination path of each file as its copy starts.
    using FileStarted = std::function<void(const std::string& destination)>;

    // `installationFolder` is the folder the tree is copied over (a trailing '/' is added when
    // missing); its own path and letter case are kept as given.
    explicit UpdateInstaller(std::string installationFolder);

    // Copies the files of `root` and its subfolders to the same relative names below the
    // installation folder: a folder's files in list order, then its subfolders in list order,
    // depth first. Names keep their letter case; every destination stays below the installation
    // folder. `cancel` is read before each file: once set, nothing is installed and the result is
    // false, unless every file was already written (the renames then finish, since stopping among
    // them would leave a mixed installation). False with a reason in *error on any failure. After a
    // success, temporary files that an interrupted earlier run left in the folders written to are
    // removed.
    bool Install(const UpdateFolder& root, const std::atomic<bool>& cancel, const FileStarted& onFile,
                 std::string* error);

    // The installation folder with its trailing '/'.
    const std::string& InstallationFolder() const { return installationFolder_; }

private:
    std::string installationFolder_;
};
