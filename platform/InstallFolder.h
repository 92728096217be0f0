#pragma once
// Listing a folder without following links, and putting new versions of files into a folder tree
// that nothing written through it can leave: each folder on the way is opened one element at a time
// without following links, and each file is written beside its target under a temporary name,
// flushed to the disk and renamed over the target, so a reader sees the old file or the new one,
// never a part.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace platform {

enum class EntryKind { kFile, kFolder, kLink, kOther };

struct FolderEntry {
    std::string name;
    EntryKind kind = EntryKind::kOther;
    std::uint32_t mode = 0;  // permission bits
    std::uint64_t size = 0;
};

// Every entry of the folder `path` except "." and "..", in no particular order; a link is kLink
// whatever it points to. False when `path` is not a folder (a link to one included) or cannot be read.
bool ListFolder(const std::string& path, std::vector<FolderEntry>* entries);

// The kind of the entry at `path` itself (a link is kLink, never followed); false when there is none.
bool GetEntryKind(const std::string& path, EntryKind* kind);

// A file opened for reading; a link at its last element is refused.
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    bool Open(const std::string& path);
    // Opens `relative` below `folder` through OpenBelow: no link anywhere below `folder` is followed
    // and only a regular file opens.
    bool OpenBelow(const std::string& folder, const std::string& relative);
    // Reads up to `size` bytes; 0 at the end, -1 on an error.
    long long Read(void* buffer, std::size_t size);
    void Close();

private:
    int fd_ = -1;
};

struct OpenFolder;

// A new version of one file, written to a temporary file in the target's folder.
class StagedFile {
public:
    StagedFile() = default;
    // Removes the temporary file unless it was committed.
    ~StagedFile();
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&& other) noexcept;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Appends all `size` bytes (retrying short writes); false on an error.
    bool Write(const void* data, std::size_t size);
    // Flushes the written bytes to the disk and closes the temporary file.
    bool Finish();
    // Renames the finished temporary file over the target (InstallFolder::SyncFolders makes the
    // renames durable).
    bool Commit();
    // Removes the temporary file (nothing happens after a commit).
    void Discard();

    bool IsActive() const { return folder_ != nullptr; }
    const std::string& TemporaryName() const { return temporaryName_; }

private:
    friend class InstallFolder;
    std::shared_ptr<OpenFolder> folder_;
    std::string temporaryName_;
    std::string targetName_;
    int fd_ = -1;
};

// The folder tree files are installed into.
class InstallFolder {
public:
    // Prefix of the temporary files, which start with a dot so listings hide them.
    static constexpr const char* kTemporaryPrefix = ".halvorn-new-";

    InstallFolder() = default;
    InstallFolder(const InstallFolder&) = delete;
    InstallFolder& operator=(const InstallFolder&) = delete;

    // Opens the root folder (links in the root's own path are followed: the root is trusted).
    bool Open(const std::string& root);

    // Starts a new version of the file at `elements` (folder names, then the file name) below the
    // root. Missing folders are created (mode 0755). Refused, with a reason in *error: an empty
    // list, an element that is not a plain name (IsPlainName), a folder on the way that is a link or
    // not a folder, a target that exists as a folder or as anything but a file or a link (a link is
    // replaced, never followed). The new file gets the target's permissions (the source's when there
    // is no target) plus the source's execute bits and the owner's write bit.
    bool Stage(std::span<const std::string> elements, std::uint32_t sourceMode, StagedFile* staged, std::string* error);

    // Flushes the entry lists of the root and of every folder files were staged in to the disk,
    // so that renames done so far survive a power cut.
    bool SyncFolders();

    // Removes the temporary files an interrupted earlier run left in the root and in every folder
    // files were staged in. Call only when none of this object's staged files is pending.
    void RemoveLeftovers();

private:
    std::shared_ptr<OpenFolder> OpenPath(std::span<const std::string> folders, std::string* error);

    std::shared_ptr<OpenFolder> root_;
    std::map<std::string, std::shared_ptr<OpenFolder>> folders_;
};

}  // namespace platform
