#include "framework/containers/TGTArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace tgt_array_test {

namespace {

template <typename T>
std::vector<T> Slots(const TGTArray<T>& array) {
    std::vector<T> out;
    for (std::uint32_t i = 0; i < array.GetCapacity(); ++i) {
        out.push_back(array.GetAt(i));
    }
    return out;
}

// Each step stores a value and checks the counts that follow from it.
TEST(TGTArrayTest, SetAtKeepsCountLowestEmptySlotAndEnd) {
    const struct {
        std::uint32_t index;
        int value;
        bool stored;
        std::uint32_t count;
        std::uint32_t lowestEmpty;
        std::uint32_t end;
    } steps[] = {
        {0, 10, true, 1, 1, 1}, {2, 30, true, 2, 1, 3},
        {1, 20, true, 3, 3, 3},                           // the lowest empty slot was filled: search upward past 2
        {1, 21, true, 3, 3, 3},                           // replacing a value changes no count
        {0, 0, true, 2, 0, 3},                            // emptying lowers the lowest empty slot
        {2, 0, true, 1, 0, 2},                            // emptying the highest value lowers the end past the holes
        {5, 60, true, 2, 0, 6}, {6, 70, false, 2, 0, 6},  // not below the capacity
        {4, 0, true, 2, 0, 6},                            // emptying an empty slot changes nothing
        {0, 11, true, 3, 2, 6}, {5, 0, true, 2, 2, 2},
    };
    TGTArray<int> array(6, 4);
    for (const auto& s : steps) {
        EXPECT_EQ(array.SetAt(s.index, s.value), s.stored) << "index " << s.index << " value " << s.value;
        EXPECT_EQ(array.GetCount(), s.count) << "index " << s.index << " value " << s.value;
        EXPECT_EQ(array.GetLowestEmpty(), s.lowestEmpty) << "index " << s.index << " value " << s.value;
        EXPECT_EQ(array.GetEnd(), s.end) << "index " << s.index << " value " << s.value;
    }
    EXPECT_EQ(Slots(array), (std::vector<int>{11, 21, 0, 0, 0, 0}));
    EXPECT_EQ(array.GetCapacity(), 6u);

    array.SetAt(3, 40);
    array.RemoveAll();
    EXPECT_EQ(Slots(array), (std::vector<int>(6, 0)));
    EXPECT_EQ(array.GetCount(), 0u);
    EXPECT_EQ(array.GetLowestEmpty(), 0u);
    EXPECT_EQ(array.GetEnd(), 0u);
    EXPECT_EQ(array.GetCapacity(), 6u);
}

TEST(TGTArrayTest, IndexesBeyondTheCapacity) {
    TGTArray<int> array(4, 8);
    EXPECT_EQ(array.GetAt(4), 0);
    EXPECT_EQ(array.GetAt(std::numeric_limits<std::uint32_t>::max()), 0);
    EXPECT_EQ(array.GetSlot(4), nullptr);
    ASSERT_NE(array.GetSlot(3), nullptr);
    EXPECT_EQ(array.RemoveAt(9), 0);

    // SetAtExtend grows to index + grow step: 6 + 8 = 14.
    ASSERT_TRUE(array.SetAt(1, 5));
    EXPECT_TRUE(array.SetAtExtend(6, 7));
    EXPECT_EQ(array.GetCapacity(), 14u);
    EXPECT_EQ(array.GetAt(1), 5);
    EXPECT_EQ(array.GetAt(6), 7);
    EXPECT_EQ(array.GetCount(), 2u);
    EXPECT_EQ(array.GetLowestEmpty(), 0u);

    // Within the capacity it does not grow.
    EXPECT_TRUE(array.SetAtExtend(13, 8));
    EXPECT_EQ(array.GetCapacity(), 14u);

    // A capacity past 32 bits cannot be had; the array stays as it was.
    EXPECT_FALSE(array.SetAtExtend(std::numeric_limits<std::uint32_t>::max(), 9));
    EXPECT_EQ(array.GetCapacity(), 14u);
    EXPECT_EQ(array.GetCount(), 3u);
    EXPECT_EQ(array.GetAt(13), 8);
}

TEST(TGTArrayTest, AddAppendsAfterTheHighestValueEvenWithHoles) {
    TGTArray<int> array(4, 8);
    EXPECT_TRUE(array.Add(1));
    EXPECT_TRUE(array.Add(2));
    EXPECT_TRUE(array.Add(3));
    EXPECT_EQ(Slots(array), (std::vector<int>{1, 2, 3, 0}));

    // A hole at 1: the count is 2, yet slot 2 holds a value that must survive.
    EXPECT_EQ(array.RemoveAt(1), 2);
    EXPECT_TRUE(array.Add(4));
    EXPECT_EQ(Slots(array), (std::vector<int>{1, 0, 3, 4}));

    // Past the capacity it grows to index + grow step: 4 + 8 = 12.
    EXPECT_TRUE(array.Add(5));
    EXPECT_EQ(array.GetCapacity(), 12u);
    EXPECT_EQ(array.GetAt(4), 5);
    EXPECT_EQ(array.GetCount(), 4u);
    EXPECT_EQ(array.GetLowestEmpty(), 1u);

    // An empty array starts at slot 0, also with no storage at all.
    TGTArray<int> none(0, 2);
    EXPECT_TRUE(none.Add(9));
    EXPECT_EQ(none.GetCapacity(), 2u);
    EXPECT_EQ(none.GetAt(0), 9);
}

TEST(TGTArrayTest, RemoveLastTakesTheHighestValue) {
    TGTArray<int> array(8, 8);
    array.SetAt(0, 10);
    array.SetAt(3, 40);
    EXPECT_EQ(array.RemoveLast(), 40);
    EXPECT_EQ(array.GetEnd(), 1u);
    EXPECT_EQ(array.RemoveLast(), 10);
    EXPECT_EQ(array.RemoveLast(), 0);
    EXPECT_EQ(array.GetCount(), 0u);
    EXPECT_EQ(array.GetLowestEmpty(), 0u);
}

TEST(TGTArrayTest, ResizeKeepsTheFirstSlotsAndRecounts) {
    TGTArray<int> array(8, 8);
    array.SetAt(0, 1);
    array.SetAt(1, 2);
    array.SetAt(5, 6);

    ASSERT_TRUE(array.Resize(10));
    EXPECT_EQ(Slots(array), (std::vector<int>{1, 2, 0, 0, 0, 6, 0, 0, 0, 0}));
    EXPECT_EQ(array.GetCount(), 3u);
    EXPECT_EQ(array.GetLowestEmpty(), 2u);

    ASSERT_TRUE(array.Resize(2));  // the value at 5 goes; the array is now full
    EXPECT_EQ(Slots(array), (std::vector<int>{1, 2}));
    EXPECT_EQ(array.GetCount(), 2u);
    EXPECT_EQ(array.GetLowestEmpty(), 2u);
    EXPECT_EQ(array.GetEnd(), 2u);

    ASSERT_TRUE(array.Resize(0));
    EXPECT_EQ(array.GetCapacity(), 0u);
    EXPECT_EQ(array.GetCount(), 0u);
    EXPECT_EQ(array.GetAt(0), 0);
    EXPECT_FALSE(array.SetAt(0, 1));
}

TEST(TGTArrayTest, CompactFillsHolesInOrderAndShrinks) {
    TGTArray<int> array(8, 8);
    array.SetAt(1, 10);
    array.SetAt(2, 20);
    array.SetAt(4, 40);
    array.SetAt(6, 60);
    array.Compact();
    EXPECT_EQ(Slots(array), (std::vector<int>{10, 20, 40, 60}));
    EXPECT_EQ(array.GetCount(), 4u);
    EXPECT_EQ(array.GetLowestEmpty(), 4u);
    EXPECT_EQ(array.GetEnd(), 4u);
    EXPECT_TRUE(array.Add(70));
    EXPECT_EQ(array.GetAt(4), 70);

    TGTArray<int> empty(8, 8);
    empty.Compact();
    EXPECT_EQ(empty.GetCapacity(), 0u);
}

TEST(TGTArrayTest, FloatAndPointerSlotsAreEmptyAtZero) {
    TGTArray<float> sizes(2, 2);
    EXPECT_TRUE(sizes.SetAt(0, 12.5f));
    EXPECT_TRUE(sizes.SetAt(1, 0.0f));
    EXPECT_EQ(sizes.GetCount(), 1u);
    EXPECT_EQ(sizes.GetLowestEmpty(), 1u);
    EXPECT_EQ(sizes.RemoveAt(0), 12.5f);
    EXPECT_EQ(sizes.GetCount(), 0u);

    int a = 0;
    int b = 0;
    TGTArray<int*> pointers(0, 8);
    EXPECT_TRUE(pointers.Add(&a));
    EXPECT_TRUE(pointers.Add(&b));
    EXPECT_EQ(pointers.GetAt(1), &b);
    EXPECT_EQ(pointers.RemoveLast(), &b);
    EXPECT_EQ(pointers.GetCount(), 1u);
}

}  // namespace

}  // namespace tgt_array_test
