/*
 * Builds an in-memory tree of the update folder by listing one folder, sorting its entries by
 * name, and recursing into its subfolders only after the whole level has been checked.
 * ScanUpdateFolder normalizes the given path and refuses a root that exists but is no real folder
 * before starting the recursive scan at depth 0. Any refused entry stops the whole scan with a
 * message in *error. CountFiles walks a finished tree.
 */
#include "updater/UpdateTree.h"

#include <algorithm>

#include "platform/InstallFolder.h"
#include "platform/PlainName.h"

namespace {

// Backslashes become '/', then trailing newlines go before trailing slashes, so "C:\Game\Update\"
// followed by "\r\n" ends as "C:/Game/Update", while a lone "/" is kept.
std::string NormalizeFolderPath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) {
        path.pop_back();
    }
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// The node is cleared first, so a failed scan leaves it holding only what was read before the
// failure. The root has depth 0, so a folder nested kMaxUpdateDepth + 1 levels below it is
// refused.
bool ScanFolder(const std::string& path, UpdateFolder* folder, int depth, std::string* error) {
    folder->files.clear();
    folder->subfolders.clear();
    folder->path = path;
    if (depth > kMaxUpdateDepth) {
        *error = "folders nest too deep at \"" + path + "\"";
        return false;
    }
    std::vector<platform::FolderEntry> entries;
    if (!platform::ListFolder(path, &entries)) {
        *error = "cannot read the folder \"" + path + "\"";
        return false;
    }
    // std::string comparison orders names byte by byte, so the tree's order does not depend on the
    // order in which the platform lists entries.
    std::sort(entries.begin(), entries.end(),
              [](const platform::FolderEntry& a, const platform::FolderEntry& b) { return a.name < b.name; });
    for (const platform::FolderEntry& entry : entries) {
        const std::string entryPath = path + '/' + entry.name;
        if (!platform::IsPlainName(entry.name)) {
            *error = "refused name \"" + entryPath + "\"";
            return false;
        }
        switch (entry.kind) {
            case platform::EntryKind::kFile:
                folder->files.push_back(UpdateFile{entry.name, entry.mode, entry.size});
                break;
            case platform::EntryKind::kFolder: {
                // Only the name and path are set here; the second loop fills the contents in.
                UpdateFolder& sub = folder->subfolders.emplace_back();
                sub.name = entry.name;
                sub.path = entryPath;
                break;
            }
            case platform::EntryKind::kLink:
                *error = "refused link \"" + entryPath + "\"";
                return false;
            case platform::EntryKind::kOther:
                *error = "refused entry that is no file or folder \"" + entryPath + "\"";
                return false;
        }
    }
    // Recursion waits until every entry of this level has passed, so a refused entry here fails
    // before any deeper folder is read.
    for (UpdateFolder& sub : folder->subfolders) {
        if (!ScanFolder(sub.path, &sub, depth + 1, error)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::size_t UpdateFolder::CountFiles() const {
    std::size_t count = files.size();
    for (const UpdateFolder& sub : subfolders) {
        count += sub.CountFiles();
    }
    return count;
}

bool ScanUpdateFolder(const std::string& path, UpdateFolder* folder, std::string* error) {
    const std::string root = NormalizeFolderPath(path);
    // The listing follows a link given as the folder itself; a link there would install whatever
    // folder it leads to, so the update folder must be a real one.
    platform::EntryKind kind = platform::EntryKind::kOther;
    // When the kind cannot be read, for example when the path is missing, the failure is left to
    // ScanFolder's listing.
    if (platform::GetEntryKind(root, &kind) && kind != platform::EntryKind::kFolder) {
        // The node is cleared the same way ScanFolder does, so the caller gets an empty root that
        // carries its path.
        folder->files.clear();
        folder->subfolders.clear();
        folder->path = root;
        *error = kind == platform::EntryKind::kLink ? "the update folder \"" + root + "\" is a link"
                                                    : "the update folder \"" + root + "\" is not a folder";
        return false;
    }
    return ScanFolder(root, folder, 0, error);
}
