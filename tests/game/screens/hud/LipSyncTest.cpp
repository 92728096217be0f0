// The talking head's mouth: cells of a 128 x 128 mouth texture of 32 x 32 cells, the repeat rule,
// phonemes without mapping, the chin, phonemes by their durations, the idle mouth's random
// changes, and grids or mappings too small to use.

#include "game/screens/hud/LipSync.h"

#include <gtest/gtest.h>

#include <numbers>
#include <vector>

namespace lip_sync_test {

namespace {

Phoneme MakePhoneme(std::int32_t number, float duration) {
    Phoneme p;
    p.number = number;
    p.duration = duration;
    return p;
}

// Sixteen shapes, shape k with a chin of k degrees; phoneme k maps to shape k.
LipSync SixteenShapes(std::uint32_t seed = 1) {
    LipSync mouth(seed);
    mouth.SetGrid(32.0f, 32.0f, 128, 128);
    std::vector<float> chins;
    std::vector<std::int32_t> shapes;
    for (int k = 0; k < 16; ++k) {
        chins.push_back(static_cast<float>(k));
        shapes.push_back(k);
    }
    mouth.SetMouthShapes(chins);
    mouth.SetMappings(shapes);
    return mouth;
}

TEST(LipSyncTest, ShapesShiftTheMouthByCells) {
    LipSync mouth = SixteenShapes();
    EXPECT_EQ(mouth.GetColumns(), 4);
    EXPECT_EQ(mouth.GetRows(), 4);
    struct Case {
        std::int32_t phoneme;
        float u, v;
    };
    // Shape 5: column 1, row 1 of four a side.
    for (const Case c : {Case{5, 0.25f, 0.25f}, Case{3, 0.75f, 0.0f}, Case{14, 0.5f, 0.75f}}) {
        ASSERT_TRUE(mouth.ShowPhoneme(c.phoneme));
        EXPECT_FLOAT_EQ(mouth.GetOffsetU(), c.u) << c.phoneme;
        EXPECT_FLOAT_EQ(mouth.GetOffsetV(), c.v) << c.phoneme;
        EXPECT_FLOAT_EQ(mouth.GetChinAngle(), static_cast<float>(c.phoneme) * std::numbers::pi_v<float> / 180.0f);
    }
}

TEST(LipSyncTest, SameShapeTwiceShowsShapeZeroAndUnknownPhonemesLeaveTheMouth) {
    LipSync mouth = SixteenShapes();
    ASSERT_TRUE(mouth.ShowPhoneme(5));
    const std::uint16_t revision = mouth.GetRevision();
    ASSERT_TRUE(mouth.ShowPhoneme(5));
    EXPECT_EQ(mouth.GetLastShape(), 0);
    EXPECT_FLOAT_EQ(mouth.GetOffsetU(), 0.0f);
    EXPECT_FLOAT_EQ(mouth.GetOffsetV(), 0.0f);
    EXPECT_EQ(mouth.GetRevision(), revision + 1);
    ASSERT_TRUE(mouth.ShowPhoneme(6));
    for (const std::int32_t phoneme : {16, 99, -1}) {
        EXPECT_FALSE(mouth.ShowPhoneme(phoneme)) << phoneme;
        EXPECT_EQ(mouth.GetLastShape(), 6);
        EXPECT_FLOAT_EQ(mouth.GetOffsetU(), 0.5f);
    }
    EXPECT_EQ(mouth.GetRevision(), revision + 2);
}

TEST(LipSyncTest, PhonemesFollowTheirDurations) {
    LipSync mouth = SixteenShapes();
    const std::vector<Phoneme> line = {MakePhoneme(1, 0.5f), MakePhoneme(2, 0.25f), MakePhoneme(3, 1.0f)};
    mouth.Start(10.0f, &line);
    mouth.Step(10.0f);
    EXPECT_EQ(mouth.GetLastShape(), 1);
    mouth.Step(10.49f);
    EXPECT_EQ(mouth.GetLastShape(), 1);
    mouth.Step(10.5f);
    EXPECT_EQ(mouth.GetLastShape(), 2);
    // A long frame passes the second phoneme too.
    mouth.Step(12.0f);
    EXPECT_EQ(mouth.GetLastShape(), 3);
    mouth.Step(20.0f);
    EXPECT_EQ(mouth.GetLastShape(), 3);
}

TEST(LipSyncTest, IdleMouthChangesToAnotherShapeWithinAQuarterSecond) {
    LipSync mouth = SixteenShapes(7);
    mouth.Start(0.0f, nullptr);
    std::int32_t last = -1;
    float changedAt = 0.0f;
    int changes = 0;
    for (int frame = 0; frame <= 1000; ++frame) {
        const float time = static_cast<float>(frame) * 0.01f;
        const std::uint16_t before = mouth.GetRevision();
        mouth.Step(time);
        if (mouth.GetRevision() != before) {
            EXPECT_NE(mouth.GetLastShape(), last) << time;
            EXPECT_LE(time - changedAt, 0.25f + 0.011f) << time;
            last = mouth.GetLastShape();
            changedAt = time;
            ++changes;
        }
    }
    // Ten seconds at 0.125 s on average.
    EXPECT_GT(changes, 40);
}

TEST(LipSyncTest, SmallMappingsAndEmptyGridsAreSafe) {
    // One mapping: the idle mouth keeps to it without searching for another.
    LipSync one;
    one.SetGrid(32.0f, 32.0f, 128, 128);
    one.SetMouthShapes({0.0f, 10.0f});
    one.SetMappings({1});
    one.Start(0.0f, nullptr);
    for (int i = 0; i < 100; ++i) {
        one.Step(static_cast<float>(i) * 0.1f);
    }
    EXPECT_GT(one.GetRevision(), 0);
    // A cell wider than the texture, or of no size: no grid, nothing moves.
    for (const float cell : {256.0f, 0.0f}) {
        LipSync none;
        none.SetGrid(cell, 32.0f, 128, 128);
        none.SetMouthShapes({0.0f, 1.0f});
        none.SetMappings({0, 1});
        EXPECT_FALSE(none.ShowPhoneme(1)) << cell;
        EXPECT_EQ(none.GetRevision(), 0);
    }
    // No mappings at all.
    LipSync empty;
    empty.SetGrid(32.0f, 32.0f, 128, 128);
    empty.SetMouthShapes({0.0f});
    empty.Start(0.0f, nullptr);
    empty.Step(1.0f);
    EXPECT_EQ(empty.GetRevision(), 0);
    // More than 32 shapes: the rest are not kept.
    LipSync many;
    many.SetMouthShapes(std::vector<float>(40, 1.0f));
    EXPECT_EQ(many.GetShapeCount(), LipSync::kMaxMouthShapes);
}

}  // namespace

}  // namespace lip_sync_test
