#include "framework/containers/TGTStringMap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace tgt_string_map_test {

namespace {

struct ProbeStringMap : TGTStringMap<int> {
    using TGTStringMap<int>::TGTStringMap;
    using TGTStringMap<int>::Hash;
};

// h = h * 33 + c from 0 (letters upper-cased unless case-sensitive, bytes sign-extended to 16
// bits), bucket = (h AND 0xFFFF) modulo 37.
TEST(TGTStringMapTest, KeysHashToTheirBucket) {
    const struct {
        const char* key;
        bool caseSensitive;
        std::uint32_t bucket;
    } cases[] = {
        {"", false, 0},       {"AB", false, 28},  // 65 * 33 + 66 = 2211 = 37 * 59 + 28
        {"ab", false, 28},                        // upper-cased first
        {"ab", true, 6},                          // 97 * 33 + 98 = 3299 = 37 * 89 + 6
        {"ABCD", false, 35},                      // 0x24C64A; 0xC64A = 50762 = 37 * 1371 + 35
        {"config", false, 9},                     // "CONFIG": 0xA20B2AF6; 0x2AF6 = 10998 = 37 * 297 + 9
        {"\x80", false, 29},                      // 0xFF80 = 65408 = 37 * 1767 + 29
    };
    for (const auto& c : cases) {
        ProbeStringMap map(37);
        map.SetCaseSensitive(c.caseSensitive);
        EXPECT_EQ(map.Hash(c.key), c.bucket) << c.key << " case-sensitive " << c.caseSensitive;
    }
}

TEST(TGTStringMapTest, LetterCaseMattersOnlyWhenCaseSensitive) {
    const struct {
        bool caseSensitive;
        const char* asked;
        bool found;
    } cases[] = {
        {false, "Section", true},   {false, "SECTION", true}, {false, "section", true}, {false, "Sectio", false},
        {false, "Sections", false}, {true, "Section", true},  {true, "SECTION", false}, {true, "section", false},
    };
    for (const auto& c : cases) {
        TGTStringMap<int> map;
        EXPECT_FALSE(map.IsCaseSensitive()) << "maps start ignoring case";
        map.SetCaseSensitive(c.caseSensitive);
        ASSERT_TRUE(map.SetAt("Section", 7));
        int value = 0;
        EXPECT_EQ(map.Lookup(c.asked, value), c.found) << c.asked << " case-sensitive " << c.caseSensitive;
        EXPECT_EQ(value, c.found ? 7 : 0);
    }
}

TEST(TGTStringMapTest, KeysAreCopiedAndReplacedWithTheNewSpelling) {
    TGTStringMap<int> map;
    char buffer[16];
    std::strcpy(buffer, "alpha");
    ASSERT_TRUE(map.SetAt(buffer, 1));
    std::strcpy(buffer, "omega");  // the caller's buffer changes; the map keeps its own copy

    int value = 0;
    EXPECT_TRUE(map.Lookup("alpha", value));
    EXPECT_FALSE(map.Lookup("omega", value));

    // Setting the same key in other letters keeps one item, with the new key and value.
    ASSERT_TRUE(map.SetAt("ALPHA", 2));
    EXPECT_EQ(map.GetCount(), 1u);
    auto pos = map.GetStartPosition();
    const char* key = nullptr;
    map.GetNext(pos, key, value);
    EXPECT_STREQ(key, "ALPHA");
    EXPECT_NE(key, buffer);
    EXPECT_EQ(value, 2);

    // The stored key itself may be passed back in (it is freed only after the new copy exists).
    ASSERT_TRUE(map.SetAt(key, 3));
    ASSERT_TRUE(map.Lookup("alpha", value));
    EXPECT_EQ(value, 3);
    EXPECT_EQ(map.GetCount(), 1u);
    EXPECT_TRUE(map.Remove("Alpha"));
    EXPECT_EQ(map.GetCount(), 0u);
}

TEST(TGTStringMapTest, NullKeyIsNeitherStoredNorFound) {
    TGTStringMap<int> map;
    int value = 0;
    EXPECT_FALSE(map.SetAt(nullptr, 1));
    EXPECT_FALSE(map.Lookup(nullptr, value));
    EXPECT_FALSE(map.Remove(nullptr));
    EXPECT_EQ(map.GetCount(), 0u);
    // An empty key is an ordinary key.
    EXPECT_TRUE(map.SetAt("", 4));
    EXPECT_TRUE(map.Lookup("", value));
    EXPECT_EQ(value, 4);
}

TEST(TGTStringMapTest, ManyKeysInFewBucketsStayDistinct) {
    TGTStringMap<int> map(2);
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i) {
        names.push_back("name" + std::to_string(i));
        ASSERT_TRUE(map.SetAt(names.back().c_str(), i));
    }
    EXPECT_EQ(map.GetCount(), 200u);
    for (int i = 0; i < 200; i += 2) {
        ASSERT_TRUE(map.Remove(names[i].c_str()));
    }
    for (int i = 0; i < 200; ++i) {
        int value = -1;
        EXPECT_EQ(map.Lookup(names[i].c_str(), value), i % 2 == 1) << names[i];
        if (i % 2 == 1) {
            EXPECT_EQ(value, i);
        }
    }
}

}  // namespace

}  // namespace tgt_string_map_test
