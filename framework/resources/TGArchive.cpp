/*
 * Mounts one data source for the archive manager: a zip whose directory is indexed once at
 * construction, or a folder of loose files looked up on disk at each request. The constructor
 * picks the kind, and ReadIndex fills entries_ with the entries' normalised names. Holds and Open
 * answer names that carry the base-folder prefix, stripping it for zip lookups. Every stream Open
 * hands out is recorded in openStreams_ until CloseStream or the destructor deletes it.
 * FLAG_FAILED makes Holds and Open refuse every name.
 */
#include "framework/resources/TGArchive.h"

#include <filesystem>
#include <system_error>

#include <minizip/unzip.h>

#include "framework/files/TGFileStream.h"
#include "framework/platform/TGDataName.h"
#include "framework/resources/TGZipFileFunctions.h"
#include "framework/trace/TGTrace.h"
#include "platform/Directory.h"

TGArchive::TGArchive(const char* name, bool folder, const char* baseFolder)
    : prefix_(baseFolder != nullptr ? baseFolder : "") {
    const std::string given = name != nullptr ? name : "";
    // An empty name means the loose-file folder even when `folder` is false. A non-empty folder
    // path that TGDataName::IsSafe rejects marks the archive failed.
    if (folder || given.empty()) {
        flags_ = FLAG_FOLDER;
        folderPath_ = given;
        if (!folderPath_.empty() && !TGDataName::IsSafe(folderPath_)) {
            flags_ |= FLAG_FAILED;
        }
        return;
    }
    fileName_ = given;
    ReadIndex();
}

TGArchive::~TGArchive() {
    // Streams the caller never closed are deleted here, so none of them may be used after the
    // archive is gone.
    for (const TGStream* stream : openStreams_) {
        delete stream;
    }
}

void TGArchive::ReadIndex() {
    zlib_filefunc_def functions;
    TGZipFileFunctions::Fill(&functions);
    // The functions from TGZipFileFunctions carry minizip's file access. A null handle fails the
    // archive with no entries.
    unzFile zip = unzOpen2(fileName_.c_str(), &functions);
    if (zip == nullptr) {
        flags_ |= FLAG_FAILED;
        return;
    }
    // The directory is walked to its end; a record that cannot be read fails the whole archive.
    int result = unzGoToFirstFile(zip);
    while (result == UNZ_OK) {
        char entryName[256] = {};
        unz_file_info info;
        // One byte of the buffer is held back, so entryName stays terminated even when the stored
        // name fills the rest.
        result = unzGetCurrentFileInfo(zip, &info, entryName, sizeof entryName - 1, nullptr, 0, nullptr, 0);
        if (result != UNZ_OK) {
            break;
        }
        const std::string entry(entryName);
        // Folder records, and records with an empty name, get no index entry.
        const bool isFolder = entry.empty() || entry.back() == '/' || entry.back() == '\\';
        if (!isFolder) {
            unz_file_pos position;
            // The recorded directory position lets a later TGZipEntryStream go straight to the
            // entry without walking the directory again.
            result = unzGetFilePos(zip, &position);
            if (result != UNZ_OK) {
                break;
            }
            // A size_filename that differs from entry.size() catches a name cut at 255 bytes or
            // one holding a zero byte. Sizes above 0x7FFFFFFF (2 GB or more) are refused. Entries
            // skipped here are only traced; they do not fail the archive.
            if (!TGDataName::IsSafe(entry) || info.size_filename != entry.size() ||
                info.uncompressed_size > 0x7FFFFFFFu) {
                TGTRACE(TGASSETMANAGER, "TGArchive: entry \"%s\" of %s is not used\n", entryName, fileName_.c_str());
            } else {
                TGZipEntryStream::Location location;
                location.directoryOffset = static_cast<std::uint32_t>(position.pos_in_zip_directory);
                location.fileNumber = static_cast<std::uint32_t>(position.num_of_file);
                location.size = static_cast<std::uint32_t>(info.uncompressed_size);
                // Keys are normalised, so a zip entry stored as "Data\Foo.TXT" is found as
                // "data/foo.txt". A later record with the same normalised name replaces the
                // earlier one.
                entries_[TGDataName::Normalize(entry)] = location;
            }
        }
        result = unzGoToNextFile(zip);
    }
    // Reaching the end of the list is the normal way out; any other result means the loop broke on
    // an unreadable record.
    if (result == UNZ_END_OF_LIST_OF_FILE) {
        result = UNZ_OK;
    }
    unzClose(zip);
    if (result != UNZ_OK) {
        TGTRACE(TGASSETMANAGER, "TGArchive: the directory of %s cannot be read\n", fileName_.c_str());
        // A half-read index is dropped whole, so a damaged zip serves no entries at all.
        entries_.clear();
        flags_ |= FLAG_FAILED;
    }
}

std::string TGArchive::FindLooseFile(const std::string& name) const {
    // Only the loose-file folder maps names to files; for a zip archive this always returns an
    // empty string.
    if (!IsFolder() || HasFailed()) {
        return {};
    }
    // A candidate counts only when three things hold: its name stays within prefix_, the disk
    // holds a regular file for it in some letter case, and the found path still lies inside
    // prefix_ once links are resolved.
    auto usable = [&](const std::string& candidate) -> std::string {
        if (!TGDataName::IsConfined(candidate, prefix_)) {
            return {};
        }
        const std::string found = platform::FindPathIgnoringCase(candidate.c_str());
        std::error_code ec;
        if (!std::filesystem::is_regular_file(std::filesystem::path(found), ec) ||
            !TGDataName::ResolvesInside(found, prefix_)) {
            return {};
        }
        return found;
    };
    // With a subfolder, the mapped name is tried first, then the name itself. For example, with
    // folderPath_ "mods", "base/data/x" is tried as "base/mods/data/x".
    if (!folderPath_.empty() && !prefix_.empty() && name.starts_with(prefix_)) {
        std::string mapped = usable(prefix_ + folderPath_ + "/" + name.substr(prefix_.size()));
        if (!mapped.empty()) {
            return mapped;
        }
    }
    return usable(name);
}

std::vector<std::string> TGArchive::GetEntryNames() const {
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const auto& entry : entries_) {
        names.push_back(entry.first);
    }
    return names;
}

bool TGArchive::Holds(const std::string& name) const {
    if (HasFailed()) {
        return false;
    }
    if (IsFolder()) {
        return !FindLooseFile(name).empty();
    }
    // Zip entries are keyed without the prefix, so "base/data/x.txt" looks up "data/x.txt". A name
    // without the prefix is never held.
    return name.starts_with(prefix_) && entries_.count(name.substr(prefix_.size())) != 0;
}

TGStream* TGArchive::Open(const std::string& name) {
    if (HasFailed()) {
        return nullptr;
    }
    TGStream* stream = nullptr;
    if (IsFolder()) {
        const std::string path = FindLooseFile(name);
        if (path.empty()) {
            return nullptr;
        }
        auto* file = new TGFileStream(path.c_str(), TGFile::MODE_READ, 0);
        // A file stream that failed to open is deleted at once. Only the case where the path is
        // not a regular file is traced.
        if (file->GetError() != TGStream::STATE_OK) {
            if (file->GetFile().GetErrorCode() == platform::ERROR_BAD_FILE_TYPE) {
                TGTRACE(TGASSETMANAGER, "TGArchive: %s is not a regular file and is not read\n", path.c_str());
            }
            delete file;
            return nullptr;
        }
        stream = file;
    } else {
        if (!name.starts_with(prefix_)) {
            return nullptr;
        }
        const auto entry = entries_.find(name.substr(prefix_.size()));
        if (entry == entries_.end()) {
            return nullptr;
        }
        // The entry stream opens the zip file again by name at the recorded location. If Open
        // fails, the stream is deleted and null is returned.
        auto* zipStream = new TGZipEntryStream(fileName_.c_str(), entry->second, name.c_str());
        if (!zipStream->Open()) {
            delete zipStream;
            return nullptr;
        }
        stream = zipStream;
    }
    // Recording the stream lets CloseStream and OwnsStream recognise it and lets the destructor
    // delete it.
    openStreams_.insert(stream);
    return stream;
}

bool TGArchive::CloseStream(TGStream* stream) {
    // An erase count of 0 means the stream is not one of this archive's; it is left to the caller
    // untouched.
    if (openStreams_.erase(stream) == 0) {
        return false;
    }
    delete stream;
    return true;
}
