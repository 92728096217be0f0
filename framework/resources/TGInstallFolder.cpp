#include "framework/resources/TGInstallFolder.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "framework/files/TGFile.h"
#include "framework/platform/TGDataName.h"
#include "framework/platform/TGPlatform.h"
#include "framework/trace/TGTrace.h"
#include "platform/Directory.h"
#include "platform/OpenBelow.h"

namespace fs = std::filesystem;

bool TGInstallFolder::MakeParentFolders(std::string_view path, std::string_view base) {
    if (!TGDataName::IsConfined(path, base)) {
        return false;
    }
    const fs::path parent = fs::path(path).parent_path();
    if (parent.empty()) {
        return true;
    }
    std::error_code ec;
    if (fs::is_directory(parent, ec)) {
        return TGDataName::ResolvesInside(parent.string(), base);
    }
    // Folders are made one element at a time so that a link met on the way is judged before
    // anything is created behind it.
    fs::path built;
    for (const fs::path& element : parent) {
        built /= element;
        if (fs::is_directory(built, ec)) {
            continue;
        }
        const std::string matched = platform::FindPathIgnoringCase(built.string().c_str());
        if (fs::is_directory(fs::path(matched), ec)) {
            built = matched;
            continue;
        }
        if (!TGDataName::ResolvesInside(built.string(), base) || !fs::create_directory(built, ec)) {
            return false;
        }
    }
    return TGDataName::ResolvesInside(built.string(), base);
}

TGInstallFolder::Location TGInstallFolder::Locate(std::string_view path, Origin origin) {
    const std::string_view base(TGPlatform::Instance().GetBaseDirectory());
    if (origin == Origin::kInstallation && !base.empty()) {
        if (path.size() > base.size() && path.starts_with(base)) {
            return {std::string(base), std::string(path.substr(base.size()))};
        }
        if (!path.empty() && path.front() != '/') {
            return {std::string(base), std::string(path)};
        }
    }
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string_view::npos) {
        return {".", std::string(path)};
    }
    return {slash == 0 ? std::string("/") : std::string(path.substr(0, slash)), std::string(path.substr(slash + 1))};
}

bool TGInstallFolder::ReplaceFile(const char* path, std::span<const std::uint8_t> bytes, Origin origin) {
    if (path == nullptr || *path == '\0') {
        return false;
    }
    // An existing file spelt in other letter case is the one replaced, not a new neighbour.
    const std::string target = platform::FindPathIgnoringCase(path);
    const Location location = Locate(target, origin);
    const char* folder = location.folder.c_str();
    const std::string temporary = location.relative + ".tmp";
    // The temporary file must be new: created exclusively and never through a link, so that a
    // link planted at its name cannot send the write out of the folder. A plain file left there
    // by an interrupted write is removed first; a link or a folder there refuses the write.
    platform::DeleteBelow(folder, temporary.c_str());
    TGFile file;
    if (!file.OpenBelow(folder, temporary.c_str(), TGFile::MODE_WRITE, TGFile::FLAG_NEW)) {
        TGTRACE(TGASSETMANAGER, "TGInstallFolder: %s is not written: %s cannot be made as a new file (%s)\n",
                target.c_str(), temporary.c_str(), TGFile::ErrorName(file.GetErrorCode()));
        return false;
    }
    std::size_t done = 0;
    bool written = true;
    while (written && done < bytes.size()) {
        const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, 1u << 20);
        const auto count = static_cast<std::int32_t>(chunk);
        written = file.Write(bytes.data() + done, count) == count;
        done += chunk;
    }
    written = written && file.Flush();
    written = file.Close() && written;
    if (written && platform::RenameBelow(folder, temporary.c_str(), location.relative.c_str())) {
        return true;
    }
    // Only the file made above is removed; it is a plain file of ours, never a link.
    platform::DeleteBelow(folder, temporary.c_str());
    TGTRACE(TGASSETMANAGER, "TGInstallFolder: %s cannot be written\n", target.c_str());
    return false;
}
