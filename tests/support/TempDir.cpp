/*
 * Creates and removes per-test folders, writes and reads files inside them, and moves the process
 * working directory for a scope. The scoped classes also refresh the framework's base directory
 * and remount archives, so framework code sees the changed folder.
 */
#include "tests/support/TempDir.h"

#include "framework/platform/TGPlatform.h"
#include "framework/resources/TGArchiveManager.h"

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include <sys/stat.h>

namespace halvorn::test {

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device rd;
    const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
    // The seed mixes the device's random value with the clock, so test processes started together
    // pick different names.
    std::mt19937_64 gen(rd() ^ static_cast<unsigned long long>(now));
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::ostringstream name;
        name << "halvorn-test-" << std::hex << gen();
        fs::path candidate = fs::temp_directory_path() / name.str();
        std::error_code ec;
        // An existing name makes create_directory return false, and another name is tried; after
        // 100 clashes the constructor throws.
        if (fs::create_directory(candidate, ec)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // Read-only files left by a test must not keep the folder alive.
    for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Owner permissions are added to every entry first so that remove_all can delete read-only
        // files. The walk stops at its first error.
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
    // Errors go to ec rather than throwing, so the destructor cannot throw.
    fs::remove_all(path_, ec);
}

std::string TempDir::File(std::string_view name) const { return (path_ / fs::path(name)).string(); }

std::string TempDir::Write(std::string_view name, std::string_view bytes) const {
    const fs::path file = path_ / fs::path(name);
    // For a name such as "a/b.bin", folder "a" is created first.
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file.string();
}

std::string TempDir::MakeFifo(std::string_view name) const {
    const fs::path file = path_ / fs::path(name);
    fs::create_directories(file.parent_path());
    // Mode 0644 is further narrowed by the process umask.
    if (::mkfifo(file.c_str(), 0644) != 0) {
        throw std::runtime_error("cannot make a fifo");
    }
    return file.string();
}

std::string TempDir::Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream data;
    // A file that is missing leaves the input stream unopened, nothing is copied, and the result
    // is empty.
    data << in.rdbuf();
    return data.str();
}

// The framework's base directory is the working directory read at start; follow the change.
ScopedWorkingDir::ScopedWorkingDir(const fs::path& dir) : previous_(fs::current_path()) {
    fs::current_path(dir);
    // The framework keeps the working directory it read at start, so it is told to read it again.
    TGPlatform::Instance().RefreshBaseDirectory();
}

ScopedWorkingDir::~ScopedWorkingDir() {
    std::error_code ec;
    // Errors are ignored here, so that restoring the folder in a destructor cannot throw.
    fs::current_path(previous_, ec);
    TGPlatform::Instance().RefreshBaseDirectory();
}

ScopedInstallFolder::ScopedInstallFolder(const fs::path& dir) {
    workingDir_.emplace(dir);
    // The working directory changes first, so the remount finds the archives in the new folder.
    TGArchiveManager::Instance().MountArchives();
}

ScopedInstallFolder::~ScopedInstallFolder() {
    workingDir_.reset();
    // The reset restores the previous working directory before this remount, so the archives come
    // from the old folder again.
    TGArchiveManager::Instance().MountArchives();
}

}  // namespace halvorn::test
