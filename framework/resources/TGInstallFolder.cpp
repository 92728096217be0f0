#include "framework/resources/TGInstallFolder.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "framework/files/TGFile.h"
#include "framework/platform/TGDataName.h"
#include "framework/trace/TGTrace.h"
#include "platform/Directory.h"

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

bool TGInstallFolder::ReplaceFile(const char* path, std::span<const std::uint8_t> bytes) {
    if (path == nullptr || *path == '\0') {
        return false;
    }
    // An existing file spelt in other letter case is the one replaced, not a new neighbour.
    const std::string target = platform::FindPathIgnoringCase(path);
    // The temporary file must be new: created exclusively and never through a link, so that a
    // link planted at its name cannot send the write out of the folder. A plain file left there
    // by an interrupted write is removed first; a link or a folder there refuses the write.
    const std::string temporary = target + ".tmp";
    const std::uint32_t leftover = platform::GetFileAttributesA(temporary.c_str());
    if (leftover != platform::INVALID_FILE_ATTRIBUTES &&
        (leftover & (platform::FILE_ATTRIBUTE_REPARSE_POINT | platform::FILE_ATTRIBUTE_DIRECTORY)) == 0) {
        platform::DeleteFileA(temporary.c_str());
    }
    TGFile file;
    if (!file.Open(temporary.c_str(), TGFile::MODE_WRITE, TGFile::FLAG_NEW)) {
        TGTRACE(TGASSETMANAGER, "TGInstallFolder: %s is not written: %s cannot be made as a new file\n", target.c_str(),
                temporary.c_str());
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
    std::error_code ec;
    if (written) {
        fs::rename(fs::path(temporary), fs::path(target), ec);
        if (!ec) {
            return true;
        }
    }
    // Only the file made above is removed; it is a plain file of ours, never a link.
    fs::remove(fs::path(temporary), ec);
    TGTRACE(TGASSETMANAGER, "TGInstallFolder: %s cannot be written\n", target.c_str());
    return false;
}
