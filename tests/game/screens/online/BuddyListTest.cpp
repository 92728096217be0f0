// The buddy list: trimming, order, duplicates, the full list, the own callsign, what is sent to
// the server, the settings keys written over a longer stored list, and the icon of each state.

#include "game/screens/online/BuddyList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/config/TGConfig.h"

namespace buddy_list_test {

namespace {

// Casts each UTF-16 unit to char, keeping only its low byte; enough for the ASCII names compared
// here.
std::string Narrow(const TGString& text) {
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i) {
        out += static_cast<char>(text.GetAt(i));
    }
    return out;
}

// Records every server message as "add X" or "remove X", in call order, and gives "Maverick" as
// the own callsign, so a test can check what was sent, what was not, and which names count as the
// player's own.
class RecordingLink : public BuddyServerLink {
public:
    void SendAddBuddy(const TGString& name) override { sent.push_back("add " + Narrow(name)); }
    void SendRemoveBuddy(const TGString& name) override { sent.push_back("remove " + Narrow(name)); }
    TGString GetOwnCallsign() override { return TGString("Maverick"); }
    std::vector<std::string> sent;
};

std::vector<std::string> Names(BuddyList& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.GetCount(); ++i) {
        out.push_back(Narrow(list.GetName(i)));
    }
    return out;
}

// Members are built in declaration order, so the config and the link exist before the list that is
// given them.
class BuddyListFixture : public ::testing::Test {
protected:
    TGConfig config;
    RecordingLink link;
    BuddyList list{config, &link};
};

TEST_F(BuddyListFixture, NamesAreTrimmedKeptInOrderAndSentOnce) {
    EXPECT_TRUE(list.Add(TGString("  Zed\t")));
    EXPECT_TRUE(list.Add(TGString("bolt")));
    EXPECT_TRUE(list.Add(TGString(u"\u00a0Ace ")));
    // The order ignores case: byte order would put "bolt" after "Zed". Tab, blanks and the
    // no-break space are trimmed.
    EXPECT_EQ(Names(list), (std::vector<std::string>{"Ace", "bolt", "Zed"}));
    // The same name again, in another case or with blanks: nothing changes, nothing is sent.
    EXPECT_TRUE(list.Add(TGString("Bolt ")));
    EXPECT_EQ(list.GetCount(), 3);
    EXPECT_EQ(link.sent, (std::vector<std::string>{"add Zed", "add bolt", "add Ace"}));
}

TEST_F(BuddyListFixture, RefusesBlankNamesTheOwnCallsignAndASeventeenthName) {
    EXPECT_FALSE(list.Add(TGString("   ")));
    // Refused because it matches the own callsign "Maverick" without regard to case.
    EXPECT_FALSE(list.Add(TGString("maverick")));
    for (int i = 0; i < BuddyList::kMaxBuddies; ++i) {
        ASSERT_TRUE(list.Add(TGString(("p" + std::to_string(10 + i)).c_str())));
    }
    // Cleared so that the check below covers only the refused seventeenth add.
    link.sent.clear();
    EXPECT_FALSE(list.Add(TGString("late")));
    EXPECT_EQ(list.GetCount(), 16);
    EXPECT_TRUE(link.sent.empty());
}

TEST_F(BuddyListFixture, RemovingSendsOnlyForAListedName) {
    list.Add(TGString("Bolt"));
    link.sent.clear();
    EXPECT_FALSE(list.Remove(TGString("Nobody")));
    EXPECT_TRUE(link.sent.empty());
    EXPECT_TRUE(list.Remove(TGString("bolt")));
    // The name is matched without regard to case, but the stored spelling "Bolt" is what is sent.
    EXPECT_EQ(link.sent, (std::vector<std::string>{"remove Bolt"}));
    EXPECT_EQ(list.GetCount(), 0);
}

// Five stored keys, Buddy0 to Buddy4, are loaded; removing old0 and old4 leaves old1 to old3. Save
// writes them as Buddy0 to Buddy2, deletes Buddy3 and Buddy4, and then empties the list and its
// owner.
TEST_F(BuddyListFixture, SavingThreeOverFiveLeavesNoStaleKeys) {
    for (int i = 0; i < 5; ++i) {
        config.SetString("Pilot", ("Buddy" + std::to_string(i)).c_str(), TGString(("old" + std::to_string(i)).c_str()));
    }
    list.Load(TGString("Pilot"));
    EXPECT_EQ(list.GetCount(), 5);
    EXPECT_TRUE(link.sent.empty());  // loading tells the server nothing
    list.Remove(TGString("old0"));
    list.Remove(TGString("old4"));
    list.Save();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(list.GetOwner().IsEmpty());
    EXPECT_EQ(Narrow(*config.GetString("Pilot", "Buddy0")), "old1");
    EXPECT_EQ(Narrow(*config.GetString("Pilot", "Buddy2")), "old3");
    EXPECT_FALSE(config.HasKey("Pilot", "Buddy3"));
    EXPECT_FALSE(config.HasKey("Pilot", "Buddy4"));
}

// The callsign becomes a section name as it stands; after a Serialize and Parse round trip it must
// still be one section with that exact name.
TEST_F(BuddyListFixture, ACallsignWithBracketsKeepsItsOwnSection) {
    list.Load(TGString("a]b=[c"));
    list.Add(TGString("Bolt"));
    list.Save();
    const auto bytes = config.Serialize();
    TGConfig reread;
    reread.Parse(bytes);
    ASSERT_NE(reread.GetString("a]b=[c", "Buddy0"), nullptr);
    EXPECT_EQ(Narrow(*reread.GetString("a]b=[c", "Buddy0")), "Bolt");
    EXPECT_EQ(reread.GetSectionCount(), 1u);
}

TEST_F(BuddyListFixture, StateAndCraftReachOnlyAListedName) {
    list.Add(TGString("Bolt"));
    // State and craft find the entry without regard to case; the unlisted "Other" is ignored and
    // not added.
    list.SetState(TGString("BOLT"), 3);
    list.SetCraft(TGString("bolt"), 4);
    list.SetState(TGString("Other"), 3);
    const BuddyList::Entry* entry = list.GetEntry(0);
    EXPECT_EQ(entry->state, 3);
    EXPECT_EQ(entry->craft, 4);
    EXPECT_EQ(list.Find(TGString("Other")), nullptr);
}

// State 0 and any unknown value, negative or too large, show offline; 1 and 2 show busy; 3 shows
// online.
TEST(BuddyListIcons, EachStateShowsItsIconAndAnUnknownOneShowsOffline) {
    const struct {
        int state;
        BuddyList::Icon icon;
    } cases[] = {
        {0, BuddyList::ICON_OFFLINE}, {1, BuddyList::ICON_BUSY},      {2, BuddyList::ICON_BUSY},
        {3, BuddyList::ICON_ONLINE},  {200, BuddyList::ICON_OFFLINE}, {-1, BuddyList::ICON_OFFLINE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BuddyList::IconForState(c.state), c.icon) << c.state;
    }
}

}  // namespace

}  // namespace buddy_list_test
