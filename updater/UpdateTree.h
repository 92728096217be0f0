#pragma once
// The "Update" folder as the updater copies it: a tree of folder nodes, each with its files and
// subfolders in ascending byte order of their names.

#include <cstdint>
#include <string>
#include <vector>

// kMaxUpdateDepth, the deepest folder nesting accepted below the root, is the hand-over's rule,
// which the client and the packer of the update server follow too.
#include "framework/platform/TGUpdateHandOver.h"

struct UpdateFile {
    std::string name;
    std::uint32_t mode = 0;  // permission bits of the downloaded file
    std::uint64_t size = 0;
};

struct UpdateFolder {
    std::string name;  // empty for the root
    std::string path;  // full path, no trailing '/'
    std::vector<UpdateFile> files;
    std::vector<UpdateFolder> subfolders;

    // Files in this folder and all folders below it.
    std::size_t CountFiles() const;
};

// Fills `folder` (emptied first) from the folder at `path` and everything below it. Every entry is
// listed, names without a dot included. The scan fails, with a reason in *error, when `path` is
// missing, unreadable or itself a link, when any entry is a link or anything but a file or a
// folder, when a name is not a plain name (platform::IsPlainName), or when folders nest deeper than
// kMaxUpdateDepth: an update that holds any of these is not installed at all.
bool ScanUpdateFolder(const std::string& path, UpdateFolder* folder, std::string* error);
