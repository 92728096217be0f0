#pragma once
// A temporary folder for one test, removed with everything in it when the object ends.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace halvorn::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    // Path of a file inside the folder, as text.
    std::string File(std::string_view name) const;
    // Writes bytes to a file inside the folder (creating sub-folders) and returns its path.
    std::string Write(std::string_view name, std::string_view bytes) const;
    // Makes a fifo inside the folder (creating sub-folders) and returns its path; a program that
    // opens it in the ordinary blocking way waits there for a writer or reader that never comes.
    std::string MakeFifo(std::string_view name) const;
    // Reads a whole file (empty when missing).
    static std::string Read(const std::filesystem::path& file);

private:
    std::filesystem::path path_;
};

// Makes a folder the working directory, and so the framework's base directory, while the object lives.
class ScopedWorkingDir {
public:
    explicit ScopedWorkingDir(const std::filesystem::path& dir);
    ~ScopedWorkingDir();
    ScopedWorkingDir(const ScopedWorkingDir&) = delete;
    ScopedWorkingDir& operator=(const ScopedWorkingDir&) = delete;

private:
    std::filesystem::path previous_;
};

// Makes a folder the installation folder while it lives: the working directory (so the base
// directory) and the archive manager's loose-file folder; both come back afterwards.
class ScopedInstallFolder {
public:
    explicit ScopedInstallFolder(const std::filesystem::path& dir);
    ~ScopedInstallFolder();
    ScopedInstallFolder(const ScopedInstallFolder&) = delete;
    ScopedInstallFolder& operator=(const ScopedInstallFolder&) = delete;

private:
    std::optional<ScopedWorkingDir> workingDir_;
};

}  // namespace halvorn::test
