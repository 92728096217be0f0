/*
 * Reads and writes scene files. Every load, whether from a file, a byte stream or memory, runs
 * through LoadFromInput: header, object records built by registered create functions, the
 * top-level list, a check of counted links for cycles and depth, linking of every object, a
 * chain-length check, post-linking and the release of deferred links that sit on cycles. The
 * per-load tables are cleared before and after each load, and a failed load clears the top objects
 * too. Saving registers every object reachable from the top objects, then writes the header, the
 * count, the records and the top-level link ids.
 */
#include "engine/core/object/SgStream.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/core/object/SgBufferedFile.h"
#include "engine/core/object/SgByteStream.h"
#include "engine/core/object/SgMemoryByteStream.h"

// Fields are copied between the file and memory as raw bytes, so the layout only matches on
// little-endian hosts.
static_assert(std::endian::native == std::endian::little, "scene files are read and written as little-endian memory");

namespace {

constexpr std::uint32_t kFileBufferSize = 10240;
// Longest header line stored (the rest of a longer line stays unread).
constexpr std::size_t kMaxHeaderLine = 127;
// The text-header layout: the fixed part of the first line that must match, and the lengths of
// the three lines after it.
constexpr std::size_t kHeaderPrefixLength = 32;
constexpr std::size_t kTextHeaderLineLengths[3] = {47, 23, 19};
constexpr const char* kFilePrefix = "Scenegraph File Format";
constexpr const char* kTopLevelMarker = "Top Level Object";
constexpr const char* kEndMarker = "End Of File";
// Blocks of unknown plausibility are read in pieces of this size, so that a length read from a
// stream of unknown size allocates no more than the data that actually arrives.
constexpr std::size_t kReadPiece = 1 << 20;

}  // namespace

// --- Versions ------------------------------------------------------------------------------------

std::uint32_t SgPackVersion(std::string_view text) {
    std::uint32_t parts[4] = {0, 0, 0, 0};
    std::size_t part = 0;
    // After a non-digit the rest of the part is ignored: "4.2b7" reads its second part as 2.
    bool inDigits = true;
    for (const char c : text) {
        if (c == '.') {
            // A fifth part stops the scan.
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

SgStream::SgStream() = default;

SgStream::~SgStream() {
    // The per-load tables go first, then the references to the top objects.
    ResetLoadTables();
    topObjects_.clear();
}

SgObject* SgStream::GetTopObject(std::uint32_t index) const {
    // An index past the end gives null.
    return index < topObjects_.size() ? topObjects_[index].Get() : nullptr;
}

// --- Results -------------------------------------------------------------------------------------

void SgStream::SetResult(std::uint32_t code, std::string text, std::string detail) {
    result_.code = code;
    // The error text keeps at most 255 characters.
    result_.text = std::move(text);
    if (result_.text.size() > 255) {
        result_.text.resize(255);
    }
    result_.detail = std::move(detail);
}

bool SgStream::Fail(std::string_view detail) {
    // Only the first failure of a load sets the result, and later failures keep it; the return is
    // always false, so callers can return Fail(...).
    if (!failed_) {
        failed_ = true;
        SetResult(kErrorCannotLoad, fileName_.empty() ? "cannot load file" : fileName_ + " cannot load file",
                  std::string(detail));
    }
    return false;
}

// --- Loading -------------------------------------------------------------------------------------

SgLoadResult SgStream::Load(const char* fileName) {
    fileName_ = fileName != nullptr ? fileName : "";
    std::error_code ec;
    // The size bounds later counts and blocks; an error here fails the load even when the file
    // opened.
    const auto size = std::filesystem::file_size(fileName_, ec);
    SgBufferedFile file(fileName_.c_str(), 0, kFileBufferSize);
    if (ec || !file.IsGood()) {
        SetResult(kErrorCannotLoad, fileName_ + " cannot load file", "the file cannot be opened");
        result_.ok = false;
        return result_;
    }
    return LoadFromInput(file, size);
}

SgLoadResult SgStream::LoadFromFile(SgByteStream* input) {
    // Nothing is read without an input or with one in a bad state; only ok and, for null, the code
    // change.
    result_.ok = false;
    if (input == nullptr) {
        result_.code = kErrorCannotLoad;
        return result_;
    }
    if (!input->IsGood()) {
        return result_;
    }
    // No size is known, so counts are checked only for overflow and blocks grow as data arrives.
    return LoadFromInput(*input, std::nullopt);
}

SgLoadResult SgStream::LoadFromMemory(std::span<const std::uint8_t> bytes) {
    SgMemoryReader reader(bytes);
    return LoadFromInput(reader, bytes.size());
}

void SgStream::ResetLoadTables() {
    // Leaves the stream ready for a new load; the top objects are kept.
    linkRecords_.clear();
    currentLinkRecord_ = 0;
    objectTable_.clear();
    addressMap_.clear();
    chainNext_.clear();
    chainParent_.clear();
    tableIndex_.clear();
    lastResolved_ = kNoIndex;
    countedLinks_.clear();
    selfLinked_.clear();
    deferredLinks_.clear();
}

SgLoadResult SgStream::LoadFromInput(SgByteStream& input, std::optional<std::uint64_t> size) {
    // The objects of one file are made together and mostly released together.
    const SgLoadPool::Scope pool;
    ResetLoadTables();
    // Reset before the header, so an earlier load's error does not carry over.
    SetResult(kErrorNone, {});
    input_ = &input;
    inputSize_ = size;
    inputConsumed_ = 0;
    failed_ = false;
    version_ = 0;
    sceneCheckSteps_ = 0;

    bool ok = ReadHeader();
    if (ok) {
        // Earlier top objects are dropped only once the header is accepted; a failure after this
        // point clears them again below.
        ClearTopObjects();
        // CheckCountedLinks runs before LinkObjects, so no object holds another when the graph is
        // judged; CheckChainLengths needs the chain links that linking records.
        ok = ReadObjects() && ReadTopLevelList() && CheckCountedLinks() && LinkObjects() && CheckChainLengths();
    }
    if (ok) {
        PostLinkObjects();
        DropDeferredCycles();
        ok = !failed_;
    }
    if (!ok) {
        // A failed load leaves nothing behind, so the stream can be used again.
        ClearTopObjects();
    }
    ResetLoadTables();
    // Tells the input how many of its buffered bytes were consumed before the input is let go.
    ReleaseWindow();
    input_ = nullptr;
    inputSize_.reset();
    result_.ok = ok;
    return result_;
}

bool SgStream::ReadLine(std::string& line) {
    line.clear();
    // At most kMaxHeaderLine characters are stored; the rest of a longer line stays unread.
    while (line.size() < kMaxHeaderLine) {
        char c = 0;
        if (ReadRaw(reinterpret_cast<std::uint8_t*>(&c), 1) != 1) {
            // At the end of input, true only when the line got at least one character.
            return !line.empty();
        }
        if (c == '\n') {
            return true;
        }
        // Carriage returns are dropped, so CRLF lines read like LF lines.
        if (c != '\r') {
            line.push_back(c);
        }
    }
    return true;
}

bool SgStream::ReadHeader() {
    std::string line;
    // An unreadable first line leaves `line` empty and fails the blank test below.
    ReadLine(line);
    const std::size_t blank = line.rfind(' ');
    if (blank == std::string::npos) {
        // No error code, as the engine has it; the text still says why, for whoever reports it.
        SetResult(kErrorNone, "is not a scene file", "the first line has no blank");
        return false;
    }
    // The text after the last blank is the version, and it chooses between the one-line header and
    // the older text header.
    const std::uint32_t textVersion = SgPackVersion(std::string_view(line).substr(blank + 1));
    return textVersion >= kOneLineHeaderVersion ? ReadOneLineHeader(line) : ReadTextHeader(line, textVersion);
}

bool SgStream::ReadOneLineHeader(const std::string& line) {
    if (line.rfind(kFilePrefix, 0) != 0) {
        SetResult(kErrorNotSceneFile, "is not a scene file");
        return false;
    }
    // The binary version word that follows decides the version, not the text.
    if (!ReadUInt32(version_)) {
        return false;
    }
    if (version_ < kOldestVersion) {
        SetResult(kErrorVersionTooOld, "Scene file version is too old.");
        return false;
    }
    if (version_ > kCurrentVersion) {
        SetResult(kErrorVersionUnknown, "Unknown scene file version.");
        return false;
    }
    if (version_ >= kOneLineHeaderVersion) {
        // Files at or past the one-line version state their object count next.
        return ReadUInt32(objectCount_);
    }
    // 0xFFFFFFFF means no stated count: records are read until the end marker.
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
        SetResult(kErrorNotSceneFile, "is not a scene file");
        return false;
    }
    // The version is the text after the prefix.
    version_ = SgPackVersion(std::string_view(line).substr(kHeaderPrefixLength));
    if (version_ < kOldestVersion) {
        SetResult(kErrorVersionTooOld, "Scene file version is too old.");
        return false;
    }
    if (version_ > kCurrentVersion) {
        SetResult(kErrorVersionUnknown, "Unknown scene file version.");
        return false;
    }
    // Three more lines must follow, of exactly 47, 23 and 19 characters; their content is not
    // checked.
    for (const std::size_t length : kTextHeaderLineLengths) {
        std::string next;
        if (!ReadLine(next) || next.size() != length) {
            SetResult(kErrorNotSceneFile, "is not a scene file");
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
        // Each record needs at least 5 bytes, so 1000 bytes left cap the reservation at 200
        // entries, whatever count the file states.
        const auto expected = static_cast<std::size_t>(std::min<std::uint64_t>(objectCount_, *left / 5));
        objectTable_.reserve(expected);
        linkRecords_.reserve(expected);
        countedLinks_.reserve(expected);
    }
    std::uint32_t recordsRead = 0;
    while (recordsRead < objectCount_) {
        if (!ReadObjectRecord()) {
            return false;
        }
        // Taken from the table rather than counted up, because the end marker adds no object; it
        // sets objectCount_ to the table size, which ends the loop.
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
    // Zero or negative lengths read nothing; longer ones store only kMaxClassNameLength bytes.
    const std::size_t stored =
        length > 0 ? std::min<std::size_t>(static_cast<std::size_t>(length), kMaxClassNameLength) : 0;
    name.resize(stored);
    if (!ReadBytes(name.data(), stored)) {
        return false;
    }
    // An over-long name fails after its stored part is read, so the message shows that part.
    if (static_cast<std::size_t>(std::max(length, 0)) > kMaxClassNameLength) {
        SetResult(kErrorNoCreateFunction, "cannot find create function " + name,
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
    // Only older files carry markers among the records.
    if (version_ < kOneLineHeaderVersion) {
        if (*name == kEndMarker) {
            objectCount_ = static_cast<std::uint32_t>(objectTable_.size());
            return true;
        }
        if (*name == kTopLevelMarker) {
            // The marker is followed by the real class name of a top-level object.
            topLevel = true;
            if (!ReadClassName()) {
                return false;
            }
        }
    }
    const SgCreateFunction create = FindCreateFunction(*name);
    if (create == nullptr) {
        SetResult(kErrorNoCreateFunction, "cannot find create function " + *name);
        failed_ = true;
        return false;
    }
    const std::size_t tableSize = objectTable_.size();
    // The link record is added before the create function runs, so every link id it reads lands in
    // this object's record.
    linkRecords_.emplace_back();
    currentLinkRecord_ = linkRecords_.size() - 1;
    create(*this);
    if (failed_) {
        return false;
    }
    // A create function must append exactly one object through AppendLoadedObject.
    if (objectTable_.size() != tableSize + 1) {
        return Fail("the create function of " + *name + " did not load exactly one object");
    }
    // Keeps table positions below 0xFFFFFFFF, the id that means none.
    if (objectTable_.size() == 0xFFFFFFFFu) {
        return Fail("too many objects");
    }
    if (topLevel) {
        topObjects_.push_back(objectTable_.back());
    }
    return true;
}

SgCreateFunction SgStream::FindCreateFunction(const std::string& className) {
    // When the registry's generation has changed, every cached function is dropped and looked up
    // again.
    if (cachedGeneration_ != SgClassRegistry::GetGeneration()) {
        for (CachedClass& cached : cachedClasses_) {
            cached.create = nullptr;
        }
        cachedGeneration_ = SgClassRegistry::GetGeneration();
    }
    for (const CachedClass& cached : cachedClasses_) {
        if (cached.create != nullptr && cached.name == className) {
            return cached.create;
        }
    }
    const SgCreateFunction create = SgClassRegistry::FindLoader(className);
    if (create != nullptr) {
        // Found loaders replace the slots in turn, oldest first, wrapping after kCachedClasses; a
        // failed look-up caches nothing.
        CachedClass& slot = cachedClasses_[nextCachedClass_];
        nextCachedClass_ = (nextCachedClass_ + 1) % kCachedClasses;
        slot.name = className;
        slot.create = create;
    }
    return create;
}

bool SgStream::ReadTopLevelList() {
    // Older files mark top-level objects among their records instead.
    if (version_ < kOneLineHeaderVersion) {
        return true;
    }
    std::uint32_t count = 0;
    // Each id takes 4 bytes, so the count must fit in the bytes left.
    if (!ReadUInt32(count) || !CheckCount(count, 4)) {
        return false;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t id = 0;
        if (!ReadUInt32(id)) {
            return false;
        }
        // A none id adds a null top object; any other id must name a table position.
        SgObject* object = ResolveLinkId(id);
        if (failed_) {
            return false;
        }
        topObjects_.emplace_back(object);
    }
    return true;
}

bool SgStream::LinkObjects() {
    for (std::size_t i = 0; i < objectTable_.size(); ++i) {
        // Points the link-record cursor at this object, whose ids were recorded while it loaded,
        // in the same order.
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
            // A part of the chain measured earlier supplies its length, so no object is walked
            // twice.
            if (index < lengths.size() && lengths[index] != 0) {
                known = lengths[index];
                break;
            }
            walk.push_back(index);
            index = index < chainNext_.size() ? chainNext_[index] : kNoIndex;
        }
        // Lengths are filled from the end backwards: for 0→1→2 the walk is [0,1,2], giving 2
        // length 1, 1 length 2 and 0 length 3.
        for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
            ++known;
            if (*it < lengths.size()) {
                lengths[*it] = known;
            }
        }
        // `known` is now the length from `start`, the longest on this walk.
        if (known > kMaxChainLength) {
            return Fail("a chain of extra data or controllers is longer than " + std::to_string(kMaxChainLength));
        }
    }
    return true;
}

bool SgStream::CheckCountedLinks() {
    // Judged on the ids alone, before any object holds another: a refused file then leaves nothing
    // that keeps itself alive. The ids become table positions in place; ids that name nothing are
    // dropped here (linking refuses them).
    const auto objects = static_cast<std::uint32_t>(objectTable_.size());
    std::size_t kept = 0;
    for (const auto& [from, id] : countedLinks_) {
        std::uint32_t position = id;
        // Older files link by identity word; these are mapped to table positions through the
        // identities recorded while loading, and 0 names nothing.
        if (version_ < kLinksAreTablePositions) {
            const auto it = id != 0 ? addressMap_.find(id) : addressMap_.end();
            position = it != addressMap_.end() ? it->second : kNoIndex;
        }
        if (position >= objects) {
            continue;
        }
        if (position == from) {
            // Judged when linked, after the link's class: a link of the wrong class is that first.
            selfLinked_.push_back(from);
            // Entries arrive in ascending record order, so selfLinked_ ends up sorted, as the
            // binary search in ResolveLinkId needs.
            continue;
        }
        // Compacted in place; `kept` never passes the read position.
        countedLinks_[kept++] = {from, position};
    }
    countedLinks_.resize(kept);
    // Examine judges the whole graph of the remaining links against kMaxLinkDepth.
    switch (SgLinkGraph::Examine(objects, countedLinks_, kMaxLinkDepth)) {
        case SgLinkGraph::Shape::kCycle:
            return Fail("a link closes a cycle of counted references");
        case SgLinkGraph::Shape::kTooDeep:
            return Fail("counted references reach more than " + std::to_string(kMaxLinkDepth) + " links deep");
        case SgLinkGraph::Shape::kAcyclic:
            break;
    }
    return true;
}

void SgStream::DropDeferredCycles() {
    if (failed_ || deferredLinks_.empty()) {
        return;
    }
    std::vector<SgLinkGraph::Link> held;
    std::vector<std::size_t> owners;
    for (std::size_t i = 0; i < deferredLinks_.size(); ++i) {
        const DeferredLink& link = deferredLinks_[i];
        // `held` reports what the object holds through this link now; a link that holds nothing,
        // or reaches outside the table, is not judged.
        const SgObject* target = link.held(link.from);
        const std::uint32_t from = TableIndexOf(link.from);
        const std::uint32_t to = target != nullptr ? TableIndexOf(target) : kNoIndex;
        if (from != kNoIndex && to != kNoIndex) {
            held.emplace_back(from, to);
            owners.push_back(i);
        }
    }
    // The other counted references form no cycle, so every cycle left runs through a late link,
    // and letting go of those inside one strongly connected part breaks them all.
    const std::vector<bool> onCycle =
        SgLinkGraph::LinksOnCycles(static_cast<std::uint32_t>(objectTable_.size()), countedLinks_, held);
    for (std::size_t i = 0; i < onCycle.size(); ++i) {
        if (onCycle[i]) {
            const DeferredLink& link = deferredLinks_[owners[i]];
            link.drop(link.from);
        }
    }
}

void SgStream::PostLinkObjects() {
    // Stops at the first failure; each object is held while its post-link step runs.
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
    // Never negative: reading past a stated size gives 0.
    return *inputSize_ > inputConsumed_ ? *inputSize_ - inputConsumed_ : 0;
}

bool SgStream::ReadBytesSlowly(void* destination, std::size_t count) {
    if (count == 0) {
        // Zero bytes succeed unless the load has already failed.
        return !failed_;
    }
    if (failed_ || input_ == nullptr) {
        // On any failure the destination is zeroed, so callers see zeros rather than leftover
        // memory.
        std::memset(destination, 0, count);
        return failed_ ? false : Fail("read outside a load");
    }
    if (ReadRaw(static_cast<std::uint8_t*>(destination), count) < count) {
        std::memset(destination, 0, count);
        return Fail("the file ends inside a record");
    }
    return true;
}

std::size_t SgStream::ReadRaw(std::uint8_t* destination, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        // Bytes come from the input's own buffer first; RefillWindow asks for more of it when the
        // window is used up.
        if (windowLeft_ > 0 || RefillWindow()) {
            const std::size_t piece = std::min(windowLeft_, count - done);
            std::memcpy(destination + done, window_, piece);
            window_ += piece;
            windowLeft_ -= piece;
            windowTaken_ += piece;
            done += piece;
            continue;
        }
        // An input without a buffer of its own, or one at its end.
        const auto piece = static_cast<std::uint32_t>(std::min<std::size_t>(count - done, kReadPiece));
        const std::uint32_t got = input_->Read(destination + done, piece);
        done += got;
        // A short read means the input has ended.
        if (got < piece) {
            break;
        }
    }
    // Counts every byte handed out, from either source, for GetBytesLeft.
    inputConsumed_ += done;
    return done;
}

bool SgStream::RefillWindow() {
    // The consumed part is skipped first, so the next peek shows new bytes.
    ReleaseWindow();
    const std::span<const std::uint8_t> shown = input_->PeekBuffered();
    window_ = shown.data();
    windowLeft_ = shown.size();
    return windowLeft_ > 0;
}

void SgStream::ReleaseWindow() {
    if (input_ != nullptr && windowTaken_ > 0) {
        // Bytes copied out of the window are only now consumed in the input.
        input_->SkipBuffered(static_cast<std::uint32_t>(windowTaken_));
    }
    window_ = nullptr;
    windowLeft_ = 0;
    windowTaken_ = 0;
}

bool SgStream::CheckCount(std::uint64_t count, std::size_t elementSize) {
    if (failed_) {
        return false;
    }
    // Guards the multiplication below: with 4-byte elements, a count above SIZE_MAX / 4 fails.
    if (elementSize != 0 && count > SIZE_MAX / elementSize) {
        return Fail("a count read from the file is too large");
    }
    const std::optional<std::uint64_t> left = GetBytesLeft();
    // An unknown size passes this test; with a known one, 3 floats need 12 bytes and fail when 8
    // are left.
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
        // With 3 MiB requested from an input of unknown size, the block grows in three 1 MiB
        // pieces, and a short input costs at most one piece beyond what arrived.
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
    // Pieces of 262144 floats, one MiB, when the size is unknown.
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
    // A length below 1 gives no string rather than an empty one; a failed read also gives no
    // string.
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
    // Recorded like any link, then noted as a counted edge from the object being loaded.
    const bool ok = ReadUncountedLinkId(&id);
    if (ok) {
        NoteCountedLink(id);
    }
    return ok;
}

bool SgStream::ReadUncountedLinkId() { return ReadUncountedLinkId(nullptr); }

bool SgStream::ReadUncountedLinkId(std::uint32_t* read) {
    std::uint32_t id = SgLinkIdNone;
    const bool ok = ReadUInt32(id);
    if (currentLinkRecord_ < linkRecords_.size()) {
        // Every id read, counted or not, is appended to the current object's link record.
        linkRecords_[currentLinkRecord_].AddLinkId(id);
    }
    if (read != nullptr) {
        *read = id;
    }
    return ok;
}

void SgStream::NoteCountedLink(std::uint32_t id) {
    // None ids and reads outside a record make no edge.
    if (id != SgLinkIdNone && currentLinkRecord_ < linkRecords_.size()) {
        countedLinks_.emplace_back(static_cast<std::uint32_t>(currentLinkRecord_), id);
    }
}

void SgStream::NoteDeferredLink(SgObject* from, HeldLink held, DropLink drop) {
    // Only noted while a load is running.
    if (from != nullptr && held != nullptr && drop != nullptr && input_ != nullptr) {
        deferredLinks_.push_back({from, held, drop});
    }
}

void SgStream::AppendLoadedObject(SgObject* object) {
    // Nothing is appended after a failure.
    if (object != nullptr && !failed_) {
        objectTable_.emplace_back(object);
    }
}

void SgStream::RecordIdentity(std::uint32_t identity) {
    // Maps an identity to the position the next appended object takes, so it must come before that
    // object's AppendLoadedObject.
    addressMap_[identity] = static_cast<std::uint32_t>(objectTable_.size());
}

void SgStream::ReplaceLastLoaded(SgObject* object) {
    if (!objectTable_.empty() && object != nullptr) {
        // Swaps the reference in the table's last slot; a null object leaves the slot alone.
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
    // Remembered for TableIndexOf and for the self-link test in the checked overload.
    lastResolved_ = position;
    return objectTable_[position].Get();
}

SgObject* SgStream::ResolveLinkId(std::uint32_t id, const SgClassInfo& expected) {
    SgObject* object = ResolveLinkId(id);
    // The class test comes first, so a self-link of the wrong class fails as a wrong class.
    if (object != nullptr && !object->IsDerivedFrom(expected)) {
        Fail(std::string("a link to ") + expected.GetName() + " names a " + object->GetClassInfo().GetName());
        return nullptr;
    }
    // A counted self-link set aside by CheckCountedLinks fails here once its class has passed.
    if (object != nullptr && lastResolved_ == currentLinkRecord_ &&
        std::binary_search(selfLinked_.begin(), selfLinked_.end(), lastResolved_)) {
        Fail("a link closes a cycle of counted references");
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
        // Filled from the end, so an object held at several positions maps to its lowest.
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
            // Halving: `index` skips to its grandparent before moving on.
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
    // The chain tables are sized at the first chain link of a load.
    if (chainNext_.size() != objectTable_.size()) {
        chainNext_.assign(objectTable_.size(), kNoIndex);
        chainParent_.assign(objectTable_.size(), kNoIndex);
    }
    if (chainNext_[fromIndex] != kNoIndex) {
        // Repeating the same link is accepted; a second, different next is not.
        return chainNext_[fromIndex] == toIndex ? true : Fail("an object links two different next objects");
    }
    // `from` has no next yet, so it is the end of its own chain: the link closes a cycle exactly
    // when `to`'s chain ends at `from`.
    const std::uint32_t end = FindChainEnd(toIndex);
    // After 0→1, the link 1→0 finds that 0's chain ends at 1 and fails.
    if (end == fromIndex) {
        return Fail("a chain of extra data or controllers links back to itself");
    }
    chainNext_[fromIndex] = toIndex;
    // `from` joins the chain of `to`, so its end is now `end`.
    chainParent_[fromIndex] = end;
    return true;
}

// --- Saving --------------------------------------------------------------------------------------

bool SgStream::RegisterObject(SgObject* object) {
    // An object is registered once; false tells callers its chains were already registered.
    if (object == nullptr || saveMap_.contains(object)) {
        return false;
    }
    // The table position is the object's link id in the saved file.
    saveMap_[object] = static_cast<std::uint32_t>(objectTable_.size());
    objectTable_.emplace_back(object);
    return true;
}

std::uint32_t SgStream::LinkIdOf(const SgObject* object) const {
    if (object == nullptr) {
        return SgLinkIdNone;
    }
    const auto it = saveMap_.find(object);
    // Objects never registered are written as none.
    return it != saveMap_.end() ? it->second : SgLinkIdNone;
}

void SgStream::WriteBytes(const void* source, std::size_t count) {
    const auto* bytes = static_cast<const std::uint8_t*>(source);
    // A failed write stops all later writes of this save.
    while (count > 0 && !writeFailed_) {
        if (output_ == nullptr) {
            writeFailed_ = true;
            return;
        }
        // Pieces stay within the 32-bit length that Write takes.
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
    // Null writes as an empty string.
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
    // The file must still be good after writing.
    return SaveTo(file) && file.IsGood();
}

bool SgStream::SaveToFile(SgByteStream* output) { return output != nullptr && SaveTo(*output); }

bool SgStream::SaveToMemory(std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    SgMemoryWriter writer(bytes);
    return SaveTo(writer);
}

bool SgStream::SaveTo(SgByteStream& output) {
    objectTable_.clear();
    saveMap_.clear();
    output_ = &output;
    writeFailed_ = false;
    version_ = kCurrentVersion;

    // Registration runs before any byte is written, so the object count and every link id are
    // known.
    for (const SgPointer<SgObject>& top : topObjects_) {
        if (top) {
            top->RegisterForSave(*this);
        }
    }
    // The header line, then the version word and count that ReadOneLineHeader reads after it.
    WriteBytes(kHeaderLine, std::strlen(kHeaderLine));
    WriteUInt8('\n');
    WriteUInt32(kCurrentVersion);
    WriteUInt32(static_cast<std::uint32_t>(objectTable_.size()));
    for (std::size_t i = 0; i < objectTable_.size(); ++i) {
        // Held, in case a record's save releases something.
        const SgPointer<SgObject> object = objectTable_[i];
        object->SaveToStream(*this);
    }
    // Top objects follow as link ids; an unregistered one is written as none.
    WriteUInt32(static_cast<std::uint32_t>(topObjects_.size()));
    for (const SgPointer<SgObject>& top : topObjects_) {
        WriteLinkId(top.Get());
    }

    const bool ok = !writeFailed_ && output.IsGood();
    // The save tables are cleared whether or not the save worked.
    objectTable_.clear();
    saveMap_.clear();
    output_ = nullptr;
    version_ = 0;
    return ok;
}
