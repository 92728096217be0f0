#pragma once
// The process-wide table of interned strings: every string is kept once, named by a small id and
// reference counted. Id 0 is the empty string; it always exists and is never freed. Ids (not
// pointers) name entries, so an id stays valid however the table grows.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace HNet {

class StringTable {
public:
    static constexpr std::uint32_t kInitialBucketCount = 1237;
    static constexpr std::uint32_t kIdBlockSize = 2048;

    // The table of the process.
    static StringTable& global();

    // Interns a text (at most `length` characters, stopping at a NUL) and returns its id with one
    // more reference. An existing entry of the same text matches (ignoring letter case unless
    // caseSensitive). A null or empty text gives id 0, without a reference.
    std::uint32_t insertn(const char* text, std::uint32_t length, bool caseSensitive = true);
    std::uint32_t insert(const char* text, bool caseSensitive = true);
    // The id of an existing entry of the text, or 0; no reference is added.
    std::uint32_t lookup(const char* text, bool caseSensitive = true) const;

    // The text of an id; "" for id 0 and for ids that name no entry.
    const char* getString(std::uint32_t id) const;
    std::uint32_t getRefCount(std::uint32_t id) const;
    // Adds one reference to a live id (others are ignored).
    void incRef(std::uint32_t id);
    // Drops one reference; at 0 the entry leaves its chain and its id is the next one handed out.
    // Id 0 and ids that name no entry are ignored.
    void decRef(std::uint32_t id);

    std::uint32_t getBucketCount() const { return static_cast<std::uint32_t>(buckets_.size()); }
    // Live entries, the empty string included (0 before the first insertion).
    std::uint32_t getItemCount() const { return itemCount_; }

    // The case-blind text hash: letters hash like their lower-case forms.
    static std::uint32_t hash(const char* text, std::uint32_t maxLength);

    // Forgets every entry (for tests; ids held elsewhere become meaningless).
    void clear();

private:
    struct Entry {
        std::uint32_t id = 0;
        std::uint32_t next = 0;  // next id in the bucket chain; 0 ends it
        std::uint32_t refCount = 0;
        std::string text;
    };

    void build();
    void growIds();
    void rehash(std::uint32_t bucketCount);
    Entry* entry(std::uint32_t id) const;
    std::uint32_t findInChain(const char* text, std::uint32_t length, bool caseSensitive) const;

    std::vector<std::unique_ptr<Entry>> entries_;  // by id; null for a free id
    std::vector<std::uint32_t> nextFree_;          // by id: the next free id (valid for free ids)
    std::uint32_t freeHead_ = 0;                   // 0: no free id
    std::vector<std::uint32_t> buckets_;
    std::uint32_t itemCount_ = 0;
};

// A counted reference to an interned string.
class StringTableEntry {
public:
    StringTableEntry() = default;
    explicit StringTableEntry(const char* text, bool caseSensitive = true);
    // Takes over one reference that the caller already holds on `id`.
    static StringTableEntry adopt(std::uint32_t id);
    StringTableEntry(const StringTableEntry& other);
    StringTableEntry& operator=(const StringTableEntry& other);
    ~StringTableEntry();

    void set(const char* text, bool caseSensitive = true);
    std::uint32_t getIndex() const { return id_; }
    const char* getString() const;
    bool isEmpty() const { return id_ == 0; }
    bool operator==(const StringTableEntry& other) const { return id_ == other.id_; }

private:
    std::uint32_t id_ = 0;
};

}  // namespace HNet
