#include "engine/core/containers/SgTStringMap.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace sg_t_string_map_test {

namespace {

TEST(SgTStringMapTest, HashTakesCharactersAsSignedBytes) {
    struct Case {
        const char* key;
        std::uint32_t bucket;
    };
    // Worked out by hand from h = h * 33 + c (c signed, 32-bit wrap) modulo 37.
    const Case cases[] = {
        {"", 0},          {"ab", 6},  // 97 * 33 + 98 = 3299
        {"\xff", 6},                  // -1 wraps to 0xFFFFFFFF
        {"\xe9t\xe9", 3},             // taken unsigned it would be bucket 19
        {"Model", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SgTStringKeyTraits::Hash(c.key, 37), c.bucket) << c.key;
    }
}

TEST(SgTStringMapTest, KeysAreCopiedAndComparedExactly) {
    SgTStringMap<int> map;
    std::string key = "Data/Craft.scn";
    map.Set(key, 1);
    key[0] = 'X';  // the map holds its own copy
    map.Set("data/craft.scn", 2);
    map.Set("ab", 3);
    map.Set("\xff", 4);  // same bucket as "ab"
    map.Set("", 5);

    int value = 0;
    EXPECT_TRUE(map.Lookup("Data/Craft.scn", value));
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(map.Contains(key));
    EXPECT_TRUE(map.Lookup("data/craft.scn", value));
    EXPECT_EQ(value, 2);
    EXPECT_TRUE(map.Lookup("\xff", value));
    EXPECT_EQ(value, 4);
    EXPECT_TRUE(map.Lookup("", value));
    EXPECT_EQ(value, 5);
    EXPECT_FALSE(map.Contains("Data/Craft.sc"));

    EXPECT_TRUE(map.Remove("ab"));
    EXPECT_TRUE(map.Contains("\xff"));
    EXPECT_EQ(map.GetCount(), 4u);

    std::set<std::string> keys;
    map.ForEach([&](const auto& entry) { keys.insert(entry.key); });
    EXPECT_EQ(keys, (std::set<std::string>{"Data/Craft.scn", "data/craft.scn", "\xff", ""}));
}

}  // namespace

}  // namespace sg_t_string_map_test
