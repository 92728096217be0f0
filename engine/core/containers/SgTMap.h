#pragma once
// The engine's chained hash map from key to value, with a bucket count fixed at construction.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

// How SgTMap hashes, compares and keeps keys of type Key. This default serves integers,
// enumerations and pointers: the key is kept as is and hashed as its value modulo the bucket count.
// Another key kind supplies a traits type of the same shape (see SgTStringMap).
template <class Key>
struct SgTMapKeyTraits {
    static_assert(std::is_integral_v<Key> || std::is_enum_v<Key> || std::is_pointer_v<Key>,
                  "SgTMap keys other than integers, enumerations and pointers need their own traits");
    // The key as the map keeps it.
    using Stored = Key;
    // The key as callers pass it.
    using View = Key;

    static View ViewOf(const Stored& key) { return key; }
    static Stored Store(View key) { return key; }
    static bool Equal(View a, View b) { return a == b; }
    // Bucket index below `buckets` (which is never 0).
    static std::uint32_t Hash(View key, std::uint32_t buckets) {
        if constexpr (std::is_pointer_v<Key>) {
            return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(key) % buckets);
        } else {
            return static_cast<std::uint32_t>(static_cast<std::uint64_t>(key) % buckets);
        }
    }
};

template <class Key, class Value, class Traits = SgTMapKeyTraits<Key>>
class SgTMap {
public:
    using KeyView = typename Traits::View;
    using StoredKey = typename Traits::Stored;

    static constexpr std::uint32_t DEFAULT_BUCKETS = 37;

    // One key with its value. The key never changes while the entry is in the map.
    class Entry {
    public:
        const StoredKey key;
        Value value;

    private:
        friend class SgTMap;
        Entry(StoredKey k, Value v, Entry* n) : key(std::move(k)), value(std::move(v)), next(n) {}
        Entry* next;
    };

    // A place in a bucket-by-bucket walk (see NextEntry).
    struct Position {
        std::uint32_t bucket = 0;
        Entry* entry = nullptr;
    };

    // A map with `bucketCount` buckets (a count of 0 is taken as 1).
    explicit SgTMap(std::uint32_t bucketCount = DEFAULT_BUCKETS)
        : bucketCount_(bucketCount == 0 ? 1 : bucketCount), buckets_(std::make_unique<Entry*[]>(bucketCount_)) {}
    ~SgTMap() { RemoveAll(); }
    SgTMap(const SgTMap&) = delete;
    SgTMap& operator=(const SgTMap&) = delete;

    // Stores `value` under `key`: a key already present has its value replaced, otherwise a new
    // entry is made (the key is copied in).
    void Set(KeyView key, Value value) {
        if (Entry* entry = FindEntry(key)) {
            entry->value = std::move(value);
            return;
        }
        const std::uint32_t bucket = Traits::Hash(key, bucketCount_);
        buckets_[bucket] = new Entry(Traits::Store(key), std::move(value), buckets_[bucket]);
        ++count_;
    }

    // True and a copy of the value when the key is present; false leaves `value` untouched.
    bool Lookup(KeyView key, Value& value) const {
        const Entry* entry = FindEntry(key);
        if (entry == nullptr) {
            return false;
        }
        value = entry->value;
        return true;
    }

    // The value stored under the key, or null when the key is absent. Valid until the entry is
    // removed.
    Value* Find(KeyView key) {
        Entry* entry = FindEntry(key);
        return entry != nullptr ? &entry->value : nullptr;
    }
    const Value* Find(KeyView key) const {
        const Entry* entry = FindEntry(key);
        return entry != nullptr ? &entry->value : nullptr;
    }
    bool Contains(KeyView key) const { return FindEntry(key) != nullptr; }

    // Removes the key and destroys its value and its copy of the key; false when absent.
    bool Remove(KeyView key) { return Unlink(key, nullptr); }
    // Removes the key and moves its value out to `removed` (for values the caller then owns);
    // false when absent, leaving `removed` untouched.
    bool Remove(KeyView key, Value& removed) { return Unlink(key, &removed); }

    // Removes every entry.
    void RemoveAll() {
        for (std::uint32_t i = 0; i < bucketCount_; ++i) {
            Entry* entry = buckets_[i];
            buckets_[i] = nullptr;
            while (entry != nullptr) {
                delete std::exchange(entry, entry->next);
            }
        }
        count_ = 0;
    }

    std::uint32_t GetCount() const { return count_; }
    bool IsEmpty() const { return count_ == 0; }
    std::uint32_t GetBucketCount() const { return bucketCount_; }

    // Walk over every entry, bucket by bucket and within a bucket from the most recent insert:
    //   for (auto pos = map.GetFirstPos(); Entry* e = map.NextEntry(pos);) { ... }
    // NextEntry returns the entry at `pos` (null at the end) and moves `pos` past it, so the
    // returned entry may be removed during the walk; other changes invalidate the position.
    Position GetFirstPos() const { return Settle(Position{0, bucketCount_ > 0 ? buckets_[0] : nullptr}); }
    Entry* NextEntry(Position& pos) const {
        Entry* entry = pos.entry;
        if (entry != nullptr) {
            pos = Settle(Position{pos.bucket, entry->next});
        }
        return entry;
    }

    // Calls visit(entry) for every entry in walk order; the callback must not change the map.
    template <class Visit>
    void ForEach(Visit&& visit) const {
        for (Position pos = GetFirstPos(); Entry* entry = NextEntry(pos);) {
            visit(static_cast<const Entry&>(*entry));
        }
    }
    template <class Visit>
    void ForEach(Visit&& visit) {
        for (Position pos = GetFirstPos(); Entry* entry = NextEntry(pos);) {
            visit(*entry);
        }
    }

private:
    Entry* FindEntry(KeyView key) const {
        for (Entry* entry = buckets_[Traits::Hash(key, bucketCount_)]; entry != nullptr; entry = entry->next) {
            if (Traits::Equal(Traits::ViewOf(entry->key), key)) {
                return entry;
            }
        }
        return nullptr;
    }

    bool Unlink(KeyView key, Value* removed) {
        Entry** link = &buckets_[Traits::Hash(key, bucketCount_)];
        for (; *link != nullptr; link = &(*link)->next) {
            Entry* entry = *link;
            if (Traits::Equal(Traits::ViewOf(entry->key), key)) {
                *link = entry->next;
                --count_;
                if (removed != nullptr) {
                    *removed = std::move(entry->value);
                }
                delete entry;
                return true;
            }
        }
        return false;
    }

    // Moves an exhausted position on to the first entry of a later bucket (or the end).
    Position Settle(Position pos) const {
        while (pos.entry == nullptr && pos.bucket + 1 < bucketCount_) {
            ++pos.bucket;
            pos.entry = buckets_[pos.bucket];
        }
        return pos;
    }

    const std::uint32_t bucketCount_;
    std::unique_ptr<Entry*[]> buckets_;
    std::uint32_t count_ = 0;
};
