/*
 * Tests the doubly linked TGTList through its public calls. Each test builds a list with AddTail,
 * AddHead or InsertAt, then checks the order with Walk, which reads values forward from the head
 * and checks the links and the count as it goes. Requests on an empty list or past its ends are
 * expected to give 0, -1, null or false. The removal tests also check that a walk goes on after
 * the value it just returned is removed.
 */
#include "framework/containers/TGTList.h"

#include <gtest/gtest.h>

#include <vector>

namespace tgt_list_test {

namespace {

std::vector<int> Walk(const TGTList<int>& list) {
    std::vector<int> out;
    // GetNext returns the value at pos and moves pos on, so the loop stops once pos becomes null
    // after the tail.
    for (auto pos = list.GetHeadPosition(); pos != nullptr;) {
        out.push_back(list.GetNext(pos));
    }
    // The backward links must agree with the forward ones.
    for (auto node = list.GetHeadPosition(); node != nullptr && node->next != nullptr; node = node->next) {
        EXPECT_EQ(node->next->previous, node);
    }
    // A count that drifts from the linked nodes fails here even when the order of values is right.
    EXPECT_EQ(static_cast<int>(out.size()), list.GetCount());
    return out;
}

TEST(TGTListTest, EmptyListGivesZeroes) {
    TGTList<int> list;
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetHeadValue(), 0);
    EXPECT_EQ(list.GetTailValue(), 0);
    EXPECT_EQ(list.GetAt(0), 0);
    EXPECT_EQ(list.IndexOf(0), -1);
    EXPECT_EQ(list.FindPosition(3), nullptr);
    // On an empty list the head position is null; GetNext on it gives 0 and leaves it null.
    TGTList<int>::Position pos = list.GetHeadPosition();
    EXPECT_EQ(list.GetNext(pos), 0);
    EXPECT_EQ(pos, nullptr);
    EXPECT_FALSE(list.Remove(3));
    EXPECT_FALSE(list.RemoveAt(0));
    EXPECT_EQ(list.SetAtPosition(nullptr, 4), 0);
}

TEST(TGTListTest, AddAndInsertPlaceValues) {
    TGTList<int> list;
    EXPECT_TRUE(list.AddTail(2));
    EXPECT_TRUE(list.AddHead(1));
    EXPECT_TRUE(list.AddTail(4));
    EXPECT_EQ(Walk(list), (std::vector<int>{1, 2, 4}));
    EXPECT_EQ(list.GetHeadValue(), 1);
    EXPECT_EQ(list.GetTailValue(), 4);

    const struct {
        int index;
        int value;
        std::vector<int> expected;
    } inserts[] = {
        {2, 3, {1, 2, 3, 4}},
        {0, 0, {0, 1, 2, 3, 4}},
        {-5, -1, {-1, 0, 1, 2, 3, 4}},
        {6, 5, {-1, 0, 1, 2, 3, 4, 5}},  // at the count: the tail
        {99, 6, {-1, 0, 1, 2, 3, 4, 5, 6}},
    };
    // Each case builds on the list the one before left, so the order of cases matters: -5 goes to
    // the head, while 6 and 99 are at or past the count and go to the tail.
    for (const auto& c : inserts) {
        EXPECT_TRUE(list.InsertAt(c.index, c.value));
        EXPECT_EQ(Walk(list), c.expected) << "insert at " << c.index;
    }
    EXPECT_EQ(list.GetTailValue(), 6);
}

TEST(TGTListTest, FindByIndexAndValue) {
    TGTList<int> list;
    for (const int v : {10, 20, 30, 20}) {
        list.AddTail(v);
    }
    EXPECT_EQ(list.GetAt(0), 10);
    EXPECT_EQ(list.GetAt(3), 20);
    EXPECT_EQ(list.GetAt(4), 0);
    EXPECT_EQ(list.GetAt(-1), 0);
    EXPECT_EQ(list.IndexOf(20), 1) << "the first node holding the value";
    EXPECT_EQ(list.IndexOf(99), -1);

    auto pos = list.FindPosition(30);
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(list.SetAtPosition(pos, 33), 30);
    EXPECT_EQ(Walk(list), (std::vector<int>{10, 20, 33, 20}));
}

TEST(TGTListTest, RemovalRelinksHeadTailAndMiddle) {
    TGTList<int> list;
    for (const int v : {1, 2, 3, 4, 5}) {
        list.AddTail(v);
    }
    EXPECT_TRUE(list.Remove(3));                               // middle
    EXPECT_TRUE(list.RemoveAt(0));                             // head
    EXPECT_TRUE(list.RemoveAtPosition(list.FindPosition(5)));  // tail
    // Only 2 and 4 remain, so index 2 is past the end.
    EXPECT_FALSE(list.RemoveAt(2));
    EXPECT_EQ(Walk(list), (std::vector<int>{2, 4}));
    EXPECT_EQ(list.GetHeadValue(), 2);
    EXPECT_EQ(list.GetTailValue(), 4);

    // A walk survives removing the node it just passed.
    list.AddTail(6);
    std::vector<int> seen;
    // Removing v is expected to leave pos usable, since GetNext has already moved it on to the
    // next node.
    for (auto pos = list.GetHeadPosition(); pos != nullptr;) {
        const int v = list.GetNext(pos);
        seen.push_back(v);
        EXPECT_TRUE(list.Remove(v));
    }
    EXPECT_EQ(seen, (std::vector<int>{2, 4, 6}));
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    // The tail value is expected to be 7 as well, so AddHead on an empty list must set the tail
    // too.
    EXPECT_TRUE(list.AddHead(7));
    EXPECT_EQ(list.GetTailValue(), 7);
}

}  // namespace

}  // namespace tgt_list_test
