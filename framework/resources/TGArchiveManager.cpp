/*
 * Resolves data names to streams over 32 archive slots: slot 0 holds the loose-file folder, and
 * slots 1 upward hold zips, with the newest mount in slot 1. MountArchives reads the archive list
 * in the base folder and mounts each listed zip, then the folder. OpenStream, Exists and
 * FindLooseFile first retry a full name without its base-folder part, then normalise the name and
 * check that it stays confined. Asynchronous reads wait as AsyncEntry records until StepAsync
 * fills them: at once from a zip, or through TGAsyncFileManager for a loose file. Shutdown and
 * DropAsync cancel reads still pending.
 */
#include "framework/resources/TGArchiveManager.h"

#include <algorithm>
#include <vector>

#include "framework/files/TGAsyncFileManager.h"
#include "framework/files/TGAsyncStream.h"
#include "framework/files/TGBufferStream.h"
#include "framework/files/TGFileStream.h"
#include "framework/platform/TGDataName.h"
#include "framework/platform/TGPlatform.h"
#include "framework/resources/TGArchive.h"
#include "framework/resources/TGInstallFolder.h"
#include "framework/trace/TGTrace.h"
#include "platform/Directory.h"

namespace {

constexpr const char* kArchiveList = "Archives.txt";
// The loop stops once the text reaches this size; the last 4096-byte chunk can carry it up to 4095
// bytes beyond.
constexpr std::uint32_t kMaxArchiveListSize = 64u * 1024u;
// Largest zip entry read in the background: the size comes from the archive itself, so it is not
// taken on trust beyond what any data file of the program needs.
constexpr std::int32_t kMaxAsyncEntrySize = 64 << 20;

// The six ASCII blank characters, used to trim each line of the archive list.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Returns the trimmed non-empty lines of the list. A list that cannot be opened gives no lines, so
// MountArchives then mounts only the folder.
std::vector<std::string> ReadArchiveList(const std::string& path) {
    std::vector<std::string> lines;
    TGFile file;
    if (!file.Open(path.c_str(), TGFile::MODE_READ, 0)) {
        return lines;
    }
    std::string text;
    char chunk[4096];
    while (text.size() < kMaxArchiveListSize) {
        const std::int32_t read = file.Read(chunk, sizeof chunk);
        if (read <= 0) {
            break;
        }
        text.append(chunk, static_cast<std::size_t>(read));
    }
    // Editors put a UTF-8 byte-order mark in front of the first line; it is no part of the name.
    std::size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    // Lines are split at '\n' only; a '\r' before it is trimmed as a blank. For example, "
    // a.zip\r\n\n b.zip" gives "a.zip" and "b.zip".
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::size_t first = start;
        std::size_t last = end;
        while (first < last && IsSpace(text[first])) {
            ++first;
        }
        while (last > first && IsSpace(text[last - 1])) {
            --last;
        }
        if (last > first) {
            lines.push_back(text.substr(first, last - first));
        }
        // For a last line with no newline, end is text.size(), so start passes the end and the
        // loop stops.
        start = end + 1;
    }
    return lines;
}

}  // namespace

TGArchiveManager& TGArchiveManager::Instance() {
    // A function-local static: built on the first call and destroyed at exit, where the destructor
    // runs Shutdown.
    static TGArchiveManager instance;
    return instance;
}

TGArchiveManager::TGArchiveManager() = default;

TGArchiveManager::~TGArchiveManager() { Shutdown(); }

void TGArchiveManager::MountArchives() {
    // Mounting again first deletes the earlier archives, the streams still open on them and the
    // queued asynchronous reads.
    Shutdown();
    baseFolder_ = TGPlatform::Instance().GetBaseDirectory();
    for (const std::string& line : ReadArchiveList(baseFolder_ + kArchiveList)) {
        // Judged like a loose data file: by its name, and again with every link resolved, so that
        // a link to a zip elsewhere is not mounted.
        const TGDataName dataName(line);
        if (!dataName.IsValid() || !dataName.ResolveDataPath(baseFolder_)) {
            TGTRACE(TGASSETMANAGER, "TGArchiveManager: archive \"%s\" lies outside the installation folder\n",
                    line.c_str());
            continue;
        }
        const std::string path = baseFolder_ + TGDataName::Normalize(line);
        // The probe separates a file that cannot be opened from one that opens but is not a
        // readable zip, so each case is traced on its own.
        TGFile probe;
        if (!probe.Open(path.c_str(), TGFile::MODE_READ, 0)) {
            TGTRACE(TGASSETMANAGER, "TGArchiveManager: archive %s cannot be opened\n", path.c_str());
            continue;
        }
        probe.Close();
        if (!Mount(path.c_str(), false)) {
            TGTRACE(TGASSETMANAGER, "TGArchiveManager: archive %s cannot be mounted\n", path.c_str());
        }
    }
    // The folder is mounted last, into slot 0, even when the list is missing or empty.
    Mount("", true);
}

bool TGArchiveManager::Mount(const char* name, bool folder) {
    auto* archive = new TGArchive(name, folder, baseFolder_.c_str());
    if (archive->HasFailed()) {
        delete archive;
        return false;
    }
    if (archive->IsFolder()) {
        // Replacing the folder deletes the previous one together with any stream still open on it.
        delete slots_[0];
        slots_[0] = archive;
        return true;
    }
    // When slot 31 is taken, the new zip is refused; the oldest zip is not pushed out.
    if (slots_[kSlotCount - 1] != nullptr) {
        delete archive;
        return false;
    }
    // The shift runs from the top down, so no zip is overwritten. For example, zips in slots 1 and
    // 2 move to 2 and 3, and the new zip takes slot 1. Because the list is mounted in order, the
    // first line's zip ends up highest.
    for (std::int32_t slot = kSlotCount - 1; slot > 1; --slot) {
        slots_[slot] = slots_[slot - 1];
    }
    slots_[1] = archive;
    return true;
}

void TGArchiveManager::Shutdown() {
    // Pending reads are cancelled and their file slots released before the archives go. The
    // streams are not deleted here; they are marked failed for whoever holds them.
    for (AsyncEntry& entry : asyncQueue_) {
        TGAsyncFileManager::Instance().Cancel(entry.request);
        TGAsyncFileManager::Instance().ReleaseFile(entry.fileSlot);
        entry.stream->SetLoadState(TGAsyncStream::LOAD_FAILED);
    }
    asyncQueue_.clear();
    for (TGArchive*& archive : slots_) {
        delete archive;
        archive = nullptr;
    }
}

TGArchive* TGArchiveManager::GetArchive(std::int32_t slot) const {
    // A slot outside 0..31 gives null instead of indexing past the array.
    return slot >= 0 && slot < kSlotCount ? slots_[slot] : nullptr;
}

std::string TGArchiveManager::Normalize(const char* name) const { return TGDataName::Normalize(name, baseFolder_); }

TGStream* TGArchiveManager::OpenStream(const char* name, std::int32_t mode, bool async) {
    if (name == nullptr || *name == '\0') {
        return nullptr;
    }
    const std::string_view given(name);
    // With base "/opt/game/", the name "/opt/game/data/a.txt" is first tried as "data/a.txt"; if
    // that gives null, the full name goes on. The length check keeps the bare base folder from
    // turning into an empty name.
    if (!baseFolder_.empty() && given.size() > baseFolder_.size() && given.starts_with(baseFolder_)) {
        // A loose file named relative to the working directory wins over everything else.
        TGStream* stream = OpenStream(name + baseFolder_.size(), mode, async);
        if (stream != nullptr) {
            return stream;
        }
    }
    if (mode == MODE_READ) {
        // Reads look up the normalised name; writes keep the name as given.
        return OpenForReading(Normalize(name), async);
    }
    // Writing has no asynchronous form. An async write, or any other mode, gives null.
    if ((mode == MODE_WRITE || mode == MODE_APPEND) && !async) {
        return OpenForWriting(name, mode);
    }
    return nullptr;
}

TGStream* TGArchiveManager::OpenForReading(const std::string& name, bool async) {
    // This check runs before any archive is asked, so a name leading out of the folder reaches
    // none of them.
    if (!TGDataName::IsConfined(name, baseFolder_)) {
        TGTRACE(TGASSETMANAGER, "TGArchiveManager: \"%s\" lies outside the installation folder\n", name.c_str());
        return nullptr;
    }
    // Slots are searched from 0 upward: the loose-file folder first, then the zips from the
    // newest.
    for (std::int32_t slot = 0; slot < kSlotCount; ++slot) {
        TGArchive* archive = slots_[slot];
        if (archive == nullptr || !archive->Holds(name)) {
            continue;
        }
        if (!async) {
            return archive->Open(name);
        }
        // A full queue refuses the open with null; there is no fallback to a synchronous read.
        if (asyncQueue_.size() >= static_cast<std::size_t>(kAsyncQueueSize)) {
            return nullptr;
        }
        // The stream is returned empty. The entry's request stays -1, so the next StepAsync starts
        // it from the recorded slot and name.
        auto* stream = new TGAsyncStream(name.c_str());
        AsyncEntry& entry = asyncQueue_.emplace_back();
        entry.stream = stream;
        entry.archiveSlot = slot;
        entry.name = name;
        return stream;
    }
    return nullptr;
}

TGStream* TGArchiveManager::OpenForWriting(const char* name, std::int32_t mode) {
    // Both the name itself and its path with links resolved must lie inside the installation
    // folder.
    if (!TGDataName::IsConfined(name, baseFolder_) || !TGDataName::ResolvesInside(name, baseFolder_)) {
        TGTRACE(TGASSETMANAGER, "TGArchiveManager: \"%s\" lies outside the installation folder\n", name);
        return nullptr;
    }
    // Written below the installation folder, so that no link on the way is followed.
    const TGInstallFolder::Location location = TGInstallFolder::Locate(platform::FindPathIgnoringCase(name));
    auto* file = new TGFileStream;
    if (!file->OpenBelow(location.folder.c_str(), location.relative.c_str(), static_cast<std::uint32_t>(mode), 0)) {
        delete file;
        return nullptr;
    }
    // No archive records this stream, so CloseStream reaches its final delete for it.
    return new TGBufferStream(file, kWriteBufferSize, TGBufferStream::DIRECTION_WRITE);
}

bool TGArchiveManager::Exists(const char* name, bool* loose) {
    if (name == nullptr || *name == '\0') {
        return false;
    }
    const std::string_view given(name);
    if (!baseFolder_.empty() && given.size() > baseFolder_.size() && given.starts_with(baseFolder_) &&
        Exists(name + baseFolder_.size(), loose)) {
        return true;
    }
    const std::string normalized = Normalize(name);
    if (!TGDataName::IsConfined(normalized, baseFolder_)) {
        return false;
    }
    // Slots are searched from 31 down, the reverse of OpenForReading. `loose` is written only when
    // a holder is found.
    for (std::int32_t slot = kSlotCount - 1; slot >= 0; --slot) {
        const TGArchive* archive = slots_[slot];
        if (archive != nullptr && archive->Holds(normalized)) {
            if (loose != nullptr) {
                *loose = archive->IsFolder();
            }
            return true;
        }
    }
    return false;
}

std::string TGArchiveManager::FindLooseFile(const char* name) {
    // An empty slot 0 means no folder is mounted, so no loose file can be found.
    if (name == nullptr || slots_[0] == nullptr) {
        return {};
    }
    const std::string_view given(name);
    if (!baseFolder_.empty() && given.size() > baseFolder_.size() && given.starts_with(baseFolder_)) {
        std::string found = FindLooseFile(name + baseFolder_.size());
        if (!found.empty()) {
            return found;
        }
    }
    const std::string normalized = Normalize(name);
    if (!TGDataName::IsConfined(normalized, baseFolder_)) {
        return {};
    }
    return slots_[0]->FindLooseFile(normalized);
}

bool TGArchiveManager::CloseStream(TGStream* stream) {
    if (stream == nullptr) {
        return false;
    }
    // A queued read for the stream is cancelled and removed before the stream is deleted.
    DropAsync(stream);
    for (TGArchive* archive : slots_) {
        if (archive != nullptr && archive->CloseStream(stream)) {
            return true;
        }
    }
    // Streams that no archive recorded (write streams, asynchronous streams) are deleted here.
    // Every non-null stream returns true.
    delete stream;
    return true;
}

void TGArchiveManager::DropAsync(const TGStream* stream) {
    for (auto it = asyncQueue_.begin(); it != asyncQueue_.end(); ++it) {
        if (it->stream == stream) {
            TGAsyncFileManager::Instance().Cancel(it->request);
            TGAsyncFileManager::Instance().ReleaseFile(it->fileSlot);
            // Returning right after the erase means the invalidated iterator is never advanced.
            asyncQueue_.erase(it);
            return;
        }
    }
}

void TGArchiveManager::StepAsync() {
    for (auto it = asyncQueue_.begin(); it != asyncQueue_.end();) {
        // An entry without a request is started; otherwise it is polled. True from either removes
        // the entry, and erase yields the next one.
        const bool ended = it->request < 0 ? StartAsync(*it) : FinishAsync(*it);
        it = ended ? asyncQueue_.erase(it) : it + 1;
    }
}

bool TGArchiveManager::StartAsync(AsyncEntry& entry) {
    TGAsyncStream& stream = *entry.stream;
    TGArchive* archive = GetArchive(entry.archiveSlot);
    if (archive == nullptr) {
        stream.SetLoadState(TGAsyncStream::LOAD_FAILED);
        return true;
    }
    TGAsyncFileManager& reader = TGAsyncFileManager::Instance();
    if (!archive->IsFolder()) {
        // Entries of a zip are decompressed in one go; the reader only reads plain files.
        TGStream* source = archive->Open(entry.name);
        const std::int32_t size = source != nullptr ? source->GetSize() : -1;
        // A null source gives size -1, and sizes above kMaxAsyncEntrySize are refused before
        // Allocate. In both cases the stream is marked failed.
        bool complete = source != nullptr && size <= kMaxAsyncEntrySize && stream.Allocate(size);
        // A zero-sized entry needs no read and finishes at once.
        if (complete && size > 0) {
            complete = source->Read(stream.GetData(), size) == size;
        }
        if (source != nullptr) {
            // The temporary entry stream goes back to its archive, so it does not stay in that
            // archive's openStreams_.
            archive->CloseStream(source);
        }
        stream.SetLoadState(complete ? TGAsyncStream::LOAD_FINISHED : TGAsyncStream::LOAD_FAILED);
        return true;
    }
    // fileSlot is set only on the first try. A retry after a full ring reuses the open file and
    // the buffer already allocated.
    if (entry.fileSlot < 0) {
        const std::string path = archive->FindLooseFile(entry.name);
        entry.fileSlot = path.empty() ? -1 : reader.OpenFile(path.c_str());
        if (entry.fileSlot < 0) {
            stream.SetLoadState(TGAsyncStream::LOAD_FAILED);
            return true;
        }
        if (!stream.Allocate(reader.GetFileSize(entry.fileSlot))) {
            reader.ReleaseFile(entry.fileSlot);
            return true;
        }
        // An empty file finishes without any request to the reader.
        if (stream.GetDataSize() == 0) {
            reader.ReleaseFile(entry.fileSlot);
            stream.SetLoadState(TGAsyncStream::LOAD_FINISHED);
            return true;
        }
    }
    // A negative request leaves the entry queued. The next step calls StartAsync again, skipping
    // the open and the allocation because fileSlot is already set.
    entry.request = reader.Enqueue(entry.fileSlot, 0, stream.GetDataSize(), stream.GetData(), &stream);
    if (entry.request >= 0) {
        stream.SetLoadState(TGAsyncStream::LOAD_READING);
    }
    return false;  // a full ring is tried again at the next step
}

bool TGArchiveManager::FinishAsync(AsyncEntry& entry) {
    TGAsyncFileManager& reader = TGAsyncFileManager::Instance();
    const std::int32_t state = reader.GetRequestState(entry.request);
    // A request still in progress keeps the entry in the queue.
    if (state != TGAsyncFileManager::REQUEST_FINISHED && state != TGAsyncFileManager::REQUEST_FAILED) {
        return false;
    }
    // A finished request counts only when it filled the whole buffer; a short read marks the
    // stream failed.
    const bool complete = state == TGAsyncFileManager::REQUEST_FINISHED &&
                          reader.GetBytesRead(entry.request) == entry.stream->GetDataSize();
    reader.ReleaseFile(entry.fileSlot);
    entry.stream->SetLoadState(complete ? TGAsyncStream::LOAD_FINISHED : TGAsyncStream::LOAD_FAILED);
    return true;
}
