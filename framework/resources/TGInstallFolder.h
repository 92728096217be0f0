#pragma once
// TGInstallFolder: the path rules of the installation folder (the base directory). Data names are
// normalised below it and never lead out of it, and files are replaced whole through a
// temporary file so that a failed write never leaves half a file behind.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class TGInstallFolder {
public:
    // `name` with backslashes turned into '/' and ASCII letters lowered, except for a leading
    // `base`, which keeps its own spelling (an empty base normalises the whole name).
    static std::string NormalizeDataName(std::string_view name, std::string_view base);

    // True when `name` stays inside the folder `base`: not empty, no ".." element (either
    // separator), and either relative (then taken below the working directory, which is the base)
    // or starting with `base` itself. Says nothing about symbolic links.
    static bool IsConfined(std::string_view name, std::string_view base);

    // True for a name stored inside an archive that may be looked up as a data name: not empty,
    // relative (no leading separator, no drive letter), and no ".." element.
    static bool IsSafeEntryName(std::string_view name);

    // True when the file or folder at `path`, with every symbolic link on the way resolved, lies
    // inside the real folder `base`. A path that does not exist yet is judged by its existing part.
    static bool ResolvesInside(std::string_view path, std::string_view base);

    // Creates the missing folders of the path's parent, each inside `base` (confined as
    // IsConfined says). False when one cannot be made or the path is not confined.
    static bool MakeParentFolders(std::string_view path, std::string_view base);

    // Writes `bytes` to a temporary file beside `path`, pushes it to the disk and renames it over
    // `path`, so that readers see either the old file or the whole new one. On failure the
    // temporary file is removed, `path` is unchanged and the result is false.
    static bool ReplaceFile(const char* path, std::span<const std::uint8_t> bytes);
};
