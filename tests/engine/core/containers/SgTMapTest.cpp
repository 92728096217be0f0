/*
 * Checks a hash map that keeps colliding entries in per-bucket chains, with 37 buckets by default
 * and a key's bucket taken as the key modulo the bucket count. Keys chosen to share a bucket put
 * replace, lookup and removal at the head, middle and tail of one chain. Shared-pointer values
 * show when the map releases or hands out a stored value. Walking the map, by ForEach or by a
 * position with NextEntry, goes bucket by bucket, and removing the entry just returned is expected
 * not to break the walk.
 */
#include "engine/core/containers/SgTMap.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace sg_t_map_test {

namespace {

TEST(SgTMapTest, SetReplacesAndLookupFindsInSharedBucket) {
    // 1, 38 and 75 share bucket 1 of the default 37, so every chain position is exercised.
    SgTMap<int, int> map;
    EXPECT_EQ(map.GetBucketCount(), 37u);
    map.Set(1, 10);
    map.Set(38, 20);
    map.Set(75, 30);
    // Setting an existing key replaces its value in place, so the count stays at 3.
    map.Set(1, 11);
    EXPECT_EQ(map.GetCount(), 3u);

    int value = -1;
    EXPECT_TRUE(map.Lookup(1, value));
    EXPECT_EQ(value, 11);
    EXPECT_TRUE(map.Lookup(75, value));
    EXPECT_EQ(value, 30);
    value = -1;
    EXPECT_FALSE(map.Lookup(112, value));
    EXPECT_EQ(value, -1) << "a missed lookup leaves the value alone";
    // Find returns a pointer to the stored value, or null for a missing key; writing through it
    // changes the entry.
    EXPECT_EQ(map.Find(2), nullptr);
    ASSERT_NE(map.Find(38), nullptr);
    *map.Find(38) = 21;
    EXPECT_TRUE(map.Lookup(38, value));
    EXPECT_EQ(value, 21);
}

TEST(SgTMapTest, RemoveUnlinksFromAnyChainPosition) {
    // Each pass removes a different chain position from a fresh map: the first, middle and last
    // inserted of three keys in bucket 1.
    for (const int victim : {1, 38, 75}) {
        SgTMap<int, int> map;
        map.Set(1, 10);
        map.Set(38, 20);
        map.Set(75, 30);
        EXPECT_TRUE(map.Remove(victim));
        EXPECT_FALSE(map.Remove(victim));
        EXPECT_EQ(map.GetCount(), 2u);
        for (const int key : {1, 38, 75}) {
            EXPECT_EQ(map.Contains(key), key != victim) << "victim " << victim << ", key " << key;
        }
    }
}

TEST(SgTMapTest, ValuesAreReleasedOnReplaceRemoveAndDestruction) {
    auto a = std::make_shared<int>(1);
    auto b = std::make_shared<int>(2);
    {
        SgTMap<const void*, std::shared_ptr<int>> map;
        map.Set(a.get(), a);
        map.Set(b.get(), b);
        // Two references to a: the local and the stored value.
        EXPECT_EQ(a.use_count(), 2);
        map.Set(a.get(), b);  // replacing drops the old value
        EXPECT_EQ(a.use_count(), 1);
        // b is now held by the local and by the values under both keys.
        EXPECT_EQ(b.use_count(), 3);

        std::shared_ptr<int> taken;
        // This Remove overload moves the value into the caller's variable, so no extra reference
        // appears.
        EXPECT_TRUE(map.Remove(a.get(), taken));  // the value moves out to the caller
        EXPECT_EQ(taken, b);
        EXPECT_EQ(b.use_count(), 3);
        taken.reset();
        EXPECT_EQ(b.use_count(), 2);
    }
    // The value still stored under b's key is released when the map is destroyed.
    EXPECT_EQ(b.use_count(), 1) << "the destructor releases what is left";
}

TEST(SgTMapTest, WalkVisitsBucketByBucketAndSurvivesRemovingTheReturnedEntry) {
    // Five buckets, so the bucket is the key modulo 5, as the comments on the keys show.
    SgTMap<unsigned, char> map(5);
    map.Set(7, 'a');   // bucket 2
    map.Set(2, 'b');   // bucket 2
    map.Set(12, 'c');  // bucket 2
    map.Set(0, 'd');   // bucket 0
    map.Set(9, 'e');   // bucket 4

    std::vector<unsigned> order;
    map.ForEach([&](const auto& entry) { order.push_back(entry.key); });
    // Bucket order, and within a bucket the most recent insert first.
    EXPECT_EQ(order, (std::vector<unsigned>{0, 12, 2, 7, 9}));

    std::map<unsigned, char> seen;
    // NextEntry returns the entry at pos and moves pos on, giving null at the end; each returned
    // entry is removed inside the loop and all five are still expected to be seen.
    for (auto pos = map.GetFirstPos(); auto* entry = map.NextEntry(pos);) {
        seen[entry->key] = entry->value;
        EXPECT_TRUE(map.Remove(entry->key));
    }
    EXPECT_EQ(seen, (std::map<unsigned, char>{{0, 'd'}, {2, 'b'}, {7, 'a'}, {9, 'e'}, {12, 'c'}}));
    EXPECT_TRUE(map.IsEmpty());
    auto pos = map.GetFirstPos();
    EXPECT_EQ(map.NextEntry(pos), nullptr);
}

TEST(SgTMapTest, ZeroBucketsActAsOneAndNegativeKeysHash) {
    // A bucket count of zero is raised to one, so every key lands in one chain.
    SgTMap<int, int> single(0);
    EXPECT_EQ(single.GetBucketCount(), 1u);
    // Keys from -50 to 49 give 100 distinct entries, all in the single bucket, with negative keys
    // stored and found like any other.
    for (int k = -50; k < 50; ++k) {
        single.Set(k, k * 2);
    }
    EXPECT_EQ(single.GetCount(), 100u);
    int value = 0;
    EXPECT_TRUE(single.Lookup(-50, value));
    EXPECT_EQ(value, -100);
    single.RemoveAll();
    EXPECT_TRUE(single.IsEmpty());
    EXPECT_FALSE(single.Contains(0));
}

}  // namespace

}  // namespace sg_t_map_test
