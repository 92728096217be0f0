/*
 * Checks a doubly linked list of pointers whose nodes come from blocks of a fixed node count,
 * handed out and reused through a free list. Positions returned by the add and insert calls feed
 * InsertBefore, InsertAfter, FindPos and RemovePos. The helpers walk the list from both ends, so
 * each order check also proves that previous and next links agree and that the size matches. The
 * block test pins down when storage is taken and released: removals and RemoveAll keep blocks for
 * reuse, while only Clear frees them.
 */
#include "engine/core/containers/SgTLinkList.h"

#include <gtest/gtest.h>

#include <vector>

namespace sg_t_link_list_test {

namespace {

// Ten ints whose addresses serve as distinct non-null element values; Item is valid only for 0
// through 9.
int g_items[10];
int* Item(int i) { return &g_items[i]; }

// GetNext returns the element at pos and moves pos on, so the loop ends when pos becomes null
// after the tail.
std::vector<int*> Forward(const SgTLinkList<int*>& list) {
    std::vector<int*> out;
    for (auto pos = list.GetHeadPos(); pos != nullptr;) {
        out.push_back(list.GetNext(pos));
    }
    return out;
}

std::vector<int*> Backward(const SgTLinkList<int*>& list) {
    std::vector<int*> out;
    for (auto pos = list.GetTailPos(); pos != nullptr;) {
        // Walking from the tail and inserting at the front rebuilds head-to-tail order, so the
        // result can be compared with Forward.
        out.insert(out.begin(), list.GetPrev(pos));
    }
    return out;
}

void ExpectOrder(const SgTLinkList<int*>& list, const std::vector<int*>& expected) {
    EXPECT_EQ(Forward(list), expected);
    EXPECT_EQ(Backward(list), expected) << "previous links disagree with next links";
    EXPECT_EQ(list.GetSize(), expected.size());
}

TEST(SgTLinkListTest, InsertsKeepBothDirectionsInStep) {
    // The constructor argument is the number of nodes per block, as GetBlockSize shows further
    // down.
    SgTLinkList<int*> list(3);
    list.AddTail(Item(1));
    const auto two = list.AddTail(Item(2));
    list.AddHead(Item(0));
    list.InsertBefore(two, Item(3));
    list.InsertAfter(list.GetTailPos(), Item(4));
    list.InsertAfter(nullptr, Item(5));   // at the head
    list.InsertBefore(nullptr, Item(6));  // at the tail
    // Trace: 1, 2, then 0 at the head, 3 before 2, 4 after the tail, 5 at the head via null and 6
    // at the tail via null.
    ExpectOrder(list, {Item(5), Item(0), Item(1), Item(3), Item(2), Item(4), Item(6)});
    EXPECT_EQ(list.GetHead(), Item(5));
    EXPECT_EQ(list.GetTail(), Item(6));
}

TEST(SgTLinkListTest, RemovalsFromHeadMiddleAndTail) {
    SgTLinkList<int*> list(2);
    for (int i = 0; i < 5; ++i) {
        list.AddTail(Item(i));
    }
    // Remove reports whether it found and unlinked a node, so repeating it for the same value
    // gives false.
    EXPECT_TRUE(list.Remove(Item(2)));
    EXPECT_FALSE(list.Remove(Item(2)));
    EXPECT_EQ(list.RemoveHead(), Item(0));
    EXPECT_EQ(list.RemoveTail(), Item(4));
    ExpectOrder(list, {Item(1), Item(3)});
    EXPECT_EQ(list.RemovePos(list.FindPos(Item(3))), Item(3));
    EXPECT_EQ(list.RemovePos(list.GetHeadPos()), Item(1));
    ExpectOrder(list, {});
    // On an empty list the remove and get calls give null rather than failing.
    EXPECT_EQ(list.RemoveHead(), nullptr);
    EXPECT_EQ(list.RemoveTail(), nullptr);
    EXPECT_EQ(list.GetHead(), nullptr);
}

TEST(SgTLinkListTest, FindPosStartsWhereAsked) {
    SgTLinkList<int*> list;
    list.AddTail(Item(1));
    list.AddTail(Item(2));
    list.AddTail(Item(1));
    const auto first = list.FindPos(Item(1));
    ASSERT_EQ(first, list.GetHeadPos());
    auto after = first;
    // After GetNext, after points at the middle node, so the search starts past the head match and
    // returns the tail.
    list.GetNext(after);
    EXPECT_EQ(list.FindPos(Item(1), after), list.GetTailPos());
    EXPECT_EQ(list.FindPos(Item(9)), nullptr);
}

TEST(SgTLinkListTest, NodeBlocksAreReusedAndFreedOnlyByClear) {
    SgTLinkList<int*> list(2);
    EXPECT_EQ(list.GetBlockCount(), 0u);
    list.AddTail(Item(0));
    list.AddTail(Item(1));
    // A block holds two nodes, so the third AddTail needs a second block.
    EXPECT_EQ(list.GetBlockCount(), 1u);
    list.AddTail(Item(2));
    EXPECT_EQ(list.GetBlockCount(), 2u);

    list.Remove(Item(1));
    // The node freed by Remove goes back for reuse, so no third block is taken.
    list.AddHead(Item(3));  // takes the freed node
    EXPECT_EQ(list.GetBlockCount(), 2u);

    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    // RemoveAll unlinks every node but keeps the blocks.
    EXPECT_EQ(list.GetBlockCount(), 2u);
    for (int i = 0; i < 4; ++i) {
        list.AddTail(Item(i));
    }
    EXPECT_EQ(list.GetBlockCount(), 2u) << "four nodes fit the two kept blocks";
    ExpectOrder(list, {Item(0), Item(1), Item(2), Item(3)});

    // Clear is the call that releases the blocks; the list then takes a fresh block on its next
    // add.
    list.Clear();
    EXPECT_EQ(list.GetBlockCount(), 0u);
    ExpectOrder(list, {});
    list.AddTail(Item(7));
    EXPECT_EQ(list.GetBlockCount(), 1u);
    ExpectOrder(list, {Item(7)});

    SgTLinkList<int*> single(0);
    // A block size of zero is raised to one, so each node needs its own block.
    EXPECT_EQ(single.GetBlockSize(), 1u);
    single.AddTail(Item(0));
    single.AddTail(Item(1));
    EXPECT_EQ(single.GetBlockCount(), 2u);
}

}  // namespace

}  // namespace sg_t_link_list_test
