// The high-score tables: the insertion rule with its tie, full tables, clearing, tables out of
// range, and the entries kept in the settings under their keys.

#include "game/screens/results/HighScores.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "framework/config/TGConfig.h"

namespace high_scores_test {

namespace {

std::string Name(const HighScores::Entry& entry) {
    std::string out;
    for (int i = 0; i < entry.name.GetLength(); ++i) {
        out += static_cast<char>(entry.name.GetBuffer()[i]);
    }
    return out;
}

// Fills a table with scores 1000, 900, ... 100 named "p0" .. "p9".
void Fill(HighScores& scores, int table) {
    for (int i = 0; i < HighScores::kEntryCount; ++i) {
        scores.Insert(table, TGString(("p" + std::to_string(i)).c_str()), 1000 - 100 * i, false);
    }
}

TEST(HighScores, AnEmptyTableFillsEntryZero) {
    HighScores scores;
    scores.Insert(2, TGString("ace"), 50, true);
    const HighScores::Table& table = *scores.GetTable(2);
    EXPECT_EQ(Name(table[0]), "ace");
    EXPECT_EQ(table[0].score, 50);
    EXPECT_EQ(table[0].valid, 1);
    EXPECT_EQ(table[0].flag, 1);
    EXPECT_EQ(table[1].valid, 0);
}

TEST(HighScores, TheFlagByteIsKeptAsGivenAndMovesWithItsEntry) {
    HighScores scores;
    const std::uint8_t flags[] = {0, 1, 2, 7, 128, 255};
    for (std::size_t i = 0; i < std::size(flags); ++i) {
        scores.Insert(3, TGString(("p" + std::to_string(i)).c_str()), 100 + static_cast<int>(i), flags[i]);
    }
    // The best score heads the table: the entries stand in reverse order of insertion.
    const HighScores::Table& table = *scores.GetTable(3);
    for (std::size_t i = 0; i < std::size(flags); ++i) {
        const HighScores::Entry& entry = table[std::size(flags) - 1 - i];
        EXPECT_EQ(Name(entry), "p" + std::to_string(i));
        EXPECT_EQ(entry.flag, flags[i]) << Name(entry);
    }
}

TEST(HighScores, AnEqualScoreGoesBeforeTheListedOneAndTheLastDropsOut) {
    HighScores scores;
    Fill(scores, 0);
    scores.Insert(0, TGString("new"), 700, false);  // entry 3 holds 700
    const HighScores::Table& table = *scores.GetTable(0);
    EXPECT_EQ(Name(table[3]), "new");
    EXPECT_EQ(Name(table[4]), "p3");
    EXPECT_EQ(table[4].score, 700);
    EXPECT_EQ(Name(table[9]), "p8");
}

TEST(HighScores, ALowScoreAndATableOutOfRangeChangeNothing) {
    HighScores scores;
    Fill(scores, 5);
    scores.Insert(5, TGString("low"), 99, false);
    EXPECT_EQ(Name((*scores.GetTable(5))[9]), "p9");
    scores.Insert(6, TGString("x"), 5000, false);
    scores.Insert(-1, TGString("x"), 5000, false);
    scores.ClearTable(6);
    scores.ClearTable(255);
    EXPECT_EQ(scores.GetTable(6), nullptr);
    EXPECT_EQ((*scores.GetTable(5))[0].score, 1000);
}

TEST(HighScores, ClearingKeepsNamesButInvalidatesEntries) {
    HighScores scores;
    Fill(scores, 1);
    scores.ClearTable(1);
    for (const HighScores::Entry& entry : *scores.GetTable(1)) {
        EXPECT_EQ(entry.valid, 0);
        EXPECT_EQ(entry.score, 0);
        EXPECT_FALSE(Name(entry).empty());
    }
    scores.Insert(1, TGString("first"), 1, false);
    EXPECT_EQ(Name((*scores.GetTable(1))[0]), "first");
}

TEST(HighScores, LastResultTakesTheValuesInOrder) {
    HighScores scores;
    const std::int32_t values[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    scores.SetLastResult(values, 1);
    EXPECT_EQ(scores.GetLastResult().yourScore, 1);
    EXPECT_EQ(scores.GetLastResult().teamScore, 3);
    EXPECT_EQ(scores.GetLastResult().alienTotal, 9);
    EXPECT_EQ(scores.GetLastResult().rider2Score, 11);
    EXPECT_EQ(scores.GetLastResult().medal, 1);
    scores.ResetLastResult();
    EXPECT_EQ(scores.GetLastResult().rider2Score, 0);
}

// The statistics' flag byte is the result's "mission won"; nothing in them says "made the list"
// or "riders present", which stay as they were reset.
TEST(HighScores, TheStatisticsFlagByteIsTheMissionWonFlag) {
    const std::int32_t values[11] = {};
    for (const auto& [medal, won] : {std::pair<std::uint8_t, std::uint8_t>{0, 0}, {1, 1}, {2, 1}}) {
        HighScores scores;
        scores.SetLastResult(values, medal);
        EXPECT_EQ(scores.GetLastResult().missionWon, won) << int{medal};
        EXPECT_EQ(scores.GetLastResult().madeHighScoreList, 0);
        EXPECT_EQ(scores.GetLastResult().ridersPresent, 0);
    }
}

TEST(HighScoresSettings, EntriesAreKeptUnderTheirKeysAndClearedOnesStayCleared) {
    TGConfig config;
    {
        HighScores scores;
        scores.Insert(0, TGString("ace"), 300, false);
        scores.Insert(4, TGString("bee"), 20, false);
        scores.Save(config);
    }
    EXPECT_EQ(config.GetInt("HighScores", "HSValid0_0"), 1);
    EXPECT_EQ(config.GetInt("HighScores", "HSScore0_0"), 300);
    EXPECT_EQ(config.GetInt("HighScores", "HSValid4_0"), 1);
    EXPECT_TRUE(config.HasKey("HighScores", "HSValid5_9"));
    EXPECT_EQ(config.GetInt("HighScores", "HSValid5_9"), 0);
    EXPECT_FALSE(config.HasKey("HighScores", "HSName0_1"));

    HighScores loaded;
    loaded.Load(config);
    EXPECT_EQ(Name((*loaded.GetTable(4))[0]), "bee");
    EXPECT_EQ((*loaded.GetTable(0))[0].score, 300);
    EXPECT_EQ((*loaded.GetTable(0))[1].valid, 0);

    // A table cleared and saved keeps its old name keys: they do not come back.
    loaded.ClearTable(0);
    loaded.Save(config);
    HighScores again;
    again.Load(config);
    EXPECT_EQ((*again.GetTable(0))[0].valid, 0);

    // A valid key without its name leaves the entry invalid.
    TGConfig partial;
    partial.SetInt("HighScores", "HSValid0_3", 1);
    HighScores fromPartial;
    fromPartial.Load(partial);
    EXPECT_EQ((*fromPartial.GetTable(0))[3].valid, 0);
}

}  // namespace

}  // namespace high_scores_test
