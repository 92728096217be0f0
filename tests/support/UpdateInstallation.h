#pragma once
// The updater tests' folders: an installation in <temp>/install, whose update goes into its
// "Update" folder, with <temp>/outside beside it for what must stay untouched; and the views of a
// folder that those tests compare before and after an update.

#include <cstddef>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>

#include "tests/support/TempDir.h"

namespace halvorn::test {

class UpdateInstallation {
public:
    // Makes both folders (empty).
    UpdateInstallation();

    // Writes `bytes` to `name` below the installation (folders made on the way); returns the path.
    std::string Write(const std::string& name, const std::string& bytes) const;
    // The bytes of `name` below the installation (empty when missing).
    std::string Read(const std::string& name) const;

    TempDir dir;
    const std::filesystem::path root = dir.Path() / "install";
    const std::filesystem::path outside = dir.Path() / "outside";
};

// `size` bytes of a pattern that `seed` shifts, so that files differ in content and size.
std::string PatternBytes(std::size_t size, char seed);

// Every regular file below `root` (links are not followed) by its path relative to `root`, with
// its bytes. The relative paths in `leaveOut` are not listed, and folders among them not entered.
// Empty when `root` does not exist.
std::map<std::string, std::string> FilesBelow(const std::filesystem::path& root,
                                              std::initializer_list<std::string_view> leaveOut = {});

// True for the name of a file an install writes before it renames it into place.
bool IsStagedFileName(std::string_view fileName);
// Files below `root` whose names are those of an unfinished install.
std::size_t CountStagedFiles(const std::filesystem::path& root);

}  // namespace halvorn::test
