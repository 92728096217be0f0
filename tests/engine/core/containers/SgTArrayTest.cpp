/*
 * Checks a growable array of slots in which a null pointer or a zero counts as empty. Each test
 * builds its own array, drives it through Add, SetAt, SetElement, RemoveAt, InsertAtFirstFree and
 * capacity calls, then compares three counts: capacity, size (the slot range GetElements hands
 * out) and effective size (the number of non-empty slots). Pointer tests use addresses inside a
 * fixed int array as distinct non-null values. The shared_ptr tests read use counts to see when a
 * slot takes, hands back or releases a reference.
 */
#include "engine/core/containers/SgTArray.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace sg_t_array_test {

namespace {

// Eight ints whose addresses serve as distinct non-null element values; Item is valid only for 0
// through 7.
int g_items[8];
int* Item(int i) { return &g_items[i]; }

// Copies the span from GetElements into a vector so a whole array can be compared at once, empty
// slots included as nulls.
template <class T>
std::vector<T> Elements(const SgTArray<T>& array) {
    const auto span = array.GetElements();
    return {span.begin(), span.end()};
}

// Growth rule traced from the cases: new capacity is index plus the step, with a zero step acting
// as one, e.g. capacity 6, step 3, index 9 gives 12, and capacity 2, step 0, index 7 gives 8.
TEST(SgTArrayTest, SetAtGrowsToIndexPlusStepNeverBelowOne) {
    struct Case {
        std::uint32_t capacity, growBy, index;
        std::uint32_t expectedCapacity;
    };
    const Case cases[] = {
        {1, 1, 0, 1},                 // fits
        {1, 1, 1, 2},                 // index + 1
        {2, 0, 2, 3},                 // a zero step still grows past the index
        {2, 0, 7, 8},  {0, 4, 0, 4},  // empty storage
        {6, 3, 9, 12},
    };
    for (const Case& c : cases) {
        SgTArray<int*> array(c.capacity, c.growBy);
        // SetAt returns what the slot held before, so a fresh slot gives null.
        EXPECT_EQ(array.SetAt(c.index, Item(1)), nullptr);
        EXPECT_EQ(array.GetCapacity(), c.expectedCapacity) << c.capacity << "/" << c.growBy << "/" << c.index;
        EXPECT_EQ(array.GetSize(), c.index + 1);
        EXPECT_EQ(array.GetEffectiveSize(), 1u);
        EXPECT_EQ(array.GetAt(c.index), Item(1));
        // One past the size is read as empty even where it is also past the capacity, as in the
        // first case where index plus one equals the capacity of 1.
        EXPECT_EQ(array.GetAt(c.index + 1), nullptr);
    }
}

TEST(SgTArrayTest, SetAtReplacesAndKeepsTheNonNullCount) {
    SgTArray<int*> array(4, 2);
    array.SetAt(0, Item(0));
    array.SetAt(2, Item(2));
    EXPECT_EQ(Elements(array), (std::vector<int*>{Item(0), nullptr, Item(2)}));

    // Replacing one non-null value with another leaves the effective size at 2; only null-to-value
    // and value-to-null changes move it.
    EXPECT_EQ(array.SetAt(2, Item(3)), Item(2));
    EXPECT_EQ(array.GetEffectiveSize(), 2u);
    EXPECT_EQ(array.SetAt(0, nullptr), Item(0));
    EXPECT_EQ(array.GetEffectiveSize(), 1u);
    EXPECT_EQ(array.GetSize(), 3u) << "clearing a slot never cuts the size";
    EXPECT_EQ(array.SetAt(1, Item(1)), nullptr);
    EXPECT_EQ(array.GetEffectiveSize(), 2u);
}

TEST(SgTArrayTest, SetElementIgnoresIndicesAtOrBeyondCapacity) {
    SgTArray<int*> array(3, 1);
    // Unlike SetAt, SetElement does not grow: index 3 equals the capacity, so neither size nor
    // capacity changes.
    array.SetElement(3, Item(0));
    EXPECT_EQ(array.GetSize(), 0u);
    EXPECT_EQ(array.GetCapacity(), 3u);
    array.SetElement(2, nullptr);  // a null store beyond the size still extends it
    EXPECT_EQ(array.GetSize(), 3u);
    // Effective size counts only non-null slots, so the extended range holds three empty slots.
    EXPECT_EQ(array.GetEffectiveSize(), 0u);
}

TEST(SgTArrayTest, RemoveAtClearsAndShrinksOnlyFromTheLastSlot) {
    // Capacity 1 with step 1 makes each Add past the first grow storage, and Add returns the slot
    // index it used.
    SgTArray<int*> array(1, 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(array.Add(Item(i)), static_cast<std::uint32_t>(i));
    }
    // Removing a middle slot empties it but keeps the size at 4.
    EXPECT_EQ(array.RemoveAt(1), Item(1));
    EXPECT_EQ(array.GetSize(), 4u);
    EXPECT_EQ(array.GetEffectiveSize(), 3u);

    EXPECT_EQ(array.RemoveAt(1), nullptr) << "an empty slot gives null";
    EXPECT_EQ(array.GetEffectiveSize(), 3u);

    EXPECT_EQ(array.RemoveAt(3), Item(3));
    EXPECT_EQ(array.RemoveAt(2), Item(2));
    // After slot 3 goes the size is 3, and after slot 2 it is 2; slot 1 is still an empty hole,
    // yet the size stops at 2 and does not fall to 1.
    EXPECT_EQ(array.GetSize(), 2u) << "the size drops by one per removal of the last slot, not past holes";
    EXPECT_EQ(array.GetEffectiveSize(), 1u);

    // Index 2 is now at the size and 99 is far past it; both give null and leave the size alone.
    EXPECT_EQ(array.RemoveAt(2), nullptr);
    EXPECT_EQ(array.RemoveAt(99), nullptr);
    EXPECT_EQ(array.GetSize(), 2u);
    EXPECT_EQ(Elements(array), (std::vector<int*>{Item(0), nullptr}));
}

TEST(SgTArrayTest, InsertAtFirstFreeFillsHolesBeforeAppending) {
    SgTArray<int*> array(3, 2);
    array.SetAt(0, Item(0));
    array.SetAt(2, Item(2));
    // Slot 1 is the only hole below the size of 3, so it is filled first.
    EXPECT_EQ(array.InsertAtFirstFree(Item(5)), 1u);
    // With no hole left the value goes to index 3, which equals the capacity of 3 and grows it by
    // the step of 2 to 5.
    EXPECT_EQ(array.InsertAtFirstFree(Item(6)), 3u);
    EXPECT_EQ(array.GetCapacity(), 5u);
    // A null value is refused with NO_INDEX and changes nothing, as the checks after it show.
    EXPECT_EQ(array.InsertAtFirstFree(nullptr), SgTArray<int*>::NO_INDEX);
    EXPECT_EQ(Elements(array), (std::vector<int*>{Item(0), Item(5), Item(2), Item(6)}));
    EXPECT_EQ(array.GetEffectiveSize(), 4u);
}

TEST(SgTArrayTest, CapacityChangesKeepEntriesAndCounts) {
    // Starting at capacity 0 with step 1, the first two Adds grow the capacity to 1 and then 2.
    SgTArray<int*> array(0, 1);
    array.Add(Item(0));
    EXPECT_EQ(array.GetCapacity(), 1u);
    array.Add(Item(1));
    EXPECT_EQ(array.GetCapacity(), 2u);
    array.Add(Item(2));
    array.Add(Item(3));

    // Shrinking below the size drops slots 2 and 3, and both size and effective size fall to the
    // new capacity.
    array.SetCapacity(2);
    EXPECT_EQ(array.GetSize(), 2u);
    EXPECT_EQ(array.GetEffectiveSize(), 2u);
    EXPECT_EQ(Elements(array), (std::vector<int*>{Item(0), Item(1)}));

    array.SetCapacity(10);
    EXPECT_EQ(Elements(array), (std::vector<int*>{Item(0), Item(1)}));
    // RemoveAll empties the slots but keeps the capacity of 10.
    array.RemoveAll();
    EXPECT_EQ(array.GetSize(), 0u);
    EXPECT_EQ(array.GetEffectiveSize(), 0u);
    EXPECT_EQ(array.GetCapacity(), 10u);
    EXPECT_EQ(array.GetAt(0), nullptr);
}

TEST(SgTArrayTest, CountedElementsAreHandedOutAndReleased) {
    auto a = std::make_shared<int>(1);
    auto b = std::make_shared<int>(2);
    {
        SgTArray<std::shared_ptr<int>> array(1, 1);
        array.SetAt(0, a);
        array.SetAt(3, b);
        // Two references to a: the local and slot 0.
        EXPECT_EQ(a.use_count(), 2);
        auto previous = array.SetAt(0, b);
        EXPECT_EQ(previous, a);
        previous.reset();
        EXPECT_EQ(a.use_count(), 1);
        // Three references to b: the local, slot 0 and slot 3.
        EXPECT_EQ(b.use_count(), 3);
        auto taken = array.RemoveAt(0);
        // RemoveAt hands the slot's reference to the caller instead of making another, so the
        // count stays at 3 until taken is reset.
        EXPECT_EQ(b.use_count(), 3) << "the removed reference moves to the caller";
        taken.reset();
        EXPECT_EQ(b.use_count(), 2);

        SgTArray<std::shared_ptr<int>> moved(std::move(array));
        EXPECT_EQ(moved.GetAt(3), b);
        // The moved-from array is left with size 0, so only the new array holds slot 3.
        EXPECT_EQ(array.GetSize(), 0u);
    }
    // Leaving the scope destroys the moved-to array, which drops its last reference to b.
    EXPECT_EQ(b.use_count(), 1);
}

// With plain integers a stored zero counts as empty for the effective size, and reading past the
// size gives zero.
TEST(SgTArrayTest, ZeroValuesCountAsEmpty) {
    SgTArray<std::uint32_t> stamps(1, 1);
    stamps.SetAt(2, 7u);
    stamps.SetAt(0, 0u);
    EXPECT_EQ(stamps.GetSize(), 3u);
    EXPECT_EQ(stamps.GetEffectiveSize(), 1u);
    EXPECT_EQ(stamps.GetAt(2), 7u);
    EXPECT_EQ(stamps.GetAt(5), 0u);
}

}  // namespace

}  // namespace sg_t_array_test
