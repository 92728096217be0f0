// Play groups: picks follow the chances over many draws from a seeded source, groups that cannot
// pick play nothing, entries are unique without regard to case, and a pick plays its sound.

#include "audio/sound/TGPlayGroup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "audio/sound/TGSound.h"
#include "platform/sound/fake/FakeSoundLibrary.h"
#include "tests/audio/SoundLibraryTestSupport.h"
#include "tests/framework/core/CoreTestSupport.h"
#include "tests/support/SoundSamples.h"

namespace tg_play_group_test {

namespace {

// Groups are kept by name across tests, so each test removes them all when it ends.
class TGPlayGroupTest : public ::testing::Test {
protected:
    void TearDown() override { TGPlayGroup::DeleteAll(); }
};

// 24 random bits: uniform in [0, 1) and never 1.
float Draw(std::mt19937& random) { return static_cast<float>(random() >> 8) * (1.0f / 16777216.0f); }

TEST_F(TGPlayGroupTest, PicksFollowTheChancesOverTenThousandSeededDraws) {
    TGPlayGroup* group = TGPlayGroup::GetOrCreate("Explosions");
    group->AddEntry("Small", 1.0f);
    group->AddEntry("Medium", 1.0f);
    group->AddEntry("Large", 2.0f);
    // A fixed seed makes the ten thousand draws, and so the counts, the same on every run.
    std::mt19937 random(20261213);
    int counts[3] = {0, 0, 0};
    constexpr int kDraws = 10000;
    for (int i = 0; i < kDraws; ++i) {
        const int pick = group->Pick(Draw(random));
        ASSERT_GE(pick, 0);
        ASSERT_LT(pick, 3);
        ++counts[pick];
    }
    // Five standard deviations of the binomial counts (about 43 and 50) either way.
    EXPECT_NEAR(counts[0], 2500, 220);
    EXPECT_NEAR(counts[1], 2500, 220);
    EXPECT_NEAR(counts[2], 5000, 250);
    // The ends of the range stay inside the group.
    EXPECT_EQ(group->Pick(0.0f), 0);
    // 0.99999994 is the largest float below 1. It falls in the last entry's share, from 0.5 up to
    // 1.
    EXPECT_EQ(group->Pick(0.99999994f), 2);
}

TEST_F(TGPlayGroupTest, GroupsThatCannotPickPlayNothing) {
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, float>> entries;
        int pickAtZero;
    } cases[] = {
        {"empty", {}, -1},
        {"all chances zero", {{"A", 0.0f}, {"B", 0.0f}}, -1},
        {"negative chances are ignored", {{"A", -1.0f}, {"B", 1.0f}}, 0},
        {"a zero entry before a live one is never picked", {{"A", 0.0f}, {"B", 2.0f}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TGPlayGroup* group = TGPlayGroup::GetOrCreate(c.name);
        for (const auto& [name, chance] : c.entries) {
            group->AddEntry(name, chance);
        }
        EXPECT_EQ(group->Pick(0.0f), c.pickAtZero);
        if (c.pickAtZero >= 0) {
            // Index 0 names "B" in the last two cases. So an entry whose chance is zero or less is
            // not kept among the entries, and the total stays at or above zero.
            EXPECT_EQ(group->GetEntries()[static_cast<std::size_t>(c.pickAtZero)].soundName, "B");
        }
        EXPECT_GE(group->GetTotalChance(), 0.0f);
    }
    // A group with nothing to pick and an unknown group name both give handle 0.
    EXPECT_EQ(TGPlayGroup::Play("all chances zero", nullptr), 0u);
    EXPECT_EQ(TGPlayGroup::Play("no such group", nullptr), 0u);
}

TEST_F(TGPlayGroupTest, NamesIgnoreCaseAndAPickPlaysItsSound) {
    halvorn::test::TraceCapture trace;
    platform::sound::FakeSoundLibrary fake;
    platform::sound::ScopedSoundLibrary installed{fake};
    halvorn::test::SoundLibraryScope library;
    const auto file = std::filesystem::current_path() / "boom.wav";
    halvorn::test::WriteFile(file, halvorn::test::PcmWavFile(22050, 1, halvorn::test::SineSamples(22050, 1, 2205)));
    new TGSound(file.string().c_str(), "Boom", 0);

    TGPlayGroup* group = TGPlayGroup::GetOrCreate("Hits");
    EXPECT_EQ(TGPlayGroup::GetOrCreate("HITS"), group);
    group->AddEntry("Boom", 3.0f);
    // The name differs only in case, so it counts as the same entry. The first chance, 3, is kept
    // and the 5 is ignored.
    group->AddEntry("BOOM", 5.0f);
    EXPECT_EQ(group->GetEntries().size(), 1u);
    EXPECT_EQ(group->GetTotalChance(), 3.0f);

    // A fixed draw makes Play's pick deterministic. The lookup below uses yet another case of the
    // group's name.
    TGPlayGroup::SetRandomSource([] { return 0.5f; });
    const std::uint32_t handle = TGPlayGroup::Play("hits", nullptr);
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(TGSoundManager::Instance().GetSoundByHandle(handle)->GetName(), "Boom");
    TGPlayGroup::DeleteAll();
    EXPECT_EQ(TGPlayGroup::GetCount(), 0u);
}

}  // namespace

}  // namespace tg_play_group_test
