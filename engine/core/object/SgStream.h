#pragma once
// Scene-file stream (".scn"): checks the header and version, creates each stored object through the
// class registry (SgClassRegistry), lets every object read its record, links the objects'
// references and hands out the top-level objects. It also offers the save side that every class's
// RegisterForSave and SaveToStream use, and writes whole files. Texture names are resolved and
// shared through the stream's SgTextureResolver. Everything a load needs lives on the stream, so
// streams are independent of each other.
//
// The file is hostile input: every read is checked, a short read, an invalid link id, a link of the
// wrong class, a cycle in a chain or a record that loads no object fails the load with an error
// code and text, and no count read from the file sizes an allocation beyond the bytes it can fill.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/core/object/SgClassRegistry.h"
#include "engine/core/object/SgLinkGraph.h"
#include "engine/core/object/SgObject.h"
#include "engine/core/object/SgPointer.h"
#include "engine/core/object/SgTextureResolver.h"

class SgByteStream;

// Link id of "no object" in files of version 3.3.0.7 and later.
inline constexpr std::uint32_t SgLinkIdNone = 0xFFFFFFFFu;

// Packs a version text "a.b.c.d" as a<<24 | b<<16 | c<<8 | d. Each part is read as a decimal number
// up to its first non-digit; missing parts count 0; an empty text gives 0.
std::uint32_t SgPackVersion(std::string_view text);

// Link ids that one object read while loading, handed back in the same order while linking. The
// stream keeps one record per loaded object; the first few ids need no allocation of their own.
class SgStreamLinkRecord {
public:
    void AddLinkId(std::uint32_t id) {
        if (count_ < kInline) {
            inline_[count_] = id;
        } else {
            if (!more_) {
                more_ = std::make_unique<std::vector<std::uint32_t>>();
            }
            more_->push_back(id);
        }
        ++count_;
    }
    // The next id in the order they were added; SgLinkIdNone once all were taken.
    std::uint32_t TakeLinkId() {
        if (next_ >= count_) {
            return SgLinkIdNone;
        }
        const std::uint32_t index = next_++;
        return index < kInline ? inline_[index] : (*more_)[index - kInline];
    }
    std::size_t GetLinkIdCount() const { return count_; }

private:
    // Kept small: a load holds one record per object.
    static constexpr std::uint32_t kInline = 4;
    std::uint32_t inline_[kInline] = {};
    std::uint32_t count_ = 0;
    std::uint32_t next_ = 0;
    std::unique_ptr<std::vector<std::uint32_t>> more_;
};

// What one load came to: whether it succeeded, the error code and text the engine reports (see
// SgStream::ErrorCode) and why it failed in more words (empty when it did not). A failure may carry
// code 0 (a first line without a blank, with the text "is not a scene file") or keep the code of the
// stream's previous load (an input that is not good).
struct SgLoadResult {
    bool ok = false;
    std::uint32_t code = 0;
    std::string text;
    std::string detail;

    explicit operator bool() const { return ok; }
};

class SgStream {
public:
    // Error codes of a load.
    enum ErrorCode : std::uint32_t {
        kErrorNone = 0,
        kErrorCannotLoad = 1,        // file not usable: missing, short, or with invalid contents
        kErrorNotSceneFile = 2,      // "is not a scene file"
        kErrorVersionTooOld = 3,     // "Scene file version is too old."
        kErrorVersionUnknown = 4,    // "Unknown scene file version."
        kErrorNoCreateFunction = 5,  // "cannot find create function <class name>"
    };

    static constexpr std::uint32_t kOldestVersion = 0x03030004;           // 3.3.0.4
    static constexpr std::uint32_t kLinksAreTablePositions = 0x03030007;  // 3.3.0.7
    static constexpr std::uint32_t kOneLineHeaderVersion = 0x0303000A;    // 3.3.0.10
    static constexpr std::uint32_t kCurrentVersion = 0x04000002;          // 4.0.0.2
    static constexpr const char* kHeaderLine = "Scenegraph File Format, Version 4.0.0.2";
    // Longest extra-data or controller chain a file may build. Chains are walked recursively by
    // cloning, equality and saving, so a file must not be able to make them arbitrarily deep.
    static constexpr std::size_t kMaxChainLength = 1024;
    // Longest path of counted references a file may build. Cloning, comparing, saving and releasing
    // follow them recursively, so it bounds how deep those walks go; it leaves room for the deepest
    // node tree (512 levels) ending in the longest controller and extra-data chains.
    static constexpr std::size_t kMaxLinkDepth = 4096;
    // Longest class name accepted in a record.
    static constexpr std::size_t kMaxClassNameLength = 255;

    // Empty tables, version 0, no result yet.
    SgStream();
    virtual ~SgStream();
    SgStream(const SgStream&) = delete;
    SgStream& operator=(const SgStream&) = delete;

    // --- Loading -------------------------------------------------------------------------------
    // Loads a whole file. A failure gives its error code, text and detail and leaves no objects
    // behind (tables and top-level objects released). Each load starts from empty tables.
    SgLoadResult Load(const char* fileName);
    // Loads from a byte stream opened by the caller, who keeps it; bytes after the scene stay
    // unread. A null stream fails with error 1; a stream that is not good fails with the code of
    // the previous load.
    SgLoadResult LoadFromFile(SgByteStream* input);
    // Loads from bytes in memory.
    SgLoadResult LoadFromMemory(std::span<const std::uint8_t> bytes);
    // The result of the last load (not loaded yet: failed, code 0).
    const SgLoadResult& GetLastResult() const { return result_; }

    std::uint32_t GetTopObjectCount() const { return static_cast<std::uint32_t>(topObjects_.size()); }
    // The i-th top-level object; null for an empty slot or an index beyond the count.
    SgObject* GetTopObject(std::uint32_t index) const;
    // Releases every top-level object.
    void ClearTopObjects() { topObjects_.clear(); }

    // --- Saving --------------------------------------------------------------------------------
    // Adds an object to the top-level list that Save writes (null gives an empty slot).
    void InsertTopObject(SgObject* object) { topObjects_.emplace_back(object); }
    // Writes a 4.0.0.2 file of the top-level objects and everything they reach: each top-level
    // object registers itself (RegisterForSave), then the header, the object count, every
    // registered object's record in registration order and the top-level link ids. False when the
    // file cannot be opened or a write fails.
    bool Save(const char* fileName);
    bool SaveToFile(SgByteStream* output);
    // The same into memory.
    bool SaveToMemory(std::vector<std::uint8_t>& bytes);

    // --- For LoadFromStream implementations ----------------------------------------------------
    // Packed version of the file being read (the current version while saving, 0 otherwise).
    std::uint32_t GetVersion() const { return version_; }
    // Name given to Load; for other sources the name set with SetFileName (the scene's own path,
    // which error texts name and texture names are resolved against), else empty.
    const std::string& GetFileName() const { return fileName_; }
    void SetFileName(std::string fileName) { fileName_ = std::move(fileName); }
    // The byte stream being read (null outside a load) and written (null outside a save).
    SgByteStream* GetInput() const { return input_; }
    SgByteStream* GetOutput() const { return output_; }

    // Fixed-width little-endian reads. Each returns false after a short read, which fails the load
    // (error 1), and leaves the value 0; once the load failed, reads deliver nothing. Fields are
    // copied straight from the input's own buffer where it shows one (PeekBuffered).
    bool ReadBytes(void* destination, std::size_t count) {
        if (count - 1 < windowLeft_ && !failed_) {
            std::memcpy(destination, window_, count);
            window_ += count;
            windowLeft_ -= count;
            windowTaken_ += count;
            inputConsumed_ += count;
            return true;
        }
        return ReadBytesSlowly(destination, count);
    }
    bool ReadUInt8(std::uint8_t& value) { return ReadBytes(&value, 1); }
    bool ReadUInt16(std::uint16_t& value) { return ReadBytes(&value, 2); }
    bool ReadUInt32(std::uint32_t& value) { return ReadBytes(&value, 4); }
    bool ReadInt32(std::int32_t& value) { return ReadBytes(&value, 4); }
    bool ReadFloat(float& value) { return ReadBytes(&value, 4); }
    bool ReadBool(bool& value) {
        std::uint8_t byte = 0;
        const bool ok = ReadUInt8(byte);
        value = byte != 0;
        return ok;
    }
    // Reads `count` bytes into `block` (replaced), or `count` floats into `values`. A count whose
    // data cannot be in the rest of the input fails the load without allocating for it.
    bool ReadBlock(std::size_t count, std::vector<std::uint8_t>& block);
    bool ReadFloats(std::size_t count, std::vector<float>& values);
    // A length-prefixed string: a 32-bit length L, then L bytes. L below 1 gives no text.
    std::optional<std::string> ReadString();
    // Fails the load unless `count` elements of `elementSize` bytes can still be in the input.
    // Use it before sizing anything by a count read from the file.
    bool CheckCount(std::uint64_t count, std::size_t elementSize);
    // Bytes left in the input when its size is known.
    std::optional<std::uint64_t> GetBytesLeft() const;

    // Reads one 32-bit link id into the current link record. The object will keep what it names
    // through a counted reference, so the link takes part in the load's check of counted references:
    // links that would close a cycle, or build a chain deeper than kMaxLinkDepth, fail the load
    // before anything is linked.
    bool ReadLinkId();
    // The same for a link the object keeps without counting it (its target, a parent, a bone), or
    // takes only once the file is linked (NoteDeferredLink): it takes no part in that check.
    bool ReadUncountedLinkId();
    // Notes a counted reference by link id that the object keeps outside its link record.
    void NoteCountedLink(std::uint32_t id);
    // A counted reference `from` takes only after linking (a camera's scene): `held` gives what it
    // holds then (null: nothing), `drop` makes it let go. Once every object is post-linked, each such
    // reference that closes a cycle of counted references is dropped.
    using HeldLink = SgObject* (*)(SgObject* from);
    using DropLink = void (*)(SgObject* from);
    void NoteDeferredLink(SgObject* from, HeldLink held, DropLink drop);
    // The link record of the object being loaded or linked.
    SgStreamLinkRecord& GetLinkRecord() { return linkRecords_[currentLinkRecord_]; }

    // Called by SgObject::LoadFromStream: appends the object to the object table.
    void AppendLoadedObject(SgObject* object);
    // Called by SgObject::LoadFromStream in files older than 3.3.0.7: the identity word of the
    // object about to be appended.
    void RecordIdentity(std::uint32_t identity);
    // Puts `object` in the last position of the object table (a create function that finds an
    // equal, already known object hands that one out instead of its new one).
    void ReplaceLastLoaded(SgObject* object);

    // Fails the load: error 1 with the file name, `detail` as the error detail. Returns false.
    bool Fail(std::string_view detail);
    bool HasFailed() const { return failed_; }
    // Steps the cameras of this load have spent checking the scenes they link (0 when a load
    // starts), so that all cameras of one file share one budget.
    std::uint64_t& GetSceneCheckSteps() { return sceneCheckSteps_; }

    // --- For LinkFromStream implementations ----------------------------------------------------
    // The object of a link id: null for "none" (0xFFFFFFFF, and also 0 in files older than 3.3.0.7). An id
    // beyond the object table or an identity word that no object carried fails the load (null).
    SgObject* ResolveLinkId(std::uint32_t id);
    // The same, and a resolved object whose class does not derive from `expected` fails the load.
    SgObject* ResolveLinkId(std::uint32_t id, const SgClassInfo& expected);
    template <class T>
    T* ResolveLink(std::uint32_t id) {
        return static_cast<T*>(ResolveLinkId(id, T::kClassInfo));
    }
    // Resolves the next id of the current link record as a T.
    template <class T>
    T* ResolveNextLink() {
        return ResolveLink<T>(GetLinkRecord().TakeLinkId());
    }
    // Accepts the chain link from -> to (a "next" of an extra-data or controller chain) unless it
    // closes a cycle or an object links a second, different next; a refused link fails the load.
    // Chains longer than kMaxChainLength fail the load after the link pass.
    bool AcceptChainLink(const SgObject* from, const SgObject* to);

    // --- For save implementations --------------------------------------------------------------
    // False when the object was registered before; otherwise it gets the next link id.
    bool RegisterObject(SgObject* object);
    // The link id of a registered object; SgLinkIdNone for null or an unregistered object.
    std::uint32_t LinkIdOf(const SgObject* object) const;
    // Little-endian writes to the output; a failed write makes the save return false.
    void WriteBytes(const void* source, std::size_t count);
    void WriteUInt8(std::uint8_t value) { WriteBytes(&value, 1); }
    void WriteUInt16(std::uint16_t value) { WriteBytes(&value, 2); }
    void WriteUInt32(std::uint32_t value) { WriteBytes(&value, 4); }
    void WriteInt32(std::int32_t value) { WriteBytes(&value, 4); }
    void WriteFloat(float value) { WriteBytes(&value, 4); }
    void WriteBool(bool value) { WriteUInt8(value ? 1 : 0); }
    // Length, then the characters without terminator; null writes length 0.
    void WriteString(const char* text);
    void WriteString(const std::optional<std::string>& text);
    void WriteLinkId(const SgObject* object) { WriteUInt32(LinkIdOf(object)); }

    // --- Textures -------------------------------------------------------------------------------
    // Resolves the texture names of this stream's files (against GetFileName) and shares their
    // textures; the shared textures last as long as the stream.
    SgTextureResolver& GetTextures() { return textures_; }

private:
    SgLoadResult LoadFromInput(SgByteStream& input, std::optional<std::uint64_t> size);
    void SetResult(std::uint32_t code, std::string text, std::string detail = {});
    SgCreateFunction FindCreateFunction(const std::string& className);
    bool ReadBytesSlowly(void* destination, std::size_t count);
    // Reads one link id into the current link record and hands it back in `read` when given.
    bool ReadUncountedLinkId(std::uint32_t* read);
    // Reads up to `count` bytes from the window, then the input; returns how many arrived.
    std::size_t ReadRaw(std::uint8_t* destination, std::size_t count);
    // Hands the bytes read from the window back to the input and shows the next ones; false when
    // the input shows none.
    bool RefillWindow();
    void ReleaseWindow();
    void ResetLoadTables();
    bool ReadHeader();
    bool ReadOneLineHeader(const std::string& line);
    bool ReadTextHeader(const std::string& line, std::uint32_t textVersion);
    bool ReadObjects();
    bool ReadObjectRecord();
    bool ReadClassName();
    bool ReadTopLevelList();
    bool CheckCountedLinks();
    bool LinkObjects();
    void DropDeferredCycles();
    bool CheckChainLengths();
    void PostLinkObjects();
    bool ReadLine(std::string& line);
    bool SaveTo(SgByteStream& output);
    std::uint32_t FindChainEnd(std::uint32_t index);
    std::uint32_t TableIndexOf(const SgObject* object);

    std::uint32_t version_ = 0;
    std::uint32_t objectCount_ = 0;
    std::string fileName_;
    SgLoadResult result_;
    std::vector<SgPointer<SgObject>> objectTable_;
    std::unordered_map<std::uint32_t, std::uint32_t> addressMap_;
    SgByteStream* input_ = nullptr;
    SgByteStream* output_ = nullptr;
    std::optional<std::uint64_t> inputSize_;
    std::uint64_t inputConsumed_ = 0;
    // The input's buffered bytes not yet read, and how many of the shown ones were read.
    const std::uint8_t* window_ = nullptr;
    std::size_t windowLeft_ = 0;
    std::size_t windowTaken_ = 0;
    bool failed_ = false;
    bool writeFailed_ = false;
    std::vector<SgPointer<SgObject>> topObjects_;
    std::size_t currentLinkRecord_ = 0;
    std::vector<SgStreamLinkRecord> linkRecords_;
    std::unordered_map<const SgObject*, std::uint32_t> saveMap_;
    // Chain links accepted during the current load, by object-table position: the next of each
    // object, and the union-find parent that leads to the end of its chain (kNoIndex: none).
    static constexpr std::uint32_t kNoIndex = 0xFFFFFFFFu;
    std::vector<std::uint32_t> chainNext_;
    std::vector<std::uint32_t> chainParent_;
    std::uint32_t lastResolved_ = kNoIndex;
    std::unordered_map<const SgObject*, std::uint32_t> tableIndex_;
    std::string className_;
    // Recent class-name look-ups: files mix a few classes in long runs.
    struct CachedClass {
        std::string name;
        SgCreateFunction create = nullptr;
    };
    static constexpr std::size_t kCachedClasses = 4;
    CachedClass cachedClasses_[kCachedClasses];
    std::size_t nextCachedClass_ = 0;
    std::uint32_t cachedGeneration_ = 0;
    std::uint64_t sceneCheckSteps_ = 0;
    // Counted references read during the load: (table position of the reader, raw link id), turned
    // into table positions by CheckCountedLinks.
    std::vector<SgLinkGraph::Link> countedLinks_;
    // Table positions of objects with a counted link to themselves, ascending.
    std::vector<std::uint32_t> selfLinked_;
    struct DeferredLink {
        SgObject* from;
        HeldLink held;
        DropLink drop;
    };
    std::vector<DeferredLink> deferredLinks_;
    SgTextureResolver textures_;
};

template <class T>
void SgCreateObject(SgStream& stream) {
    // Held while it loads: its SgObject part hands a reference to the object table, and a record
    // that fails before that point must not leak the object.
    SgPointer<T> object = new T;
    object->LoadFromStream(stream);
}
