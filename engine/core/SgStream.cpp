/*
 * Reads and writes scene files and holds the program-wide error state and class-name registry. A
 * load reads a header, in text form or one-line form, that fixes the version. It then creates one
 * object per record through the registered create functions, reads the top-level list, links every
 * object, checks the chains of extra data and controllers, and post-links. Any failure along the
 * way clears the top objects. A save registers objects depth-first from the top objects; the
 * registration order sets each link id, and the header, records and top-level list follow. Texture
 * names are resolved inside a base folder, ignoring letter case.
 */
#include "engine/core/SgStream.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/core/SgBufferedFile.h"
#include "engine/core/SgByteStream.h"
#include "engine/core/SgMemoryByteStream.h"
#include "engine/core/SgTStringMap.h"
#include "engine/geometry/SgSourceTexture.h"
#include "framework/platform/TGPlatform.h"

// Fields are read by copying file bytes straight into variables, so the host's byte order has to
// match the file's.
static_assert(std::endian::native == std::endian::little, "scene files are read and written as little-endian memory");

namespace {

// The buffer size handed to SgBufferedFile for both loading and saving.
constexpr std::uint32_t kFileBufferSize = 10240;
// Longest header line stored (the rest of a longer line stays unread).
constexpr std::size_t kMaxHeaderLine = 127;
// The text-header layout: the fixed part of the first line that must match, and the lengths of
// the three lines after it.
constexpr std::size_t kHeaderPrefixLength = 32;
constexpr std::size_t kTextHeaderLineLengths[3] = {47, 23, 19};
constexpr const char* kFilePrefix = "Scenegraph File Format";
// In files older than the one-line header, a record named with this marker makes the next record
// top-level, and the end marker ends the record list.
constexpr const char* kTopLevelMarker = "Top Level Object";
constexpr const char* kEndMarker = "End Of File";
// Blocks of unknown plausibility are read in pieces of this size, so that a length read from a
// stream of unknown size allocates no more than the data that actually arrives.
constexpr std::size_t kReadPiece = 1 << 20;

// --- Program-wide state --------------------------------------------------------------------------

struct ErrorState {
    std::uint32_t code = 0;
    std::string text;
    std::string detail;
};

ErrorState& Errors() {
    // A function-local static: one error state for the whole program, made on first use and
    // overwritten by every stream's loads.
    static ErrorState state;
    return state;
}

void SetError(std::uint32_t code, std::string text, std::string detail = {}) {
    ErrorState& state = Errors();
    state.code = code;
    // The error text keeps at most 255 characters.
    state.text = std::move(text);
    // A 300-character text is cut to its first 255 characters.
    if (state.text.size() > 255) {
        state.text.resize(255);
    }
    state.detail = std::move(detail);
}

using LoaderRegistry = SgTStringMap<SgCreateFunction>;

LoaderRegistry& Registry() {
    // Class name to create function, shared by every stream; RegisterLoader fills it and
    // FindLoader reads it.
    static LoaderRegistry registry;
    return registry;
}

// --- Texture paths -------------------------------------------------------------------------------

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The cast keeps bytes above 127 valid arguments for std::tolower.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Splits a data name into its elements. False for an absolute path, a drive letter or a ".."
// element; "." and empty elements are dropped.
bool SplitDataName(std::string name, std::vector<std::string>& elements) {
    // Backslashes become slashes first, so either separator splits the name: "tex\\Wall.dds" gives
    // {"tex", "Wall.dds"}.
    std::replace(name.begin(), name.end(), '\\', '/');
    // Any colon rejects the name, wherever it stands.
    if (name.empty() || name.front() == '/' || name.find(':') != std::string::npos) {
        return false;
    }
    std::size_t start = 0;
    // The <= lets the element after the last slash be taken. Example: "a//b/" yields "a", "", "b",
    // "", which leaves {"a", "b"} once the empty elements are dropped.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string element = name.substr(start, end - start);
        if (element == "..") {
            return false;
        }
        if (!element.empty() && element != ".") {
            elements.push_back(element);
        }
        start = end + 1;
    }
    return !elements.empty();
}

// Directory entries of `folder` whose names equal `element` ignoring case, the exact spelling
// first.
std::vector<std::string> MatchesIn(const std::filesystem::path& folder, const std::string& element) {
    namespace fs = std::filesystem;
    std::vector<std::string> matches;
    std::error_code ec;
    // The exact spelling is checked first, so it is tried before any other case. An error while
    // listing the folder ends the listing and keeps the matches found so far.
    if (fs::exists(folder / element, ec)) {
        matches.push_back(element);
    }
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        // The exact spelling is skipped here so that it is not listed twice.
        if (candidate != element && EqualsIgnoreCase(candidate, element)) {
            matches.push_back(candidate);
        }
    }
    return matches;
}

// Finds the elements from `index` on below `folder`; each element may match in any letter case,
// and every spelling is tried, since "Data" and "data" may both exist. The last element must be a
// regular file. Appends the found spelling to `relative`.
bool FindElements(const std::filesystem::path& folder, const std::vector<std::string>& elements, std::size_t index,
                  std::string& relative) {
    namespace fs = std::filesystem;
    const bool last = index + 1 == elements.size();
    for (const std::string& match : MatchesIn(folder, elements[index])) {
        std::error_code ec;
        const fs::path next = folder / match;
        // Elements on the way must be folders and the last one a regular file; any other entry is
        // skipped.
        if (last ? !fs::is_regular_file(next, ec) : !fs::is_directory(next, ec)) {
            continue;
        }
        const std::size_t mark = relative.size();
        relative += (relative.empty() ? "" : "/") + match;
        // Depth-first search with backtracking. If "Data/a.dds" fails under "Data", relative is
        // cut back to mark and "data" is tried next.
        if (last || FindElements(next, elements, index + 1, relative)) {
            return true;
        }
        relative.resize(mark);
    }
    return false;
}

// True when `path` lies inside `folder` (both canonical).
bool IsInside(const std::filesystem::path& folder, const std::filesystem::path& path) {
    const auto [folderEnd, pathIt] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    // Inside when every element of folder begins path, so path equal to folder also counts. An
    // empty element left over is a trailing separator on folder.
    return folderEnd == folder.end() || folderEnd->empty();
}

// Finds the data name made of `elements` below `base`. Returns the found spelling relative to
// `base`, or nothing; a file reached through a link that leads out of `base` is not found.
std::optional<std::string> FindBelow(const std::filesystem::path& base, const std::vector<std::string>& elements) {
    namespace fs = std::filesystem;
    std::string relative;
    if (elements.empty() || !FindElements(base, elements, 0, relative)) {
        return std::nullopt;
    }
    std::error_code ec;
    // weakly_canonical follows the links on the found path, so a link pointing out of base gives a
    // real path that IsInside rejects.
    const fs::path real = fs::weakly_canonical(base / relative, ec);
    if (ec || !IsInside(base, real)) {
        return std::nullopt;
    }
    return relative;
}

}  // namespace

// --- Versions ------------------------------------------------------------------------------------

std::uint32_t SgPackVersion(std::string_view text) {
    // Each dot-separated part takes only its leading digits, and a fifth part ends the scan.
    // Example: "3.1a.2" gives parts 3, 1, 2, 0, which packs to 0x03010200.
    std::uint32_t parts[4] = {0, 0, 0, 0};
    std::size_t part = 0;
    bool inDigits = true;
    for (const char c : text) {
        if (c == '.') {
            if (++part == 4) {
                break;
            }
            inDigits = true;
        } else if (inDigits && c >= '0' && c <= '9') {
            parts[part] = parts[part] * 10u + static_cast<std::uint32_t>(c - '0');
        } else {
            inDigits = false;
        }
    }
    return parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3];
}

// --- Construction --------------------------------------------------------------------------------

SgStream::SgStream() { SetError(kErrorNone, {}); }

// Clears the load tables before releasing the top objects.
SgStream::~SgStream() {
    ResetLoadTables();
    topObjects_.clear();
}

SgObject* SgStream::GetTopObject(std::uint32_t index) const {
    // An index past the end gives null.
    return index < topObjects_.size() ? topObjects_[index].Get() : nullptr;
}

// --- Registry and errors -------------------------------------------------------------------------

std::uint32_t SgStream::RegisterLoader(const char* className, SgCreateFunction create) {
    // A null name or function is ignored; the result is 0 in every case.
    if (className != nullptr && create != nullptr) {
        Registry().Set(className, create);
    }
    return 0;
}

SgCreateFunction SgStream::FindLoader(std::string_view className) {
    const SgCreateFunction* create = Registry().Find(className);
    return create != nullptr ? *create : nullptr;
}

std::size_t SgStream::GetLoaderCount() { return Registry().GetCount(); }

std::uint32_t SgStream::GetErrorCode() { return Errors().code; }
const char* SgStream::GetErrorText() { return Errors().text.c_str(); }
const char* SgStream::GetErrorDetail() { return Errors().detail.c_str(); }

// Only the first failure of a load sets the error, so its detail survives later calls. The false
// result lets callers write return Fail(...).
bool SgStream::Fail(std::string_view detail) {
    if (!failed_) {
        failed_ = true;
        SetError(kErrorCannotLoad, fileName_.empty() ? "cannot load file" : fileName_ + " cannot load file",
                 std::string(detail));
    }
    return false;
}

// --- Loading -------------------------------------------------------------------------------------

bool SgStream::Load(const char* fileName) {
    fileName_ = fileName != nullptr ? fileName : "";
    std::error_code ec;
    // The size comes from the file system so that counts can be checked against the bytes left; if
    // the size cannot be read, the load fails.
    const auto size = std::filesystem::file_size(fileName_, ec);
    SgBufferedFile file(fileName_.c_str(), 0, kFileBufferSize);
    if (ec || !file.IsGood()) {
        SetError(kErrorCannotLoad, fileName_ + " cannot load file", "the file cannot be opened");
        return false;
    }
    return LoadFromInput(file, size);
}

bool SgStream::LoadFromFile(SgByteStream* input) {
    if (input == nullptr) {
        Errors().code = kErrorCannotLoad;
        return false;
    }
    if (!input->IsGood()) {
        return false;
    }
    // The size is unknown here, so counts cannot be checked against the bytes left and blocks are
    // read in pieces of kReadPiece.
    return LoadFromInput(*input, std::nullopt);
}

bool SgStream::LoadFromMemory(std::span<const std::uint8_t> bytes) {
    SgMemoryReader reader(bytes);
    return LoadFromInput(reader, bytes.size());
}

// Called both before and after every load, so no link table, identity map or chain table carries
// over into the next load.
void SgStream::ResetLoadTables() {
    linkRecords_.clear();
    currentLinkRecord_ = 0;
    objectTable_.clear();
    addressMap_.clear();
    chainNext_.clear();
    chainParent_.clear();
    tableIndex_.clear();
    lastResolved_ = kNoIndex;
    lastCreate_ = nullptr;  // registrations may change between loads
}

bool SgStream::LoadFromInput(SgByteStream& input, std::optional<std::uint64_t> size) {
    ResetLoadTables();
    SetError(kErrorNone, {});
    input_ = &input;
    inputSize_ = size;
    inputConsumed_ = 0;
    failed_ = false;
    version_ = 0;

    // The steps short-circuit in this order: linking needs the whole table and the top-level list
    // already read. Chain lengths can only be checked once every chain link has been accepted.
    bool ok = ReadHeader();
    if (ok) {
        ClearTopObjects();
        ok = ReadObjects() && ReadTopLevelList() && LinkObjects() && CheckChainLengths();
    }
    if (ok) {
        // Runs only after linking succeeded; a Fail raised here shows up in failed_.
        PostLinkObjects();
        ok = !failed_;
    }
    if (!ok) {
        // A failed load leaves nothing behind, so the stream can be used again.
        ClearTopObjects();
    }
    ResetLoadTables();
    input_ = nullptr;
    inputSize_.reset();
    return ok;
}

// A '\r' is dropped so CRLF lines read like LF lines. The result is false only when the input ends
// before any character is read. Every byte counts toward inputConsumed_.
bool SgStream::ReadLine(std::string& line) {
    line.clear();
    // At most kMaxHeaderLine characters are stored; the rest of a longer line stays unread.
    while (line.size() < kMaxHeaderLine) {
        char c = 0;
        if (input_->Read(&c, 1) != 1) {
            return !line.empty();
        }
        ++inputConsumed_;
        if (c == '\n') {
            return true;
        }
        if (c != '\r') {
            line.push_back(c);
        }
    }
    return true;
}

bool SgStream::ReadHeader() {
    std::string line;
    // The result is ignored: an empty line has no blank and fails just below.
    ReadLine(line);
    const std::size_t blank = line.rfind(' ');
    if (blank == std::string::npos) {
        SetError(kErrorNone, {}, "the first line has no blank");
        return false;
    }
    // The version text is whatever follows the line's last blank.
    const std::uint32_t textVersion = SgPackVersion(std::string_view(line).substr(blank + 1));
    // A text version of kOneLineHeaderVersion or more selects the one-line form, where a binary
    // version word follows the line; anything below that selects the text header.
    return textVersion >= kOneLineHeaderVersion ? ReadOneLineHeader(line) : ReadTextHeader(line, textVersion);
}

bool SgStream::ReadOneLineHeader(const std::string& line) {
    // rfind with position 0 tests for the prefix at the start of the line.
    if (line.rfind(kFilePrefix, 0) != 0) {
        SetError(kErrorNotSceneFile, "is not a scene file");
        return false;
    }
    if (!ReadUInt32(version_)) {
        return false;
    }
    if (version_ < kOldestVersion) {
        SetError(kErrorVersionTooOld, "Scene file version is too old.");
        return false;
    }
    if (version_ > kCurrentVersion) {
        SetError(kErrorVersionUnknown, "Unknown scene file version.");
        return false;
    }
    // Newer files state their object count. Older ones get 0xFFFFFFFF, which ReadObjects treats as
    // "read until the end marker".
    if (version_ >= kOneLineHeaderVersion) {
        return ReadUInt32(objectCount_);
    }
    objectCount_ = 0xFFFFFFFFu;
    return true;
}

bool SgStream::ReadTextHeader(const std::string& line, std::uint32_t) {
    const std::string_view expected(kHeaderLine);
    std::size_t same = 0;
    // Counts how many leading characters agree with kHeaderLine; at least kHeaderPrefixLength of
    // them must.
    while (same < line.size() && same < expected.size() && line[same] == expected[same]) {
        ++same;
    }
    if (same < kHeaderPrefixLength) {
        SetError(kErrorNotSceneFile, "is not a scene file");
        return false;
    }
    version_ = SgPackVersion(std::string_view(line).substr(kHeaderPrefixLength));
    if (version_ < kOldestVersion) {
        SetError(kErrorVersionTooOld, "Scene file version is too old.");
        return false;
    }
    if (version_ > kCurrentVersion) {
        SetError(kErrorVersionUnknown, "Unknown scene file version.");
        return false;
    }
    // Each of the three following lines must have exactly its listed length.
    for (const std::size_t length : kTextHeaderLineLengths) {
        std::string next;
        if (!ReadLine(next) || next.size() != length) {
            SetError(kErrorNotSceneFile, "is not a scene file");
            return false;
        }
    }
    objectCount_ = 0xFFFFFFFFu;
    return true;
}

bool SgStream::ReadObjects() {
    // Room for the stated count, as far as the bytes left can hold records (each takes at least
    // a class-name length and one character).
    if (const std::optional<std::uint64_t> left = GetBytesLeft(); left && objectCount_ != 0xFFFFFFFFu) {
        // The reserve is capped by the bytes left: a stated 1,000,000 objects with 100 bytes left
        // reserves only 20.
        const auto expected = static_cast<std::size_t>(std::min<std::uint64_t>(objectCount_, *left / 5));
        objectTable_.reserve(expected);
        linkRecords_.reserve(expected);
    }
    std::uint32_t recordsRead = 0;
    while (recordsRead < objectCount_) {
        if (!ReadObjectRecord()) {
            return false;
        }
        // Taken from the table size, so an end-marker record, which sets objectCount_ to that
        // size, ends the loop.
        recordsRead = static_cast<std::uint32_t>(objectTable_.size());
    }
    return true;
}

bool SgStream::ReadClassName() {
    std::int32_t length = 0;
    if (!ReadInt32(length)) {
        return false;
    }
    // Read into a buffer kept across records, so that a class name costs no allocation.
    std::string& name = className_;
    // A negative length stores nothing. An over-long name has only its first kMaxClassNameLength
    // characters read, and the load fails just below with that prefix in the message.
    const std::size_t stored = length > 0 ? std::min<std::size_t>(static_cast<std::size_t>(length), kMaxClassNameLength)
                                          : 0;
    name.resize(stored);
    if (!ReadBytes(name.data(), stored)) {
        return false;
    }
    if (static_cast<std::size_t>(std::max(length, 0)) > kMaxClassNameLength) {
        SetError(kErrorNoCreateFunction, "cannot find create function " + name,
                 "a class name is longer than 255 characters");
        failed_ = true;
        return false;
    }
    return true;
}

bool SgStream::ReadObjectRecord() {
    if (!ReadClassName()) {
        return false;
    }
    const std::string* name = &className_;
    bool topLevel = false;
    if (version_ < kOneLineHeaderVersion) {
        if (*name == kEndMarker) {
            objectCount_ = static_cast<std::uint32_t>(objectTable_.size());
            return true;
        }
        if (*name == kTopLevelMarker) {
            topLevel = true;
            if (!ReadClassName()) {
                return false;
            }
        }
    }
    // Files hold long runs of records of one class: the last look-up is kept.
    if (*name != lastClassName_ || lastCreate_ == nullptr) {
        lastCreate_ = FindLoader(*name);
        lastClassName_ = *name;
    }
    const SgCreateFunction create = lastCreate_;
    if (create == nullptr) {
        SetError(kErrorNoCreateFunction, "cannot find create function " + *name);
        failed_ = true;
        return false;
    }
    const std::size_t tableSize = objectTable_.size();
    // Each record gets its own link record before its create function runs; the ReadLinkId calls
    // made during create fill it.
    linkRecords_.emplace_back();
    currentLinkRecord_ = linkRecords_.size() - 1;
    create(*this);
    if (failed_) {
        return false;
    }
    // A create function must read its whole record and append exactly one object through
    // AppendLoadedObject.
    if (objectTable_.size() != tableSize + 1) {
        return Fail("the create function of " + *name + " did not load exactly one object");
    }
    // The table must stay below 0xFFFFFFFF, the value that means "no link" and "unknown count".
    if (objectTable_.size() == 0xFFFFFFFFu) {
        return Fail("too many objects");
    }
    if (topLevel) {
        topObjects_.push_back(objectTable_.back());
    }
    return true;
}

bool SgStream::ReadTopLevelList() {
    // Older files mark top-level objects with a marker record instead of a list.
    if (version_ < kOneLineHeaderVersion) {
        return true;
    }
    std::uint32_t count = 0;
    // Every id takes 4 bytes, so the count is checked against the bytes left.
    if (!ReadUInt32(count) || !CheckCount(count, 4)) {
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t id = 0;
        if (!ReadUInt32(id)) {
            return false;
        }
        SgObject* object = ResolveLinkId(id);
        if (failed_) {
            return false;
        }
        // An id of "none" adds a null entry to the top objects.
        topObjects_.emplace_back(object);
    }
    return true;
}

bool SgStream::LinkObjects() {
    for (std::size_t i = 0; i < objectTable_.size(); ++i) {
        // Also tells TableIndexOf which table position belongs to the object being linked.
        currentLinkRecord_ = i;
        // Held, because a link may replace the table's reference.
        const SgPointer<SgObject> object = objectTable_[i];
        object->LinkFromStream(*this);
        if (failed_) {
            return false;
        }
    }
    return true;
}

bool SgStream::CheckChainLengths() {
    // Chains are acyclic (AcceptChainLink refuses cycles), so each object's chain length is the
    // length of its next's chain plus one; lengths are filled in by walking each chain once.
    std::vector<std::uint32_t> lengths(chainNext_.size(), 0);
    std::vector<std::uint32_t> walk;
    for (std::uint32_t start = 0; start < chainNext_.size(); ++start) {
        if (chainNext_[start] == kNoIndex || lengths[start] != 0) {
            continue;
        }
        walk.clear();
        std::uint32_t known = 0;
        for (std::uint32_t index = start; index != kNoIndex;) {
            if (index < lengths.size() && lengths[index] != 0) {
                known = lengths[index];
                break;
            }
            walk.push_back(index);
            index = index < chainNext_.size() ? chainNext_[index] : kNoIndex;
        }
        for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
            ++known;
            if (*it < lengths.size()) {
                lengths[*it] = known;
            }
        }
        // Only the start of the chain just walked needs checking, since it holds the longest
        // length on that walk.
        if (known > kMaxChainLength) {
            return Fail("a chain of extra data or controllers is longer than " + std::to_string(kMaxChainLength));
        }
    }
    return true;
}

void SgStream::PostLinkObjects() {
    // Stops at the first failure raised by a post-link.
    for (std::size_t i = 0; i < objectTable_.size() && !failed_; ++i) {
        currentLinkRecord_ = i;
        const SgPointer<SgObject> object = objectTable_[i];
        object->PostLinkObject();
    }
}

// --- Reading fields ------------------------------------------------------------------------------

std::optional<std::uint64_t> SgStream::GetBytesLeft() const {
    if (!inputSize_) {
        return std::nullopt;
    }
    // Clamped at 0, so reading past the stated size never wraps around.
    return *inputSize_ > inputConsumed_ ? *inputSize_ - inputConsumed_ : 0;
}

bool SgStream::ReadBytes(void* destination, std::size_t count) {
    // A zero-length read succeeds unless the load has already failed.
    if (count == 0) {
        return !failed_;
    }
    if (failed_ || input_ == nullptr) {
        // After a failure the destination is zeroed, so callers that ignore the result still see
        // zeros.
        std::memset(destination, 0, count);
        return failed_ ? false : Fail("read outside a load");
    }
    auto* bytes = static_cast<std::uint8_t*>(destination);
    std::size_t done = 0;
    while (done < count) {
        // Pieces of at most kReadPiece keep the count passed to Read within 32 bits. A short piece
        // zeroes the whole destination and fails the load.
        const auto piece = static_cast<std::uint32_t>(std::min<std::size_t>(count - done, kReadPiece));
        const std::uint32_t got = input_->Read(bytes + done, piece);
        done += got;
        inputConsumed_ += got;
        if (got < piece) {
            std::memset(destination, 0, count);
            return Fail("the file ends inside a record");
        }
    }
    return true;
}

bool SgStream::ReadUInt8(std::uint8_t& value) { return ReadBytes(&value, 1); }
bool SgStream::ReadUInt16(std::uint16_t& value) { return ReadBytes(&value, 2); }
bool SgStream::ReadUInt32(std::uint32_t& value) { return ReadBytes(&value, 4); }
bool SgStream::ReadInt32(std::int32_t& value) { return ReadBytes(&value, 4); }
bool SgStream::ReadFloat(float& value) { return ReadBytes(&value, 4); }

bool SgStream::ReadBool(bool& value) {
    std::uint8_t byte = 0;
    const bool ok = ReadUInt8(byte);
    // Any non-zero byte reads as true; a failed read leaves a zeroed byte, so the value is false.
    value = byte != 0;
    return ok;
}

bool SgStream::CheckCount(std::uint64_t count, std::size_t elementSize) {
    if (failed_) {
        return false;
    }
    // The overflow check comes first so that count * elementSize below cannot wrap. Example: 1000
    // floats need 4000 bytes, and with 3000 bytes left the load fails. With an unknown size only
    // the overflow check applies.
    if (elementSize != 0 && count > SIZE_MAX / elementSize) {
        return Fail("a count read from the file is too large");
    }
    const std::optional<std::uint64_t> left = GetBytesLeft();
    if (left && count * elementSize > *left) {
        return Fail("a count read from the file needs more bytes than the file has left");
    }
    return true;
}

bool SgStream::ReadBlock(std::size_t count, std::vector<std::uint8_t>& block) {
    block.clear();
    if (!CheckCount(count, 1)) {
        return false;
    }
    // With an input of unknown size, grow with the data that arrives rather than trusting count.
    const std::size_t step = inputSize_ ? count : kReadPiece;
    while (block.size() < count) {
        const std::size_t start = block.size();
        const std::size_t piece = std::min(count - start, step);
        block.resize(start + piece);
        if (!ReadBytes(block.data() + start, piece)) {
            block.clear();
            return false;
        }
    }
    return true;
}

bool SgStream::ReadFloats(std::size_t count, std::vector<float>& values) {
    values.clear();
    if (!CheckCount(count, sizeof(float))) {
        return false;
    }
    // The same piecewise growth, with pieces of kReadPiece / 4 floats.
    const std::size_t step = inputSize_ ? count : kReadPiece / sizeof(float);
    while (values.size() < count) {
        const std::size_t start = values.size();
        const std::size_t piece = std::min(count - start, step);
        values.resize(start + piece);
        if (!ReadBytes(values.data() + start, piece * sizeof(float))) {
            values.clear();
            return false;
        }
    }
    return true;
}

std::optional<std::string> SgStream::ReadString() {
    std::int32_t length = 0;
    // A length below 1 gives no string, which matches WriteString storing "none" as length 0.
    if (!ReadInt32(length) || length < 1) {
        return std::nullopt;
    }
    const auto count = static_cast<std::size_t>(length);
    if (!CheckCount(count, 1)) {
        return std::nullopt;
    }
    // With an input of unknown size, grow with the data that arrives rather than trusting length.
    std::string text;
    const std::size_t step = inputSize_ ? count : kReadPiece;
    while (text.size() < count) {
        const std::size_t start = text.size();
        text.resize(start + std::min(count - start, step));
        if (!ReadBytes(text.data() + start, text.size() - start)) {
            return std::nullopt;
        }
    }
    return text;
}

bool SgStream::ReadLinkId() {
    std::uint32_t id = SgLinkIdNone;
    const bool ok = ReadUInt32(id);
    if (currentLinkRecord_ < linkRecords_.size()) {
        // The id is queued on the current object's link record, which the object uses again when
        // it links.
        linkRecords_[currentLinkRecord_].AddLinkId(id);
    }
    return ok;
}

void SgStream::AppendLoadedObject(SgObject* object) {
    // After a failure or for a null object nothing is added; ReadObjectRecord then reports the
    // wrong object count.
    if (object != nullptr && !failed_) {
        objectTable_.emplace_back(object);
    }
}

void SgStream::RecordIdentity(std::uint32_t identity) {
    // Maps an older file's identity word to the position the next appended object will take, so it
    // must be called before AppendLoadedObject.
    addressMap_[identity] = static_cast<std::uint32_t>(objectTable_.size());
}

void SgStream::ReplaceLastLoaded(SgObject* object) {
    if (!objectTable_.empty() && object != nullptr) {
        objectTable_.back() = object;
    }
}

// --- Linking -------------------------------------------------------------------------------------

SgObject* SgStream::ResolveLinkId(std::uint32_t id) {
    // 0xFFFFFFFF is "none" in every version (also what an exhausted link record hands out); old
    // files also use 0, since their links are identity words.
    if (failed_ || id == SgLinkIdNone) {
        return nullptr;
    }
    std::uint32_t position = id;
    // Before kLinksAreTablePositions, ids are identity words that go through addressMap_, and 0
    // also means none.
    if (version_ < kLinksAreTablePositions) {
        if (id == 0) {
            return nullptr;
        }
        const auto it = addressMap_.find(id);
        if (it == addressMap_.end()) {
            Fail("a link names an object identity that no object of the file carries");
            return nullptr;
        }
        position = it->second;
    }
    if (position >= objectTable_.size()) {
        Fail("a link id lies beyond the object table");
        return nullptr;
    }
    // Remembered so that TableIndexOf finds the link target without a map lookup.
    lastResolved_ = position;
    return objectTable_[position].Get();
}

SgObject* SgStream::ResolveLinkId(std::uint32_t id, const SgClassInfo& expected) {
    SgObject* object = ResolveLinkId(id);
    // A null result passes the class check.
    if (object != nullptr && !object->IsDerivedFrom(expected)) {
        Fail(std::string("a link to ") + expected.GetName() + " names a " + object->GetClassInfo().GetName());
        return nullptr;
    }
    return object;
}

std::uint32_t SgStream::TableIndexOf(const SgObject* object) {
    // The objects of a chain link are nearly always the one being linked and the one its link id
    // just resolved to; anything else is looked up in a map made on first need.
    if (currentLinkRecord_ < objectTable_.size() && objectTable_[currentLinkRecord_].Get() == object) {
        return static_cast<std::uint32_t>(currentLinkRecord_);
    }
    if (lastResolved_ < objectTable_.size() && objectTable_[lastResolved_].Get() == object) {
        return lastResolved_;
    }
    if (tableIndex_.empty()) {
        // Filled from the end backwards, so an object listed twice keeps its lowest position.
        for (std::size_t i = objectTable_.size(); i-- > 0;) {
            tableIndex_[objectTable_[i].Get()] = static_cast<std::uint32_t>(i);
        }
    }
    const auto it = tableIndex_.find(object);
    return it != tableIndex_.end() ? it->second : kNoIndex;
}

std::uint32_t SgStream::FindChainEnd(std::uint32_t index) {
    // Union-find over chain links: every object leads to the end of its chain. Paths are halved as
    // they are walked, which keeps later look-ups short.
    while (chainParent_[index] != kNoIndex) {
        const std::uint32_t parent = chainParent_[index];
        if (chainParent_[parent] != kNoIndex) {
            chainParent_[index] = chainParent_[parent];
        }
        index = chainParent_[index];
    }
    return index;
}

bool SgStream::AcceptChainLink(const SgObject* from, const SgObject* to) {
    if (failed_ || from == nullptr || to == nullptr) {
        return !failed_;
    }
    const std::uint32_t fromIndex = TableIndexOf(from);
    const std::uint32_t toIndex = TableIndexOf(to);
    if (fromIndex == kNoIndex || toIndex == kNoIndex) {
        return Fail("a chain links an object that is not part of the file");
    }
    // The chain tables are made on the first link and sized to the object table.
    if (chainNext_.size() != objectTable_.size()) {
        chainNext_.assign(objectTable_.size(), kNoIndex);
        chainParent_.assign(objectTable_.size(), kNoIndex);
    }
    if (chainNext_[fromIndex] != kNoIndex) {
        // The same link made twice is accepted; two different nexts for one object fail the load.
        return chainNext_[fromIndex] == toIndex ? true : Fail("an object links two different next objects");
    }
    // `from` has no next yet, so it is the end of its own chain: the link closes a cycle exactly
    // when `to`'s chain ends at `from`.
    const std::uint32_t end = FindChainEnd(toIndex);
    if (end == fromIndex) {
        return Fail("a chain of extra data or controllers links back to itself");
    }
    chainNext_[fromIndex] = toIndex;
    // from's chain now ends where to's chain ends, so later cycle checks through from reach that
    // end.
    chainParent_[fromIndex] = end;
    return true;
}

// --- Saving --------------------------------------------------------------------------------------

bool SgStream::RegisterObject(SgObject* object) {
    // False for null or for an object already registered, which stops RegisterForSave from
    // recursing through shared objects and cycles. The table position becomes the object's link
    // id.
    if (object == nullptr || saveMap_.contains(object)) {
        return false;
    }
    saveMap_[object] = static_cast<std::uint32_t>(objectTable_.size());
    objectTable_.emplace_back(object);
    return true;
}

std::uint32_t SgStream::LinkIdOf(const SgObject* object) const {
    if (object == nullptr) {
        return SgLinkIdNone;
    }
    const auto it = saveMap_.find(object);
    // An object that was never registered gets the "none" id.
    return it != saveMap_.end() ? it->second : SgLinkIdNone;
}

void SgStream::WriteBytes(const void* source, std::size_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(source);
    // After the first failed write, every later write is skipped; a missing output counts as a
    // failure.
    while (count > 0 && !writeFailed_) {
        if (output_ == nullptr) {
            writeFailed_ = true;
            return;
        }
        const auto piece = static_cast<std::uint32_t>(std::min<std::size_t>(count, kReadPiece));
        if (output_->Write(bytes, piece) != piece) {
            writeFailed_ = true;
            return;
        }
        bytes += piece;
        count -= piece;
    }
}

void SgStream::WriteString(const char* text) {
    // A null text is written as length 0.
    const std::size_t length = text != nullptr ? std::strlen(text) : 0;
    WriteUInt32(static_cast<std::uint32_t>(length));
    WriteBytes(text, length);
}

void SgStream::WriteString(const std::optional<std::string>& text) {
    const std::size_t length = text ? text->size() : 0;
    WriteUInt32(static_cast<std::uint32_t>(length));
    if (length > 0) {
        WriteBytes(text->data(), length);
    }
}

bool SgStream::Save(const char* fileName) {
    if (fileName == nullptr) {
        return false;
    }
    SgBufferedFile file(fileName, 1, kFileBufferSize);
    if (!file.IsGood()) {
        return false;
    }
    // Success also needs the file to be in a good state once everything has been written.
    return SaveTo(file) && file.IsGood();
}

bool SgStream::SaveToFile(SgByteStream* output) { return output != nullptr && SaveTo(*output); }

bool SgStream::SaveToMemory(std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    SgMemoryWriter writer(bytes);
    return SaveTo(writer);
}

bool SgStream::SaveTo(SgByteStream& output) {
    // objectTable_ is reused for the save: its order after registration is the order of the
    // records and of the link ids.
    objectTable_.clear();
    saveMap_.clear();
    output_ = &output;
    writeFailed_ = false;
    version_ = kCurrentVersion;

    // Registration comes before the header so that the object count is known when the header is
    // written.
    for (const SgPointer<SgObject>& top : topObjects_) {
        if (top) {
            top->RegisterForSave(*this);
        }
    }
    WriteBytes(kHeaderLine, std::strlen(kHeaderLine));
    WriteUInt8('\n');
    WriteUInt32(kCurrentVersion);
    WriteUInt32(static_cast<std::uint32_t>(objectTable_.size()));
    for (std::size_t i = 0; i < objectTable_.size(); ++i) {
        // Held, in case a record's save releases something.
        const SgPointer<SgObject> object = objectTable_[i];
        object->SaveToStream(*this);
    }
    WriteUInt32(static_cast<std::uint32_t>(topObjects_.size()));
    for (const SgPointer<SgObject>& top : topObjects_) {
        WriteLinkId(top.Get());
    }

    const bool ok = !writeFailed_ && output.IsGood();
    objectTable_.clear();
    saveMap_.clear();
    output_ = nullptr;
    // Reset so that a later load reads its own version from its header.
    version_ = 0;
    return ok;
}

// --- Shared textures -----------------------------------------------------------------------------

void SgStream::AddSharedTexture(const std::string& fileName, SgSourceTexture* texture) {
    // A second texture under the same file name replaces the first.
    sharedTextures_[fileName] = texture;
}

SgSourceTexture* SgStream::FindSharedTexture(const std::string& fileName) const {
    const auto it = sharedTextures_.find(fileName);
    return it != sharedTextures_.end() ? it->second.Get() : nullptr;
}

void SgStream::SetBaseDirectory(std::string folder) { baseDirectory_ = std::move(folder); }

std::string SgStream::GetBaseDirectory() const {
    // An empty base directory falls back to the platform's base directory.
    return baseDirectory_.empty() ? std::string(TGPlatform::Instance().GetBaseDirectory()) : baseDirectory_;
}

bool SgStream::ResolveTexturePath(std::string& fileName) {
    namespace fs = std::filesystem;
    std::vector<std::string> name;
    if (!SplitDataName(fileName, name)) {
        return false;
    }
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(fs::path(GetBaseDirectory()), ec);
    if (ec || base.empty()) {
        return false;
    }
    // Candidates in order: the name as given, then its file name alone, then both again inside the
    // scene's folder. Example: scene "scenes/town/a.scn" with name "tex\\Wall.dds" tries
    // {tex,Wall.dds}, {Wall.dds}, {scenes,town,tex,Wall.dds} and {scenes,town,Wall.dds}.
    std::vector<std::vector<std::string>> candidates = {name, {name.back()}};
    if (const std::optional<std::vector<std::string>> folder = SceneFolderBelow(base)) {
        std::vector<std::string> withFolder = *folder;
        withFolder.insert(withFolder.end(), name.begin(), name.end());
        candidates.push_back(std::move(withFolder));
        std::vector<std::string> fileOnly = *folder;
        fileOnly.push_back(name.back());
        candidates.push_back(std::move(fileOnly));
    }
    for (const std::vector<std::string>& candidate : candidates) {
        if (std::optional<std::string> found = FindBelow(base, candidate)) {
            // On success the name becomes the spelling found, relative to base; on failure it is
            // left unchanged.
            fileName = std::move(*found);
            return true;
        }
    }
    return false;
}

std::optional<std::vector<std::string>> SgStream::SceneFolderBelow(const std::filesystem::path& base) const {
    namespace fs = std::filesystem;
    if (fileName_.empty()) {
        // With no scene file name the folder list is empty, so the last two candidates repeat the
        // first two.
        return std::vector<std::string>{};
    }
    std::error_code ec;
    fs::path scene(fileName_);
    if (scene.is_relative()) {
        scene = base / scene;
    }
    const fs::path folder = fs::weakly_canonical(scene, ec).parent_path();
    if (ec) {
        return std::nullopt;
    }
    if (!IsInside(base, folder)) {
        return std::nullopt;  // the scene file lies outside the installation folder
    }
    auto folderIt = folder.begin();
    // Skips base's elements, stopping at an empty trailing one; the elements that remain form the
    // scene folder relative to base.
    for (auto baseIt = base.begin(); baseIt != base.end() && !baseIt->empty(); ++baseIt) {
        ++folderIt;
    }
    std::vector<std::string> elements;
    for (; folderIt != folder.end(); ++folderIt) {
        if (!folderIt->empty()) {
            elements.push_back(folderIt->string());
        }
    }
    return elements;
}
