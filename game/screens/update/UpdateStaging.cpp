/*
 * Builds an update in a staging folder and publishes it as "Update". Begin clears both folders and
 * makes the staging one, Stage writes each file through WriteFile once IsSafeUpdateName accepts
 * its name, and Commit adds the list and renames the folder. begun_ and committed_ gate the calls:
 * Stage and Commit need a Begin with no Commit since, and Discard and Abandon undo whichever step
 * was reached.
 */
#include "game/screens/update/UpdateStaging.h"

#include <cstdio>
#include <initializer_list>
#include <system_error>

#include "game/screens/update/UpdateNames.h"

namespace fs = std::filesystem;

namespace {

bool Fail(std::string* error, std::string reason) {
    if (error != nullptr) {
        *error = std::move(reason);
    }
    return false;
}

// The parts one after the other (appended: GCC 12 warns falsely on "..." + std::string&&).
std::string Join(std::initializer_list<std::string_view> parts) {
    std::string text;
    for (const std::string_view part : parts) {
        text.append(part);
    }
    return text;
}

}  // namespace

UpdateStaging::UpdateStaging(fs::path installationFolder) : folder_(std::move(installationFolder)) {}

bool UpdateStaging::Begin(std::string* error) {
    begun_ = false;
    committed_ = false;
    lastFolder_.clear();
    std::error_code ec;
    // The error_code overloads turn filesystem failures into reason strings instead of exceptions.
    fs::remove_all(StagingPath(), ec);
    if (ec) {
        return Fail(error, "the staging folder cannot be emptied: " + ec.message());
    }
    fs::remove_all(UpdatePath(), ec);
    if (ec) {
        return Fail(error, "the Update folder cannot be emptied: " + ec.message());
    }
    // Both folders were removed just before, so a false return means the staging folder could not
    // be made fresh.
    if (!fs::create_directory(StagingPath(), ec) || ec) {
        return Fail(error, "the staging folder cannot be made: " + ec.message());
    }
    begun_ = true;
    return true;
}

bool UpdateStaging::Stage(std::string_view name, std::span<const std::uint8_t> bytes, std::string* error) {
    if (!begun_ || committed_) {
        return Fail(error, "no update is being staged");
    }
    if (!IsSafeUpdateName(name)) {
        return Fail(error, Join({"the name \"", name, "\" would leave the update folder"}));
    }
    const fs::path target = StagingPath() / fs::path(std::string(name));
    std::error_code ec;
    // Files of one folder usually come one after the other: its folders are made once.
    if (target.parent_path() != lastFolder_) {
        fs::create_directories(target.parent_path(), ec);
        // On failure the cache is cleared, so the next file in the same folder tries again instead
        // of assuming the folder exists.
        lastFolder_ = ec ? fs::path() : target.parent_path();
    }
    if (ec) {
        return Fail(error, Join({"the folder of \"", name, "\" cannot be made: ", ec.message()}));
    }
    return WriteFile(target, bytes, error);
}

bool UpdateStaging::Commit(std::span<const std::uint8_t> list, std::string* error) {
    if (!begun_ || committed_) {
        return Fail(error, "no update is being staged");
    }
    if (!WriteFile(StagingPath() / kListName, list, error)) {
        // committed_ is still false here, so Discard removes only the staging folder and leaves
        // "Update" as it was.
        Discard();
        return false;
    }
    std::error_code ec;
    // The old "Update" is removed first because renaming onto a non-empty folder can fail; the
    // rename itself is the single step that makes the update appear.
    fs::remove_all(UpdatePath(), ec);
    if (!ec) {
        fs::rename(StagingPath(), UpdatePath(), ec);
    }
    if (ec) {
        Discard();
        return Fail(error, "the staging folder cannot become Update: " + ec.message());
    }
    committed_ = true;
    // Clearing begun_ stops Abandon from touching the renamed folder and refuses further Stage
    // calls until the next Begin.
    begun_ = false;
    return true;
}

void UpdateStaging::Discard() {
    Abandon();
    if (committed_) {
        std::error_code ec;
        fs::remove_all(UpdatePath(), ec);
        committed_ = false;
    }
}

void UpdateStaging::Abandon() {
    if (begun_) {
        std::error_code ec;
        fs::remove_all(StagingPath(), ec);
        begun_ = false;
    }
}

bool UpdateStaging::WriteFile(const fs::path& target, std::span<const std::uint8_t> bytes, std::string* error) {
    std::FILE* out = std::fopen(target.c_str(), "wb");
    // Unbuffered: the bytes go out in one write, with no buffer to allocate and size first.
    bool written = out != nullptr && std::setvbuf(out, nullptr, _IONBF, 0) == 0 &&
                   std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // fclose runs whenever the file opened, before written is tested, so the handle is closed even
    // after a failed write; a failed close also counts as a failure, and the short file is removed
    // below.
    written = out != nullptr && std::fclose(out) == 0 && written;
    if (!written) {
        std::error_code ignored;
        fs::remove(target, ignored);
        return Fail(error, Join({"\"", target.filename().string(), "\" cannot be written"}));
    }
    return true;
}
