/*
 * Keeps the interned strings in a chained hash table whose links are ids rather than pointers:
 * entries_ holds each entry by id, buckets_ holds the first id of each chain, and each Entry's
 * next field holds the following one. Free ids form a second singly linked list through nextFree_,
 * headed by freeHead_, which growIds extends by blocks of 2048. The first non-empty insertn builds
 * the table, and it is rehashed once it holds more than two entries per bucket. StringTableEntry
 * wraps one id of the global table and keeps its count in step through copy, assignment, set and
 * destruction.
 */
#include "net/StringTable.h"

#include <array>
#include <cstring>

namespace HNet {

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Each byte maps to the low 8 bits of the square of its lower-cased value, so a letter and its
// capital share an entry: for 'a' (97) and 'A' alike, 97*97 = 9409 keeps 193.
const std::array<std::uint8_t, 256>& HashTable() {
    static const std::array<std::uint8_t, 256> table = [] {
        std::array<std::uint8_t, 256> t{};
        for (std::uint32_t c = 0; c < 256; ++c) {
            const std::uint32_t lower = (c >= 'A' && c <= 'Z') ? c + 32 : c;
            t[c] = static_cast<std::uint8_t>(lower * lower);
        }
        return t;
    }();
    return table;
}

bool SameText(const std::string& entry, const char* text, std::uint32_t length, bool caseSensitive) {
    if (entry.size() != length) {
        return false;
    }
    if (caseSensitive) {
        return std::memcmp(entry.data(), text, length) == 0;
    }
    for (std::uint32_t i = 0; i < length; ++i) {
        if (Lower(entry[i]) != Lower(text[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

StringTable& StringTable::global() {
    static StringTable table;
    return table;
}

std::uint32_t StringTable::hash(const char* text, std::uint32_t maxLength) {
    const auto& table = HashTable();
    std::uint32_t h = 0;
    for (std::uint32_t i = 0; i < maxLength && text[i] != '\0'; ++i) {
        // Each step doubles the running value and XORs in the byte's table entry, stopping at
        // maxLength or the first NUL. For "ab": 0*2 ^ 193 = 193, then 386 ^ 132 = 262, which is
        // bucket 262 of 1237. Because the hash is case-blind, a case-blind search needs to walk
        // only one chain.
        h = (h * 2) ^ table[static_cast<std::uint8_t>(text[i])];
    }
    return h;
}

void StringTable::build() {
    entries_.clear();
    nextFree_.clear();
    freeHead_ = 0;
    buckets_.assign(kInitialBucketCount, 0);
    // With freeHead_ at 0, the new block's last id links to 0, which ends the free list; taking id
    // 0 right after moves the head to 1.
    growIds();
    // Id 0, the empty string, is taken first and lives as long as the table.
    freeHead_ = nextFree_[0];
    auto empty = std::make_unique<Entry>();
    empty->refCount = 1;
    entries_[0] = std::move(empty);
    itemCount_ = 1;
}

void StringTable::growIds() {
    const auto first = static_cast<std::uint32_t>(entries_.size());
    entries_.resize(first + kIdBlockSize);
    nextFree_.resize(first + kIdBlockSize);
    // The new ids are chained in ascending order in front of whatever was free.
    for (std::uint32_t id = first; id < first + kIdBlockSize; ++id) {
        nextFree_[id] = id + 1 < first + kIdBlockSize ? id + 1 : freeHead_;
    }
    freeHead_ = first;
}

StringTable::Entry* StringTable::entry(std::uint32_t id) const {
    return id < entries_.size() ? entries_[id].get() : nullptr;
}

std::uint32_t StringTable::findInChain(const char* text, std::uint32_t length, bool caseSensitive) const {
    if (buckets_.empty()) {
        return 0;
    }
    // The first match in chain order wins, so when several entries differ only in letter case, a
    // case-blind search returns whichever comes first in the chain.
    std::uint32_t id = buckets_[hash(text, length) % buckets_.size()];
    while (id != 0) {
        const Entry* e = entries_[id].get();
        if (SameText(e->text, text, length, caseSensitive)) {
            return id;
        }
        id = e->next;
    }
    return 0;
}

std::uint32_t StringTable::insertn(const char* text, std::uint32_t length, bool caseSensitive) {
    if (text == nullptr) {
        return 0;
    }
    // strnlen clips the length at the first NUL, so a text shorter than length is stored without
    // padding; a clipped length of 0 gives id 0 with no reference.
    length = static_cast<std::uint32_t>(strnlen(text, length));
    if (length == 0) {
        return 0;
    }
    if (buckets_.empty()) {
        build();
    }
    if (const std::uint32_t found = findInChain(text, length, caseSensitive); found != 0) {
        ++entries_[found]->refCount;
        return found;
    }
    // After a grow of the array the free list starts at the first new id, never at 0.
    if (freeHead_ == 0 || freeHead_ >= entries_.size()) {
        growIds();
    }
    const std::uint32_t id = freeHead_;
    freeHead_ = nextFree_[id];
    auto created = std::make_unique<Entry>();
    created->id = id;
    created->refCount = 1;
    created->text.assign(text, length);
    entries_[id] = std::move(created);
    // New entries go to the end of their chain.
    std::uint32_t* link = &buckets_[hash(text, length) % buckets_.size()];
    while (*link != 0) {
        link = &entries_[*link]->next;
    }
    *link = id;
    ++itemCount_;
    // With 1237 buckets the table is rehashed when the 2475th live entry arrives, the empty string
    // counted, into 4*1237-1 = 4947 buckets.
    if (itemCount_ > 2 * buckets_.size()) {
        rehash(static_cast<std::uint32_t>(4 * buckets_.size() - 1));
    }
    return id;
}

std::uint32_t StringTable::insert(const char* text, bool caseSensitive) {
    return text == nullptr ? 0 : insertn(text, static_cast<std::uint32_t>(std::strlen(text)), caseSensitive);
}

std::uint32_t StringTable::lookup(const char* text, bool caseSensitive) const {
    if (text == nullptr || *text == '\0') {
        return 0;
    }
    return findInChain(text, static_cast<std::uint32_t>(std::strlen(text)), caseSensitive);
}

void StringTable::rehash(std::uint32_t bucketCount) {
    // Rebuilds every chain by prepending in ascending id order, so right after a rehash each chain
    // lists its ids from highest to lowest, while later inserts still go to the chain ends. Id 0
    // is skipped and stays out of every chain.
    buckets_.assign(bucketCount, 0);
    for (std::uint32_t id = 1; id < entries_.size(); ++id) {
        Entry* e = entries_[id].get();
        if (e == nullptr) {
            continue;
        }
        std::uint32_t& head = buckets_[hash(e->text.c_str(), static_cast<std::uint32_t>(e->text.size())) % bucketCount];
        e->next = head;
        head = id;
    }
}

const char* StringTable::getString(std::uint32_t id) const {
    const Entry* e = entry(id);
    return e != nullptr ? e->text.c_str() : "";
}

std::uint32_t StringTable::getRefCount(std::uint32_t id) const {
    const Entry* e = entry(id);
    return e != nullptr ? e->refCount : 0;
}

void StringTable::incRef(std::uint32_t id) {
    if (Entry* e = entry(id); e != nullptr) {
        ++e->refCount;
    }
}

void StringTable::decRef(std::uint32_t id) {
    Entry* e = entry(id);
    if (id == 0 || e == nullptr || --e->refCount > 0) {
        return;
    }
    std::uint32_t* link =
        &buckets_[hash(e->text.c_str(), static_cast<std::uint32_t>(e->text.size())) % buckets_.size()];
    while (*link != 0 && *link != id) {
        link = &entries_[*link]->next;
    }
    if (*link == id) {
        *link = e->next;
    }
    entries_[id].reset();
    nextFree_[id] = freeHead_;
    freeHead_ = id;
    --itemCount_;
}

// Leaves buckets_ empty, so lookup answers 0 and the next non-empty insertn rebuilds the table
// with a fresh id 0.
void StringTable::clear() {
    entries_.clear();
    nextFree_.clear();
    buckets_.clear();
    freeHead_ = 0;
    itemCount_ = 0;
}

StringTableEntry::StringTableEntry(const char* text, bool caseSensitive)
    : id_(StringTable::global().insert(text, caseSensitive)) {}

StringTableEntry StringTableEntry::adopt(std::uint32_t id) {
    StringTableEntry entry;
    entry.id_ = id;
    return entry;
}

StringTableEntry::StringTableEntry(const StringTableEntry& other) : id_(other.id_) {
    StringTable::global().incRef(id_);
}

StringTableEntry& StringTableEntry::operator=(const StringTableEntry& other) {
    if (other.id_ != id_) {
        StringTable::global().incRef(other.id_);
        StringTable::global().decRef(id_);
        id_ = other.id_;
    }
    return *this;
}

StringTableEntry::~StringTableEntry() { StringTable::global().decRef(id_); }

void StringTableEntry::set(const char* text, bool caseSensitive) {
    // Inserting before releasing keeps the entry alive when the new text equals the old. With one
    // reference on "x", set("x") raises the count to 2 and then drops it to 1. Text taken from the
    // entry's own string is still intact while insert reads it.
    const std::uint32_t id = StringTable::global().insert(text, caseSensitive);
    StringTable::global().decRef(id_);
    id_ = id;
}

const char* StringTableEntry::getString() const { return StringTable::global().getString(id_); }

}  // namespace HNet
