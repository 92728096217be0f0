#pragma once
// UpdateStaging: the folder a downloaded update is put together in, beside the installation's
// "Update" folder, which only ever receives a whole verified update: each check starts with an
// empty staging folder (and no "Update"), files are written into it, the list goes in last, and
// only then does the staging folder become "Update" by one rename. A failed or cancelled check
// removes the staging folder, so the updater never finds a part of an update. The folder's rename
// is what makes the update whole: nothing reads the staging folder, so its files need no
// temporary name of their own (a file cut short by a crash is removed by the next check's Begin).

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

class UpdateStaging {
public:
    static constexpr const char* kUpdateFolder = "Update";
    static constexpr const char* kStagingFolder = "Update.staging";
    static constexpr const char* kListName = "UpdateChecksum.xml";

    // `installationFolder` holds "Update" and the staging folder.
    explicit UpdateStaging(std::filesystem::path installationFolder);

    // Removes what an earlier check left ("Update" and the staging folder; links are removed, never
    // followed) and makes an empty staging folder. False with a reason when that fails.
    bool Begin(std::string* error);
    // Writes `bytes` as `name` below the staging folder (folders made on the way), replacing a file
    // of that name staged before. Refused (false with a reason, nothing written) for a name that
    // IsSafeUpdateName refuses, before Begin or after Commit; false with a reason on any write
    // failure (the file cut short is removed).
    bool Stage(std::string_view name, std::span<const std::uint8_t> bytes, std::string* error);
    // Writes the list as kListName, then makes the staging folder "Update". False with a reason;
    // the staging folder is removed then.
    bool Commit(std::span<const std::uint8_t> list, std::string* error);
    // Removes the staging folder and, when this check committed, the "Update" folder it made.
    void Discard();
    // Removes the staging folder only; a committed "Update" stays for the updater.
    void Abandon();

    bool IsBegun() const { return begun_; }
    bool IsCommitted() const { return committed_; }
    std::filesystem::path StagingPath() const { return folder_ / kStagingFolder; }
    std::filesystem::path UpdatePath() const { return folder_ / kUpdateFolder; }

private:
    static bool WriteFile(const std::filesystem::path& target, std::span<const std::uint8_t> bytes, std::string* error);

    std::filesystem::path folder_;
    std::filesystem::path lastFolder_;  // made by the last Stage
    bool begun_ = false;
    bool committed_ = false;
};
