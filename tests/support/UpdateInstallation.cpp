/*
 * Builds the updater tests' folders and the views the tests compare. The constructor makes both
 * folders. Write and Read address names below the installation. FilesBelow maps a tree to its
 * bytes, so a whole tree can be compared with one equality. PatternBytes makes distinct file
 * contents. CountStagedFiles finds leftovers of an install that did not finish.
 */
#include "tests/support/UpdateInstallation.h"

#include <algorithm>

namespace halvorn::test {

namespace fs = std::filesystem;

UpdateInstallation::UpdateInstallation() {
    fs::create_directories(root);
    fs::create_directories(outside);
}

std::string UpdateInstallation::Write(const std::string& name, const std::string& bytes) const {
    // TempDir paths are relative to its top, so the name gets the install/ prefix to land under
    // root.
    return dir.Write("install/" + name, bytes);
}

std::string UpdateInstallation::Read(const std::string& name) const { return TempDir::Read(root / name); }

std::string PatternBytes(std::size_t size, char seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        // The char wraps modulo 256. With seed 'a' (97) the first bytes are 97, 104, 111; the i /
        // 251 term shifts the pattern as it goes so it does not repeat every 256 bytes.
        bytes[i] = static_cast<char>(seed + i * 7 + i / 251);
    }
    return bytes;
}

std::map<std::string, std::string> FilesBelow(const fs::path& root, std::initializer_list<std::string_view> leaveOut) {
    std::map<std::string, std::string> files;
    if (!fs::exists(root)) {
        return files;
    }
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string relative = fs::relative(it->path(), root).generic_string();
        if (std::find(leaveOut.begin(), leaveOut.end(), relative) != leaveOut.end()) {
            // A left-out folder is not entered, so nothing below it is read or listed.
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() && !it->is_symlink()) {
            files[relative] = TempDir::Read(it->path());
        }
    }
    return files;
}

bool IsStagedFileName(std::string_view fileName) { return fileName.starts_with(".halvorn-new-"); }

std::size_t CountStagedFiles(const fs::path& root) {
    std::size_t count = 0;
    // There is no existence check here, so a missing root makes the iterator throw. Folders with a
    // staged name are counted too.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        count += IsStagedFileName(entry.path().filename().string()) ? 1 : 0;
    }
    return count;
}

}  // namespace halvorn::test
