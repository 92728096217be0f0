#pragma once
// TGArchive: one mounted source of data files: a zip archive with an index of its entries, or the
// folder of loose files.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "framework/resources/TGZipEntryStream.h"

class TGStream;

// Names given to an archive are normalised data names (see TGArchiveManager): a zip archive
// holds only names that start with its name prefix (the base folder) followed by an entry's name;
// the loose-file folder holds names that are files inside the base folder.
class TGArchive {
public:
    enum : std::uint32_t {
        FLAG_FOLDER = 0x1,  // the loose-file folder
        FLAG_FAILED = 0x2,  // mounting failed; the archive holds nothing
    };

    // A zip archive read from the file `name`, or, when `name` is empty or `folder` is set, the
    // folder of loose files (`name` is then a folder below the base, empty for the base itself).
    // `baseFolder` is the installation folder with its trailing '/'. A zip that cannot be read
    // sets FLAG_FAILED. Entries whose names end in '/' or '\' (folders), lead out of the folder
    // ("..", absolute names) or are 2 GB or larger are not indexed.
    TGArchive(const char* name, bool folder, const char* baseFolder);
    // Deletes every stream still open on the archive.
    ~TGArchive();
    TGArchive(const TGArchive&) = delete;
    TGArchive& operator=(const TGArchive&) = delete;

    std::uint32_t GetFlags() const { return flags_; }
    bool IsFolder() const { return (flags_ & FLAG_FOLDER) != 0; }
    bool HasFailed() const { return (flags_ & FLAG_FAILED) != 0; }
    // The archive file's name; empty for the folder.
    const std::string& GetFileName() const { return fileName_; }
    // Number of indexed zip entries (0 for the folder).
    std::size_t GetEntryCount() const { return entries_.size(); }
    // The normalised names of the indexed zip entries (below the name prefix), in no set order.
    std::vector<std::string> GetEntryNames() const;

    // True when the archive holds the name.
    bool Holds(const std::string& name) const;
    // A new read stream on the name: a zip-entry stream or a file stream (named after the file it
    // opened). Null when the archive does not hold the name or the stream cannot be opened.
    TGStream* Open(const std::string& name);
    // The loose file the folder would open for the name, as a path; empty when none.
    std::string FindLooseFile(const std::string& name) const;

    // True when the stream was handed out by this archive and is still open.
    bool OwnsStream(const TGStream* stream) const { return openStreams_.count(stream) != 0; }
    // Closes and deletes a stream of this archive; false (nothing done) for any other stream.
    bool CloseStream(TGStream* stream);

private:
    void ReadIndex();

    std::string fileName_;
    std::string prefix_;      // the base folder
    std::string folderPath_;  // folder of loose files below the base; empty for the base itself
    std::unordered_map<std::string, TGZipEntryStream::Location> entries_;
    std::unordered_set<const TGStream*> openStreams_;
    std::uint32_t flags_ = 0;
};
