/*
 * Emulates the Windows find, delete, create-folder and attribute calls on POSIX paths. Each path
 * first goes through FindPathIgnoringCase, which turns backslashes into slashes and, when the path
 * does not exist as written, picks folder entries whose names match ignoring ASCII case.
 * FindFirstFileA reads every matching entry into a heap Search up front, records its pointer in a
 * mutex-guarded set and hands that pointer out as the handle; FindNextFileA steps through the
 * snapshot and FindClose removes the pointer from the set and frees it. Failures are reported as
 * Windows codes through SetLastError.
 */
#include "platform/Directory.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/AsciiCase.h"

namespace platform {

namespace {

// A snapshot made by FindFirstFileA; next indexes the entry FindNextFileA returns and starts at 1,
// since entry 0 goes back from FindFirstFileA itself.
struct Search {
    std::vector<WIN32_FIND_DATAA> entries;
    size_t next = 0;
};

// Search handles are checked against the live ones, so a stale or foreign value is refused
// instead of being followed.
std::mutex& SearchMutex() {
    static std::mutex mutex;
    return mutex;
}

std::unordered_set<Search*>& LiveSearches() {
    static std::unordered_set<Search*> searches;
    return searches;
}

bool EqualIgnoringCase(const char* a, const char* b) { return EqualsIgnoringAsciiCase(a, b); }

// '*' matches any run, '?' one character; letters compare ignoring case. Iterative with one
// back-track point, so no pattern costs more than length(pattern) x length(name) steps.
bool MatchWildcard(const char* pattern, const char* name) {
    // Special-cased so that names without a dot match too, which the general loop would refuse.
    if (std::strcmp(pattern, "*.*") == 0) {
        return true;
    }
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name != '\0') {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern != '\0' && ToLowerAscii(*pattern) == ToLowerAscii(*name))) {
            ++pattern;
            ++name;
        } else if (star != nullptr) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    // Stars left over match the empty rest, so "ab*" matches "ab".
    while (*pattern == '*') {
        ++pattern;
    }
    return *pattern == '\0';
}

bool HasWildcard(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

std::string WithSlashes(const char* path) {
    std::string text(path);
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

FILETIME DirectoryTimeOf(const struct timespec& time) {
    constexpr int64_t kTicksPerSecond = 10'000'000;
    constexpr int64_t kUnixEpochTicks = 116'444'736'000'000'000;
    // Counts 100 ns ticks, dropping finer nanoseconds; a result below zero is clamped to 0 rather
    // than wrapping when cast unsigned.
    int64_t ticks = static_cast<int64_t>(time.tv_sec) * kTicksPerSecond + time.tv_nsec / 100 + kUnixEpochTicks;
    ticks = std::max<int64_t>(ticks, 0);
    const auto value = static_cast<uint64_t>(ticks);
    return FILETIME{static_cast<uint32_t>(value & 0xFFFFFFFFu), static_cast<uint32_t>(value >> 32)};
}

uint32_t AttributesOf(const struct stat& st) {
    uint32_t attributes = 0;
    // lstat describes the link itself, so a link gets only the reparse-point bit, never its
    // target's folder or read-only bits.
    if (S_ISLNK(st.st_mode)) {
        attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    } else {
        if (S_ISDIR(st.st_mode)) {
            attributes |= FILE_ATTRIBUTE_DIRECTORY;
        }
        // Read-only means only that the owner write bit is clear; group, other and the caller's
        // identity are not consulted.
        if ((st.st_mode & S_IWUSR) == 0) {
            attributes |= FILE_ATTRIBUTE_READONLY;
        }
    }
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

bool Describe(const std::string& path, const char* name, WIN32_FIND_DATAA* out) {
    struct stat st {};
    // A name too long for cFileName is refused rather than cut, so that entry is dropped from the
    // search.
    if (::lstat(path.c_str(), &st) != 0 || std::strlen(name) >= sizeof(out->cFileName)) {
        return false;
    }
    *out = WIN32_FIND_DATAA{};
    out->dwFileAttributes = AttributesOf(st);
    out->ftCreationTime = DirectoryTimeOf(st.st_ctim);
    out->ftLastAccessTime = DirectoryTimeOf(st.st_atim);
    out->ftLastWriteTime = DirectoryTimeOf(st.st_mtim);
    const auto size = static_cast<uint64_t>(S_ISDIR(st.st_mode) ? 0 : st.st_size);
    out->nFileSizeHigh = static_cast<uint32_t>(size >> 32);
    out->nFileSizeLow = static_cast<uint32_t>(size & 0xFFFFFFFFu);
    std::strcpy(out->cFileName, name);
    return true;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    if (folder.empty()) {
        return name;
    }
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Names of a folder's entries in byte order, "." and ".." included; false when it cannot be read.
bool ListFolder(const std::string& folder, std::vector<std::string>* names) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) {
        return false;
    }
    while (const dirent* entry = ::readdir(dir)) {
        names->emplace_back(entry->d_name);
    }
    ::closedir(dir);
    // Sorted so entry order, and which case variant wins, does not depend on readdir order.
    std::sort(names->begin(), names->end());
    return true;
}

bool FailDirectory(uint32_t code) {
    SetLastError(code);
    return false;
}

// Folders listed by one case-insensitive lookup at most, so that a tree with many spellings of
// one name cannot make a lookup take long.
constexpr int kMaxFoldersListed = 256;

// Matches the elements from `index` on below `resolved`, trying every entry whose name matches an
// element ignoring case (the spelling as written first, then byte order), so that "Data/a" and
// "data/b" are both found when both folders exist. True with the whole path in `found`.
bool MatchEveryElement(const std::string& resolved, const std::vector<std::string>& elements, size_t index, int& budget,
                       std::string& found) {
    if (index == elements.size()) {
        found = resolved;
        return true;
    }
    const std::string& element = elements[index];
    struct stat st {};
    const std::string exact = JoinPath(resolved, element);
    // The spelling as written is tried before any listing, so an exact path costs no directory
    // read.
    const bool exactExists = ::lstat(exact.c_str(), &st) == 0;
    if (exactExists && MatchEveryElement(exact, elements, index + 1, budget, found)) {
        return true;
    }
    std::vector<std::string> names;
    // "." and ".." are never case-matched; each listing spends one unit of the budget shared by
    // the whole recursion, and at zero the search gives up.
    if (element == "." || element == ".." || budget <= 0 || !ListFolder(resolved, &names)) {
        return false;
    }
    --budget;
    for (const std::string& name : names) {
        // name != element skips the spelling already tried. With elements Data and b, where Data
        // lacks b but data holds it, the exact branch fails one level down and this loop finds
        // data/b.
        if (name != element && EqualIgnoringCase(name.c_str(), element.c_str()) &&
            MatchEveryElement(JoinPath(resolved, name), elements, index + 1, budget, found)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string FindPathIgnoringCase(const char* path) {
    if (path == nullptr) {
        return {};
    }
    const std::string written = WithSlashes(path);
    struct stat st {};
    // An empty path, or one that exists as written, comes back with only its backslashes turned
    // into slashes.
    if (written.empty() || ::lstat(written.c_str(), &st) == 0) {
        return written;
    }
    std::vector<std::string> elements;
    // Empty pieces are skipped, so "/a//b/" splits into a and b; the <= lets the last piece, with
    // no slash after it, be taken.
    for (size_t start = 0; start <= written.size();) {
        const size_t end = std::min(written.find('/', start), written.size());
        if (end > start) {
            elements.push_back(written.substr(start, end - start));
        }
        start = end + 1;
    }
    // An absolute path is matched from the root, a relative one from the current folder.
    std::string resolved = written[0] == '/' ? "/" : "";
    int budget = kMaxFoldersListed;
    std::string everyElement;
    if (MatchEveryElement(resolved, elements, 0, budget, everyElement)) {
        // A trailing slash that was written is kept, without doubling one already present.
        if (written.back() == '/' && (everyElement.empty() || everyElement.back() != '/')) {
            everyElement += '/';
        }
        return everyElement;
    }
    // No spelling exists as a whole: the first match of each element, the rest as written.
    size_t start = resolved.size();
    // Starts past the leading slash, which resolved already holds. For /Home/X/new.txt where
    // /home/x exists without new.txt, Home and X come from listings and new.txt stays as written:
    // /home/x/new.txt.
    while (start <= written.size()) {
        size_t end = written.find('/', start);
        if (end == std::string::npos) {
            end = written.size();
        }
        const std::string element = written.substr(start, end - start);
        const bool last = end == written.size();
        if (!element.empty()) {
            std::string candidate = JoinPath(resolved, element);
            // An element that exists as written keeps its spelling; otherwise the first
            // case-insensitive match in byte order replaces it.
            if (::lstat(candidate.c_str(), &st) != 0) {
                std::vector<std::string> names;
                const bool listed = element != "." && element != ".." && ListFolder(resolved, &names);
                const auto match = std::find_if(names.begin(), names.end(), [&](const std::string& n) {
                    return EqualIgnoringCase(n.c_str(), element.c_str());
                });
                if (!listed || match == names.end()) {
                    // Nothing to match on: the rest stays as written.
                    return JoinPath(resolved, written.substr(start));
                }
                candidate = JoinPath(resolved, *match);
            }
            resolved = std::move(candidate);
        }
        if (last) {
            break;
        }
        start = end + 1;
    }
    if (!written.empty() && written.back() == '/' && (resolved.empty() || resolved.back() != '/')) {
        resolved += '/';
    }
    return resolved;
}

HANDLE FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* found) {
    if (pattern == nullptr || found == nullptr || pattern[0] == '\0') {
        FailDirectory(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string path = WithSlashes(pattern);
    const auto slash = path.find_last_of('/');
    // The folder part keeps its trailing slash; with no slash the folder is empty, which means the
    // current folder.
    const std::string folderWritten = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string namePattern = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folder = FindPathIgnoringCase(folderWritten.c_str());

    auto search = std::make_unique<Search>();
    const bool wildcard = HasWildcard(namePattern);
    WIN32_FIND_DATAA exact;
    // A plain name that exists exactly is described without listing the folder; if Describe fails
    // here the listing below is used instead.
    if (!wildcard && !namePattern.empty() && Describe(JoinPath(folder, namePattern), namePattern.c_str(), &exact)) {
        search->entries.push_back(exact);
    }
    std::vector<std::string> names;
    if (!search->entries.empty()) {
        // Found as written: no need to look at the rest of the folder.
    } else if (!ListFolder(folder, &names)) {
        // A folder that is missing or not a folder maps to ERROR_PATH_NOT_FOUND; other opendir
        // failures go through ErrorFromErrno.
        FailDirectory(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    for (const std::string& name : names) {
        const bool matches = wildcard ? MatchWildcard(namePattern.c_str(), name.c_str())
                                      : EqualIgnoringCase(namePattern.c_str(), name.c_str());
        WIN32_FIND_DATAA entry;
        // An entry that lstat cannot read or whose name is too long is left out instead of failing
        // the search.
        if (matches && Describe(JoinPath(folder, name), name.c_str(), &entry)) {
            search->entries.push_back(entry);
        }
    }
    if (!wildcard && search->entries.size() > 1) {
        // Several names differ from the one asked for only in case: the first in byte order stands.
        search->entries.erase(search->entries.begin() + 1, search->entries.end());
    }
    if (search->entries.empty()) {
        FailDirectory(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *found = search->entries[0];
    search->next = 1;
    // From here the live set holds the only pointer; the Search lives until FindClose erases and
    // deletes it.
    Search* raw = search.release();
    {
        const std::lock_guard lock(SearchMutex());
        LiveSearches().insert(raw);
    }
    SetLastError(ERROR_SUCCESS);
    return reinterpret_cast<HANDLE>(raw);
}

bool FindNextFileA(HANDLE handle, WIN32_FIND_DATAA* found) {
    auto* search = reinterpret_cast<Search*>(handle);
    {
        const std::lock_guard lock(SearchMutex());
        // Only pointers still in the live set are dereferenced; anything else fails with
        // ERROR_INVALID_HANDLE.
        if (LiveSearches().count(search) == 0) {
            return FailDirectory(ERROR_INVALID_HANDLE);
        }
    }
    if (found == nullptr) {
        return FailDirectory(ERROR_INVALID_PARAMETER);
    }
    if (search->next >= search->entries.size()) {
        return FailDirectory(ERROR_NO_MORE_FILES);
    }
    *found = search->entries[search->next++];
    return true;
}

bool FindClose(HANDLE handle) {
    auto* search = reinterpret_cast<Search*>(handle);
    {
        const std::lock_guard lock(SearchMutex());
        // Erasing under the lock means a second FindClose on the same handle finds nothing and
        // fails instead of deleting twice.
        if (LiveSearches().erase(search) == 0) {
            return FailDirectory(ERROR_INVALID_HANDLE);
        }
    }
    delete search;
    return true;
}

bool DeleteFileA(const char* name) {
    if (name == nullptr) {
        return FailDirectory(ERROR_INVALID_PARAMETER);
    }
    const std::string path = FindPathIgnoringCase(name);
    struct stat st {};
    // A folder is refused before unlink; a link to a folder passes, since lstat sees the link, and
    // unlink removes the link alone.
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return FailDirectory(ERROR_ACCESS_DENIED);
    }
    if (::unlink(path.c_str()) != 0) {
        return FailDirectory(ErrorFromErrno(errno, true));
    }
    return true;
}

bool RemoveDirectoryA(const char* name) {
    if (name == nullptr) {
        return FailDirectory(ERROR_INVALID_PARAMETER);
    }
    const std::string path = FindPathIgnoringCase(name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // A link to a folder is not the folder; removing it is DeleteFileA's job.
        return FailDirectory(ERROR_PATH_NOT_FOUND);
    }
    if (::rmdir(path.c_str()) != 0) {
        return FailDirectory(ErrorFromErrno(errno, true));
    }
    return true;
}

bool CreateDirectoryA(const char* name, void* security) {
    if (name == nullptr || name[0] == '\0') {
        return FailDirectory(ERROR_PATH_NOT_FOUND);
    }
    const std::string path = FindPathIgnoringCase(name);
    if (::mkdir(path.c_str(), 0777) != 0) {
        // An existing name gives ERROR_ALREADY_EXISTS and a missing parent ERROR_PATH_NOT_FOUND.
        return FailDirectory(errno == EEXIST ? ERROR_ALREADY_EXISTS
                                             : (errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(errno, true)));
    }
    return true;
}

uint32_t GetFileAttributesA(const char* name) {
    if (name == nullptr) {
        FailDirectory(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    const std::string path = FindPathIgnoringCase(name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        FailDirectory(ErrorFromErrno(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(st);
}

bool MakeWritable(const char* name) {
    if (name == nullptr) {
        return FailDirectory(ERROR_INVALID_PARAMETER);
    }
    const std::string path = FindPathIgnoringCase(name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return FailDirectory(ErrorFromErrno(errno));
    }
    // Links are refused because chmod would change the target instead.
    if (S_ISLNK(st.st_mode)) {
        return FailDirectory(ERROR_ACCESS_DENIED);
    }
    // Keeps every permission bit, setuid, setgid and sticky included, and adds only owner write,
    // which is the bit AttributesOf reads as not read-only.
    if (::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0) {
        return FailDirectory(ErrorFromErrno(errno, true));
    }
    return true;
}

}  // namespace platform
