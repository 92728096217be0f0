#pragma once
// TGTMap: chained hash map from key to value whose key operations are virtual.

#include <cstdint>
#include <new>
#include <type_traits>

// Keys of the default operations: integers (any width, 16-bit ones included), enums, pointers
// (compared by address) and floats. A key hashes to (key AND 0xFFFF) modulo the bucket count; a
// float key is first truncated to an integer. Text keys belong in TGTStringMap, which replaces all
// four key operations. A derived map that replaces ClearItem must call RemoveAll in its own
// destructor, since the base destructor no longer reaches the derived operation.
template <typename K, typename V>
class TGTMap {
public:
    // One entry of a bucket's chain.
    struct Item {
        K key{};
        V value{};
        Item* next = nullptr;
    };
    // Iteration position: the item that GetNext returns next, null at the end.
    using Position = const Item*;

    static constexpr std::uint16_t kDefaultBucketCount = 37;

    // Makes an empty map; a bucket count below 2 is raised to 2.
    explicit TGTMap(std::uint16_t bucketCount = kDefaultBucketCount);
    // Removes every item (through this class's ClearItem) and frees the buckets.
    virtual ~TGTMap();
    TGTMap(const TGTMap&) = delete;
    TGTMap& operator=(const TGTMap&) = delete;

    // Inserts key and value, or replaces the key and value of the item whose key is Equal (the
    // item keeps its place and the count stays). False when the key's bucket is out of range or
    // memory runs out; then the map is unchanged.
    bool SetAt(const K& key, const V& value);
    // Copies the value stored under key into value; false (value untouched) when absent.
    bool Lookup(const K& key, V& value) const;
    // Removes the item of key; false when absent.
    bool Remove(const K& key);
    // Removes every item; the bucket count stays.
    void RemoveAll();

    std::uint32_t GetCount() const { return count_; }
    std::uint16_t GetBucketCount() const { return bucketCount_; }

    // Iteration in bucket order, then in the order items were added to a bucket. The map must not
    // change during a walk, except that the item just returned may be removed.
    Position GetStartPosition() const;
    // Gives the key and value at position and moves it to the next item (null after the last).
    // A null position gives nothing and stays null.
    void GetNext(Position& position, K& key, V& value) const;

protected:
    // The key operations, overridable per key kind. Hash returns a bucket index; an index not
    // below the bucket count makes the key unusable (SetAt, Lookup and Remove give false).
    virtual std::uint32_t Hash(const K& key) const;
    virtual bool Equal(const K& a, const K& b) const;
    // Stores key and value in an item; false when that needs memory that cannot be had.
    virtual bool SetItem(Item& item, const K& key, const V& value);
    // Releases what SetItem took for the key; the key becomes 0.
    virtual void ClearItem(Item& item);

private:
    static std::uint32_t KeyBits(const K& key);
    Item** FindLink(const K& key, std::uint32_t bucket) const;
    const Item* FirstItemFrom(std::uint32_t bucket) const;

    Item** buckets_ = nullptr;
    std::uint32_t count_ = 0;
    std::uint16_t bucketCount_ = 2;
};

// Calls `visit(*value)` for every value of a map of pointers, in the map's walk order.
template <typename K, typename V, typename Visit>
void ForEachPointee(const TGTMap<K, V*>& map, Visit&& visit) {
    auto position = map.GetStartPosition();
    while (position != nullptr) {
        K key{};
        V* value = nullptr;
        map.GetNext(position, key, value);
        visit(*value);
    }
}

template <typename K, typename V>
TGTMap<K, V>::TGTMap(std::uint16_t bucketCount) : bucketCount_(bucketCount < 2 ? std::uint16_t{2} : bucketCount) {
    // Without buckets every SetAt fails, which is how the map reports that it could not be built.
    buckets_ = new (std::nothrow) Item*[bucketCount_]();
}

template <typename K, typename V>
TGTMap<K, V>::~TGTMap() {
    RemoveAll();
    delete[] buckets_;
}

template <typename K, typename V>
bool TGTMap<K, V>::SetAt(const K& key, const V& value) {
    const std::uint32_t bucket = Hash(key);
    if (buckets_ == nullptr || bucket >= bucketCount_) {
        return false;
    }
    // The new state is built in a fresh item before the old one is cleared, because the caller
    // may pass the stored key itself (a text key from GetNext), which ClearItem frees.
    Item* fresh = new (std::nothrow) Item();
    if (fresh == nullptr) {
        return false;
    }
    if (!SetItem(*fresh, key, value)) {
        delete fresh;
        return false;
    }
    Item** link = FindLink(key, bucket);
    Item* old = *link;
    *link = fresh;
    if (old == nullptr) {
        ++count_;
        return true;
    }
    fresh->next = old->next;
    ClearItem(*old);
    delete old;
    return true;
}

template <typename K, typename V>
bool TGTMap<K, V>::Lookup(const K& key, V& value) const {
    const std::uint32_t bucket = Hash(key);
    if (buckets_ == nullptr || bucket >= bucketCount_) {
        return false;
    }
    const Item* item = *FindLink(key, bucket);
    if (item == nullptr) {
        return false;
    }
    value = item->value;
    return true;
}

template <typename K, typename V>
bool TGTMap<K, V>::Remove(const K& key) {
    const std::uint32_t bucket = Hash(key);
    if (buckets_ == nullptr || bucket >= bucketCount_) {
        return false;
    }
    Item** link = FindLink(key, bucket);
    Item* item = *link;
    if (item == nullptr) {
        return false;
    }
    *link = item->next;
    ClearItem(*item);
    delete item;
    --count_;
    return true;
}

template <typename K, typename V>
void TGTMap<K, V>::RemoveAll() {
    if (buckets_ == nullptr) {
        return;
    }
    for (std::uint32_t b = 0; b < bucketCount_; ++b) {
        Item* item = buckets_[b];
        buckets_[b] = nullptr;
        while (item != nullptr) {
            Item* next = item->next;
            ClearItem(*item);
            delete item;
            item = next;
        }
    }
    count_ = 0;
}

template <typename K, typename V>
typename TGTMap<K, V>::Position TGTMap<K, V>::GetStartPosition() const {
    return FirstItemFrom(0);
}

template <typename K, typename V>
void TGTMap<K, V>::GetNext(Position& position, K& key, V& value) const {
    if (position == nullptr) {
        return;
    }
    const Item* item = position;
    key = item->key;
    value = item->value;
    position = item->next != nullptr ? item->next : FirstItemFrom(Hash(item->key) + 1);
}

template <typename K, typename V>
std::uint32_t TGTMap<K, V>::Hash(const K& key) const {
    return (KeyBits(key) & 0xFFFFu) % bucketCount_;
}

template <typename K, typename V>
bool TGTMap<K, V>::Equal(const K& a, const K& b) const {
    return a == b;
}

template <typename K, typename V>
bool TGTMap<K, V>::SetItem(Item& item, const K& key, const V& value) {
    item.key = key;
    item.value = value;
    return true;
}

template <typename K, typename V>
void TGTMap<K, V>::ClearItem(Item& item) {
    item.key = K{};
}

template <typename K, typename V>
std::uint32_t TGTMap<K, V>::KeyBits(const K& key) {
    if constexpr (std::is_floating_point_v<K>) {
        // Keys outside the 32-bit range (and NaN) have no integer part to take; they share the
        // bucket of 0 instead of truncating with undefined behaviour.
        if (!(key > -2147483649.0 && key < 2147483648.0)) {
            return 0;
        }
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(key));
    } else if constexpr (std::is_pointer_v<K>) {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(key));
    } else {
        static_assert(std::is_integral_v<K> || std::is_enum_v<K>,
                      "TGTMap's default key operations take integers, enums, pointers or floats");
        return static_cast<std::uint32_t>(key);
    }
}

template <typename K, typename V>
typename TGTMap<K, V>::Item** TGTMap<K, V>::FindLink(const K& key, std::uint32_t bucket) const {
    Item** link = &buckets_[bucket];
    while (*link != nullptr && !Equal((*link)->key, key)) {
        link = &(*link)->next;
    }
    return link;
}

template <typename K, typename V>
const typename TGTMap<K, V>::Item* TGTMap<K, V>::FirstItemFrom(std::uint32_t bucket) const {
    if (buckets_ == nullptr) {
        return nullptr;
    }
    for (std::uint32_t b = bucket; b < bucketCount_; ++b) {
        if (buckets_[b] != nullptr) {
            return buckets_[b];
        }
    }
    return nullptr;
}
