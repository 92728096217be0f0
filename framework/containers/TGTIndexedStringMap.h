#pragma once
// TGTIndexedStringMap: a map keyed by zero-terminated text that walks its items in the order of a
// TGTStringMap, with an ordered index beside the buckets so that no lookup walks a bucket's chain.

#include <cstdint>
#include <cstring>
#include <map>
#include <memory_resource>
#include <string>
#include <string_view>
#include <utility>

// Keys ignore the letter case of 'a' to 'z' (ASCII only). Items are walked as a case-insensitive
// TGTStringMap of the same bucket count walks them: in bucket order (h = h * 33 + c over the
// upper-cased bytes, each sign-extended to 16 bits; bucket (h AND 0xFFFF) modulo the bucket
// count), then in the order they were added to their bucket; a replaced item keeps its place.
// Finding, adding and removing cost logarithmic time in the number of items, however the keys
// fall into buckets, so keys crafted to share one bucket cost no more than any others. Each item
// lives in its index node together with its own copy of the key (short keys inside the node), so
// a lookup touches one node per step; nodes and key copies come from the memory resource the map
// is made with (the heap by default). A null key is never stored or found.
template <typename V>
class TGTIndexedStringMap {
public:
    // One item; callers only hold it as an iteration position.
    struct Item {
        const char* key = nullptr;  // the index node's copy of the key
        V value{};
        Item* previous = nullptr;  // neighbours in the bucket's chain
        Item* next = nullptr;
        std::uint32_t bucket = 0;
    };
    // Iteration position: the item that GetNext returns next, null at the end.
    using Position = const Item*;

    // Makes an empty map whose nodes come from `memory`, which must outlive it; a bucket count
    // below 2 is raised to 2.
    explicit TGTIndexedStringMap(std::uint16_t bucketCount = 37,
                                 std::pmr::memory_resource* memory = std::pmr::get_default_resource())
        : buckets_(memory), index_(memory), bucketCount_(bucketCount < 2 ? std::uint16_t{2} : bucketCount) {}
    TGTIndexedStringMap(const TGTIndexedStringMap&) = delete;
    TGTIndexedStringMap& operator=(const TGTIndexedStringMap&) = delete;

    // Inserts key and value, or gives the item whose key matches the new spelling and value (it
    // keeps its place). False for a null key.
    bool SetAt(const char* key, const V& value);
    // Copies the value stored under key into value; false (value untouched) when absent.
    bool Lookup(const char* key, V& value) const;
    // Removes the item of key; false when absent.
    bool Remove(const char* key);
    // Removes every item; the bucket count stays.
    void RemoveAll() {
        buckets_.clear();
        index_.clear();
    }

    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(index_.size()); }
    std::uint16_t GetBucketCount() const { return bucketCount_; }

    // Iteration in bucket order, then in the order items were added to a bucket. The map must not
    // change during a walk, except that the item just returned may be removed.
    Position GetStartPosition() const { return FirstItemFrom(0); }
    // Gives the key and value at position and moves it to the next item (null after the last).
    // A null position gives nothing and stays null.
    void GetNext(Position& position, const char*& key, V& value) const;

    // The bucket of a key among `bucketCount` buckets (the TGTStringMap bucket of the key).
    static std::uint32_t BucketOf(const char* key, std::uint16_t bucketCount);

private:
    static char Fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c; }

    // Orders keys by their upper-cased bytes, so that keys that match share one index entry.
    struct FoldLess {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const {
            const std::size_t common = a.size() < b.size() ? a.size() : b.size();
            for (std::size_t i = 0; i < common; ++i) {
                const auto x = static_cast<unsigned char>(Fold(a[i]));
                const auto y = static_cast<unsigned char>(Fold(b[i]));
                if (x != y) {
                    return x < y;
                }
            }
            return a.size() < b.size();
        }
    };
    struct Bucket {
        Item* head = nullptr;
        Item* tail = nullptr;
    };

    const Item* FirstItemFrom(std::uint32_t bucket) const {
        const auto found = buckets_.lower_bound(bucket);
        return found != buckets_.end() ? found->second.head : nullptr;
    }

    // Only buckets that hold items have an entry, so a map of one item costs one node here.
    std::pmr::map<std::uint32_t, Bucket> buckets_;
    // Nodes never move, so the items' chain links and key pointers stay valid.
    std::pmr::map<std::pmr::string, Item, FoldLess> index_;
    std::uint16_t bucketCount_;
};

template <typename V>
std::uint32_t TGTIndexedStringMap<V>::BucketOf(const char* key, std::uint16_t bucketCount) {
    std::uint32_t h = 0;
    for (const char* p = key; *p != 0; ++p) {
        const auto widened = static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<signed char>(Fold(*p))));
        h = h * 33u + widened;
    }
    return (h & 0xFFFFu) % (bucketCount < 2 ? 2u : bucketCount);
}

template <typename V>
bool TGTIndexedStringMap<V>::SetAt(const char* key, const V& value) {
    if (key == nullptr) {
        return false;
    }
    const auto found = index_.find(std::string_view(key));
    if (found != index_.end()) {
        // The new spelling is copied before the node changes, because the caller may pass the
        // stored key itself (a key from GetNext). The node keeps its item and sorts in the same
        // place under either spelling.
        std::pmr::string spelling(key, index_.get_allocator());
        auto node = index_.extract(found);
        node.key() = std::move(spelling);
        const auto at = index_.insert(std::move(node)).position;
        at->second.key = at->first.c_str();
        at->second.value = value;
        return true;
    }
    const auto at = index_.try_emplace(std::pmr::string(key, index_.get_allocator())).first;
    Item& item = at->second;
    item.key = at->first.c_str();
    item.value = value;
    item.bucket = BucketOf(key, bucketCount_);
    Bucket& bucket = buckets_[item.bucket];
    item.previous = bucket.tail;
    (bucket.tail != nullptr ? bucket.tail->next : bucket.head) = &item;
    bucket.tail = &item;
    return true;
}

template <typename V>
bool TGTIndexedStringMap<V>::Lookup(const char* key, V& value) const {
    if (key == nullptr) {
        return false;
    }
    const auto found = index_.find(std::string_view(key));
    if (found == index_.end()) {
        return false;
    }
    value = found->second.value;
    return true;
}

template <typename V>
bool TGTIndexedStringMap<V>::Remove(const char* key) {
    if (key == nullptr) {
        return false;
    }
    const auto found = index_.find(std::string_view(key));
    if (found == index_.end()) {
        return false;
    }
    Item& item = found->second;
    const auto bucket = buckets_.find(item.bucket);
    (item.previous != nullptr ? item.previous->next : bucket->second.head) = item.next;
    (item.next != nullptr ? item.next->previous : bucket->second.tail) = item.previous;
    if (bucket->second.head == nullptr) {
        buckets_.erase(bucket);
    }
    index_.erase(found);
    return true;
}

template <typename V>
void TGTIndexedStringMap<V>::GetNext(Position& position, const char*& key, V& value) const {
    if (position == nullptr) {
        return;
    }
    const Item* item = position;
    key = item->key;
    value = item->value;
    position = item->next != nullptr ? item->next : FirstItemFrom(item->bucket + 1);
}
