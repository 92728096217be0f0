#pragma once
// TGArchiveManager: opens every data file of the program by name, from the loose-file folder or
// the zip archives listed in "Archives.txt", and writes files into the installation folder.

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

class TGArchive;
class TGAsyncStream;
class TGStream;

// Names are data names: a name that starts with the base folder (the installation folder, in its
// own spelling) is a full name, any other name is relative to the base folder. Below the base
// folder a name is normalised (backslashes to '/', letters to lower case) before it is looked up,
// and names that would lead out of the installation folder (".." elements, absolute paths
// elsewhere, links pointing outside) are refused. Loose files are found whatever the letter case
// of their path elements on the disk. Main thread only, apart from the parse mutex.
class TGArchiveManager {
public:
    static constexpr std::int32_t kSlotCount = 32;
    static constexpr std::int32_t kAsyncQueueSize = 64;
    // Size of the write buffer in front of a file opened for writing.
    static constexpr std::int32_t kWriteBufferSize = 16384;

    // Open modes.
    enum : std::int32_t { MODE_READ = 1, MODE_WRITE = 2, MODE_APPEND = 3 };

    // The program's manager.
    static TGArchiveManager& Instance();

    TGArchiveManager();
    // Deletes the archives (and any stream still open on them).
    ~TGArchiveManager();
    TGArchiveManager(const TGArchiveManager&) = delete;
    TGArchiveManager& operator=(const TGArchiveManager&) = delete;

    // Mounts the archives of the installation: the base folder becomes the program's base
    // directory; each non-empty line of "Archives.txt" there (blanks trimmed) names a zip below it,
    // which is mounted when it can be opened (lines naming missing files, or leading out of the
    // folder, are skipped); last, the loose-file folder goes into slot 0. Archives mounted before
    // are deleted first. The zip of the first line ends in the highest slot.
    void MountArchives();
    // Mounts one archive: the folder of loose files (`folder` set or an empty name: slot 0,
    // replacing the one there) or the zip file `name` (slot 1, the others move up one; refused
    // when slot 31 is taken). False when the archive cannot be read or has no slot.
    bool Mount(const char* name, bool folder);
    // Deletes every archive (and the streams still open on them) and clears the slots.
    void Shutdown();

    // A stream on the name, or null. A full name is first tried without its base-folder part.
    // MODE_READ: the loose-file folder is searched first, then the zips from the newest to the
    // oldest; the first that holds the name opens it. With `async` a TGAsyncStream is returned at
    // once and filled by StepAsync. MODE_WRITE (create or empty) and MODE_APPEND: the file is
    // opened as named, behind a write buffer of kWriteBufferSize bytes that reaches the file at
    // Flush or Close. Give every stream back through CloseStream.
    TGStream* OpenStream(const char* name, std::int32_t mode, bool async = false);
    // True when some archive holds the name (same retry and normalisation as OpenStream); the
    // archives are searched from slot 31 down to slot 0, and `loose` (when given) tells whether
    // the one found is the loose-file folder.
    bool Exists(const char* name, bool* loose = nullptr);
    // Hands a stream back: the archive that opened it closes and deletes it; any other stream
    // (files opened for writing, asynchronous streams) is deleted. False for null.
    bool CloseStream(TGStream* stream);

    // The path of the loose file that a read of the name would open; empty when the name is not
    // a loose file (or leads out of the folder).
    std::string FindLooseFile(const char* name);

    // Moves the queued asynchronous reads on: streams whose turn has come are given their size and
    // handed to the file reader (zip entries are decompressed at once); finished reads mark their
    // stream finished. TGAsyncFileManager::Step reads the bytes; call it before this, once a frame.
    void StepAsync();

    // The base folder, with its trailing '/'.
    const std::string& GetBaseFolder() const { return baseFolder_; }
    void SetBaseFolder(const char* folder) { baseFolder_ = folder != nullptr ? folder : ""; }
    TGArchive* GetArchive(std::int32_t slot) const;

    // The mutex under which XML documents are made and parsed.
    std::mutex& GetParseMutex() { return parseMutex_; }

private:
    struct AsyncEntry {
        TGAsyncStream* stream = nullptr;
        std::int32_t archiveSlot = 0;
        std::string name;
        std::int32_t fileSlot = -1;
        std::int32_t request = -1;
    };

    TGStream* OpenForReading(const std::string& name, bool async);
    TGStream* OpenForWriting(const char* name, std::int32_t mode);
    bool StartAsync(AsyncEntry& entry);
    bool FinishAsync(AsyncEntry& entry);
    void DropAsync(const TGStream* stream);
    std::string Normalize(const char* name) const;

    TGArchive* slots_[kSlotCount] = {};
    std::string baseFolder_;
    std::deque<AsyncEntry> asyncQueue_;
    std::mutex parseMutex_;
};
