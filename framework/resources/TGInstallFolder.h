#pragma once
// TGInstallFolder: writing inside the installation folder. Missing folders are made one element at
// a time, each judged before anything is created behind it, and files are replaced whole through a
// temporary file so that a failed write never leaves half a file behind. The rules for names
// themselves are TGDataName's.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class TGInstallFolder {
public:
    // Whose path a write is given: the program's own, of a file in its installation, or one a
    // person named (a tool's command line), which is taken as it stands.
    enum class Origin { kInstallation, kGiven };

    // Where a path is opened through platform::OpenBelow: a program's path that starts with the base
    // directory, or is relative, lies below the base directory, every element resolved there
    // without following links; any other path is its last element below its own folder, which is
    // taken as given (so is every path of Origin::kGiven).
    struct Location {
        std::string folder;
        std::string relative;
    };
    static Location Locate(std::string_view path, Origin origin = Origin::kInstallation);

    // Creates the missing folders of the path's parent, each inside `base` (confined as
    // TGDataName::IsConfined says, and judged with links resolved). False when one cannot be made
    // or the path is not confined.
    static bool MakeParentFolders(std::string_view path, std::string_view base);

    // The one way a file is written through a temporary name and a rename. Writes `bytes` to the
    // new file "<path>.tmp", pushes it to the disk and renames it over `path`, so that readers see
    // either the old file or the whole new one; a file with other hard links is replaced, never
    // changed. Both names are opened where Locate puts them, so no link on the way is followed. The
    // temporary file is created exclusively and never through a link: a plain file left at its name
    // by an interrupted write is removed first, while a link or a folder there refuses the write,
    // and what a link points to is never touched. On failure (traced) the temporary file is
    // removed, `path` is unchanged and the result is false.
    static bool ReplaceFile(const char* path, std::span<const std::uint8_t> bytes,
                            Origin origin = Origin::kInstallation);
};
