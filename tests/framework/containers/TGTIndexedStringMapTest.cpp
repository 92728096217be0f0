#include "framework/containers/TGTIndexedStringMap.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "framework/containers/TGTStringMap.h"

namespace tgt_indexed_string_map_test {

namespace {

template <typename Map>
std::vector<std::pair<std::string, int>> Walk(const Map& map) {
    std::vector<std::pair<std::string, int>> items;
    auto position = map.GetStartPosition();
    while (position != nullptr) {
        const char* key = nullptr;
        int value = 0;
        map.GetNext(position, key, value);
        items.emplace_back(key, value);
    }
    return items;
}

// Buckets as the text map computes them: h = h * 33 + c over the upper-cased bytes (sign-extended
// to 16 bits), bucket (h AND 0xFFFF) modulo the bucket count.
TEST(TGTIndexedStringMapTest, KeysFallIntoTheBucketsOfTheTextMap) {
    const struct {
        const char* key;
        std::uint32_t bucket;
    } cases[] = {{"", 0}, {"AB", 28}, {"ab", 28}, {"ABCD", 35}, {"config", 9}, {"\x80", 29}};
    for (const auto& c : cases) {
        EXPECT_EQ(TGTIndexedStringMap<int>::BucketOf(c.key, 37), c.bucket) << c.key;
    }
}

// Any sequence of adds, replacements (in another spelling) and removals leaves both maps walking
// the same keys in the same order with the same values.
TEST(TGTIndexedStringMapTest, WalksInTheOrderOfTheTextMap) {
    std::mt19937 random(12);
    for (const std::uint16_t buckets : {std::uint16_t{2}, std::uint16_t{37}, std::uint16_t{1000}}) {
        TGTStringMap<int> reference(buckets);
        TGTIndexedStringMap<int> map(buckets);
        for (int step = 0; step < 4000; ++step) {
            std::string key = "k" + std::to_string(random() % 300);
            if (random() % 2 == 0) {
                key[0] = 'K';  // another spelling of the same key
            }
            if (random() % 7 == 0) {
                key += '\xE9';
            }
            if (random() % 4 == 0) {
                EXPECT_EQ(map.Remove(key.c_str()), reference.Remove(key.c_str())) << key;
            } else {
                ASSERT_TRUE(reference.SetAt(key.c_str(), step));
                ASSERT_TRUE(map.SetAt(key.c_str(), step));
            }
        }
        EXPECT_EQ(map.GetCount(), reference.GetCount());
        EXPECT_EQ(Walk(map), Walk(reference)) << buckets << " buckets";
        int value = -1;
        EXPECT_EQ(map.Lookup("K17", value), reference.Lookup("k17", value));
    }
}

TEST(TGTIndexedStringMapTest, NullKeysAndRemovalDuringAWalk) {
    TGTIndexedStringMap<int> map;
    int value = 5;
    EXPECT_FALSE(map.SetAt(nullptr, 1));
    EXPECT_FALSE(map.Lookup(nullptr, value));
    EXPECT_FALSE(map.Remove(nullptr));
    EXPECT_EQ(value, 5);
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(map.SetAt(("key" + std::to_string(i)).c_str(), i));
    }
    // The item just returned may be removed; re-adding a key through its stored copy works too.
    auto position = map.GetStartPosition();
    int walked = 0;
    while (position != nullptr) {
        const char* key = nullptr;
        map.GetNext(position, key, value);
        ++walked;
        if (value % 2 == 0) {
            EXPECT_TRUE(map.Remove(key));
        } else {
            EXPECT_TRUE(map.SetAt(key, value * 10));
        }
    }
    EXPECT_EQ(walked, 100);
    EXPECT_EQ(map.GetCount(), 50u);
    EXPECT_TRUE(map.Lookup("KEY31", value));
    EXPECT_EQ(value, 310);
    map.RemoveAll();
    EXPECT_EQ(map.GetCount(), 0u);
    EXPECT_EQ(map.GetStartPosition(), nullptr);
}

}  // namespace

}  // namespace tgt_indexed_string_map_test
