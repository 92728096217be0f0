#pragma once
// TGInstallFolder: writing inside the installation folder. Missing folders are made one element at
// a time, each judged before anything is created behind it, and files are replaced whole through a
// temporary file so that a failed write never leaves half a file behind. The rules for names
// themselves are TGDataName's.

#include <cstdint>
#include <span>
#include <string_view>

class TGInstallFolder {
public:
    // Creates the missing folders of the path's parent, each inside `base` (confined as
    // TGDataName::IsConfined says, and judged with links resolved). False when one cannot be made
    // or the path is not confined.
    static bool MakeParentFolders(std::string_view path, std::string_view base);

    // The one way a file is written through a temporary name and a rename. Writes `bytes` to the
    // new file "<path>.tmp", pushes it to the disk and renames it over `path`, so that readers see
    // either the old file or the whole new one. The temporary file is created exclusively and
    // never through a link: a plain file left at its name by an interrupted write is removed
    // first, while a link or a folder there refuses the write, and what a link points to is never
    // touched. On failure (traced) the temporary file is removed, `path` is unchanged and the
    // result is false.
    static bool ReplaceFile(const char* path, std::span<const std::uint8_t> bytes);
};
