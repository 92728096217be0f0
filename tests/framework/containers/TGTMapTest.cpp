#include "framework/containers/TGTMap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace tgt_map_test {

namespace {

// Opens the bucket choice of a map to the tests.
template <typename K>
struct ProbeMap : TGTMap<K, int> {
    using TGTMap<K, int>::TGTMap;
    using TGTMap<K, int>::Hash;
};

template <typename K, typename V>
std::vector<std::pair<K, V>> Walk(const TGTMap<K, V>& map) {
    std::vector<std::pair<K, V>> out;
    for (auto pos = map.GetStartPosition(); pos != nullptr;) {
        K key{};
        V value{};
        map.GetNext(pos, key, value);
        out.emplace_back(key, value);
    }
    return out;
}

TEST(TGTMapTest, BucketCountIsAtLeastTwo) {
    const struct {
        std::uint16_t asked;
        std::uint16_t expected;
    } cases[] = {{0, 2}, {1, 2}, {2, 2}, {37, 37}, {2039, 2039}};
    for (const auto& c : cases) {
        TGTMap<int, int> map(c.asked);
        EXPECT_EQ(map.GetBucketCount(), c.expected) << c.asked;
        EXPECT_EQ(map.GetCount(), 0u);
        EXPECT_EQ(map.GetStartPosition(), nullptr);
    }
    // A map of two buckets still stores keys that fall in either of them.
    TGTMap<int, int> small(1);
    EXPECT_TRUE(small.SetAt(0, 10));
    EXPECT_TRUE(small.SetAt(1, 11));
    int value = 0;
    EXPECT_TRUE(small.Lookup(1, value));
    EXPECT_EQ(value, 11);
}

// Bucket = (key AND 0xFFFF) modulo the bucket count; a float key is truncated first.
TEST(TGTMapTest, KeysOfEachKindHashToTheirBucket) {
    ProbeMap<int> ints(37);
    EXPECT_EQ(ints.Hash(0x12345), 1u);  // 0x2345 = 9029 = 37 * 244 + 1
    EXPECT_EQ(ints.Hash(-1), 8u);       // 0xFFFF = 65535 = 37 * 1771 + 8
    EXPECT_EQ(ints.Hash(36), 36u);
    EXPECT_EQ(ints.Hash(37), 0u);

    ProbeMap<std::uint16_t> shorts(2039);
    EXPECT_EQ(shorts.Hash(0xFFFF), 287u);  // 65535 = 2039 * 32 + 287

    ProbeMap<unsigned long> longs(251);
    EXPECT_EQ(longs.Hash(0x10000UL + 300), 49u);  // 300 = 251 + 49

    ProbeMap<float> floats(37);
    EXPECT_EQ(floats.Hash(3.9f), 3u);
    EXPECT_EQ(floats.Hash(-1.5f), 8u);  // truncated to -1, then as above
    EXPECT_EQ(floats.Hash(40.0f), 3u);
    EXPECT_EQ(floats.Hash(std::numeric_limits<float>::quiet_NaN()), 0u);
    EXPECT_EQ(floats.Hash(1e20f), 0u);

    int object = 0;
    ProbeMap<const void*> pointers(37);
    const auto address = reinterpret_cast<std::uintptr_t>(&object);
    EXPECT_EQ(pointers.Hash(&object), (address & 0xFFFF) % 37);
}

TEST(TGTMapTest, SetAtReplacesTheValueOfAnExistingKey) {
    TGTMap<int, int> map;
    EXPECT_TRUE(map.SetAt(5, 1));
    EXPECT_TRUE(map.SetAt(5, 2));
    EXPECT_EQ(map.GetCount(), 1u);
    int value = 0;
    EXPECT_TRUE(map.Lookup(5, value));
    EXPECT_EQ(value, 2);

    // The replaced item keeps its place in the chain of its bucket (5 and 42 share bucket 5).
    EXPECT_TRUE(map.SetAt(42, 3));
    EXPECT_TRUE(map.SetAt(5, 4));
    EXPECT_EQ(Walk(map), (std::vector<std::pair<int, int>>{{5, 4}, {42, 3}}));
}

TEST(TGTMapTest, LookupAndRemoveOfPresentAndAbsentKeys) {
    TGTMap<std::uint16_t, int> map;
    ASSERT_TRUE(map.SetAt(7, 70));
    ASSERT_TRUE(map.SetAt(44, 440));  // same bucket as 7
    ASSERT_TRUE(map.SetAt(81, 810));  // and again

    int value = -1;
    EXPECT_FALSE(map.Lookup(8, value));
    EXPECT_EQ(value, -1) << "an absent key leaves the value as it was";
    EXPECT_FALSE(map.Remove(8));

    EXPECT_TRUE(map.Remove(44));  // from the middle of a chain
    EXPECT_FALSE(map.Remove(44));
    EXPECT_EQ(map.GetCount(), 2u);
    EXPECT_TRUE(map.Lookup(7, value));
    EXPECT_EQ(value, 70);
    EXPECT_TRUE(map.Lookup(81, value));
    EXPECT_EQ(value, 810);

    map.RemoveAll();
    EXPECT_EQ(map.GetCount(), 0u);
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    EXPECT_FALSE(map.Lookup(7, value));
    EXPECT_TRUE(map.SetAt(7, 1)) << "the map is usable after RemoveAll";
}

TEST(TGTMapTest, IterationGoesByBucketThenByOrderOfAddition) {
    TGTMap<int, int> map(37);
    // Buckets: 38 -> 1, 2 -> 2, 1 -> 1, 75 -> 1, 0 -> 0, 36 -> 36.
    for (const int key : {38, 2, 1, 75, 0, 36}) {
        ASSERT_TRUE(map.SetAt(key, key * 10));
    }
    EXPECT_EQ(Walk(map), (std::vector<std::pair<int, int>>{{0, 0}, {38, 380}, {1, 10}, {75, 750}, {2, 20}, {36, 360}}));

    // The item just returned may be removed without losing the rest of the walk.
    std::vector<int> seen;
    for (auto pos = map.GetStartPosition(); pos != nullptr;) {
        int key = 0;
        int value = 0;
        map.GetNext(pos, key, value);
        seen.push_back(key);
        EXPECT_TRUE(map.Remove(key));
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 38, 1, 75, 2, 36}));
    EXPECT_EQ(map.GetCount(), 0u);

    // A null position stays null and gives nothing.
    TGTMap<int, int>::Position end = nullptr;
    int key = 9;
    int value = 9;
    map.GetNext(end, key, value);
    EXPECT_EQ(end, nullptr);
    EXPECT_EQ(key, 9);
}

// A key operation that hashes outside the buckets makes the key unusable instead of writing
// past the bucket array.
TEST(TGTMapTest, BucketOutOfRangeIsRefused) {
    struct WildMap : TGTMap<int, int> {
        std::uint32_t Hash(const int& key) const override {
            return key < 0 ? GetBucketCount() : TGTMap<int, int>::Hash(key);
        }
    } map;
    EXPECT_FALSE(map.SetAt(-3, 1));
    int value = 0;
    EXPECT_FALSE(map.Lookup(-3, value));
    EXPECT_FALSE(map.Remove(-3));
    EXPECT_EQ(map.GetCount(), 0u);
    EXPECT_TRUE(map.SetAt(3, 1));
}

}  // namespace

}  // namespace tgt_map_test
