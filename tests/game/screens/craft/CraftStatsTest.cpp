// The craft figures and their pips: the fire rate of single rounds and of bursts (with delays that
// leave no time between shots), the pips against the largest of the crafts (a largest of 0 and a
// craft without figures), and the figures read from small types and weapons files.

#include "game/screens/craft/CraftStats.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "framework/data/TGXMLImporter.h"
#include "framework/files/TGBufferStream.h"
#include "game/world/library/ObjStatsTable.h"
#include "game/world/library/WeaponStats.h"
#include "game/world/library/WeaponStatsTable.h"
#include "tests/support/ScopedState.h"

namespace craft_stats_test {

namespace {

template <class Table>
void LoadCraftXml(Table& table, std::string text) {
    TGBufferStream stream(static_cast<std::int32_t>(text.size()), text.data(), TGBufferStream::DIRECTION_READ, false);
    TGXMLImporter reader;
    ASSERT_TRUE(reader.OpenStream(stream, nullptr));
    table.Load(reader);
}

WeaponStats Weapon(std::int32_t rounds, float delayRounds, float delayBursts) {
    WeaponStats weapon;
    weapon.roundsInBurst = rounds;
    weapon.delayBetweenRounds = delayRounds;
    weapon.delayBetweenBursts = delayBursts;
    return weapon;
}

CraftStats Figures(float toughness, float speed, float fireRate, float damage) {
    CraftStats stats;
    stats.figures = {toughness, speed, fireRate, damage};
    return stats;
}

TEST(CraftStatsTest, FireRateCountsShotsInFiveSeconds) {
    struct Case {
        std::int32_t rounds;
        float delayRounds;
        float delayBursts;
        float shots;
    };
    const Case cases[] = {
        // No bursts (rounds negative, or no pause between bursts): one round per delay.
        {-1, 0.25f, 2.0f, 20.0f},
        {3, 0.5f, 0.0f, 10.0f},
        {3, 0.5f, -1.0f, 10.0f},
        // Bursts of 3 at 0.2 s with a 1.4 s pause: 3 shots every 2 s.
        {3, 0.2f, 1.4f, 7.5f},
        {0, 0.2f, 1.0f, 0.0f},
        // A delay that leaves no time between shots fires nothing, without a division by zero.
        {-1, 0.0f, 1.0f, 0.0f},
        {2, 0.0f, 0.0f, 0.0f},
        {-2, -0.5f, 1.0f, 0.0f},
        {2, -0.5f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        const float rate = CraftFireRate(Weapon(c.rounds, c.delayRounds, c.delayBursts));
        EXPECT_TRUE(std::isfinite(rate));
        EXPECT_NEAR(rate, c.shots, 1e-4f) << c.rounds << " " << c.delayRounds << " " << c.delayBursts;
    }
}

TEST(CraftStatsTest, PipsAreTenthsOfTheLargestAndZeroWhenTheLargestIsZero) {
    struct Case {
        float value;
        float largest;
        std::int32_t pips;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {100.0f, 100.0f, 10}, {99.0f, 100.0f, 9}, {35.0f, 100.0f, 3}, {9.99f, 100.0f, 0},
        {0.0f, 100.0f, 0},    {-5.0f, 100.0f, 0}, {0.0f, 0.0f, 0},    {5.0f, 0.0f, 0},
        {5.0f, -1.0f, 0},     {nan, 100.0f, 0},   {5.0f, nan, 0},     {5.0f, inf, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CraftPipCount(c.value, c.largest), c.pips) << c.value << " of " << c.largest;
    }
}

TEST(CraftStatsTest, ACraftWithoutFiguresHasNoPipsAndLeavesTheLargestAlone) {
    std::array<std::optional<CraftStats>, 4> crafts{};
    crafts[0] = Figures(200.0f, 10.0f, 7.5f, 0.0f);
    crafts[1] = Figures(50.0f, 40.0f, 15.0f, 0.0f);
    crafts[3] = Figures(100.0f, 25.0f, 3.0f, 0.0f);
    const auto pips = ComputeCraftPips(crafts);
    // Toughness against 200, speed against 40, fire rate against 15; no damage anywhere: 0.
    EXPECT_EQ(pips[0], (CraftPips{10, 2, 5, 0}));
    EXPECT_EQ(pips[1], (CraftPips{2, 10, 10, 0}));
    EXPECT_EQ(pips[2], (CraftPips{0, 0, 0, 0}));
    EXPECT_EQ(pips[3], (CraftPips{5, 6, 2, 0}));
}

TEST(CraftStatsTest, FiguresComeFromTheTypeItsFirstWeaponAndThatWeaponsProjectile) {
    halvorn::test::ScopedTraceState trace;
    ObjStatsTable types;
    LoadCraftXml(types, R"(<TypeStats>
        <Type><Name>Skiff</Name><Type>PlayerObj</Type><Model>Skiff</Model><Weapon1>Blaster</Weapon1>
          <GenericObjData><HitPoints>120</HitPoints></GenericObjData>
          <PlayerData><HorizontalSpeed>30</HorizontalSpeed><VerticalSpeed>20</VerticalSpeed></PlayerData></Type>
        <Type><Name>Bolt</Name><Type>Projectile</Type><Model>Bolt</Model>
          <ProjectileData><Damage>12</Damage></ProjectileData></Type>
        <Type><Name>Unarmed</Name><Type>PlayerObj</Type><Model>Skiff</Model>
          <GenericObjData><HitPoints>80</HitPoints></GenericObjData></Type>
        <Type><Name>Dud</Name><Type>PlayerObj</Type><Model>Skiff</Model><Weapon1>Empty</Weapon1></Type>
      </TypeStats>)");
    WeaponStatsTable weapons;
    LoadCraftXml(weapons, R"(<WeaponStats>
        <Weapon><Name>Blaster</Name><Projectile>Bolt</Projectile><RoundsInBurst>-1</RoundsInBurst>
          <DelayBetweenRounds>0.5</DelayBetweenRounds></Weapon>
        <Weapon><Name>Empty</Name><Projectile>Nothing</Projectile><DelayBetweenRounds>0.25</DelayBetweenRounds>
          <DelayBetweenBursts>0</DelayBetweenBursts></Weapon>
      </WeaponStats>)");
    ASSERT_NE(types.Find("Skiff"), nullptr) << "the sample types did not load";

    const std::optional<CraftStats> skiff = ReadCraftStats(types, weapons, "Skiff");
    ASSERT_TRUE(skiff.has_value());
    EXPECT_EQ(skiff->figures, (std::array<float, 4>{120.0f, 25.0f, 10.0f, 12.0f}));
    // No weapon: no fire and no damage.
    const std::optional<CraftStats> unarmed = ReadCraftStats(types, weapons, "Unarmed");
    ASSERT_TRUE(unarmed.has_value());
    EXPECT_EQ(unarmed->figures, (std::array<float, 4>{80.0f, 1.0f, 0.0f, 0.0f}));
    // A weapon whose projectile is unknown fires but does no damage.
    const std::optional<CraftStats> dud = ReadCraftStats(types, weapons, "Dud");
    ASSERT_TRUE(dud.has_value());
    EXPECT_EQ(dud->figures[CraftStats::FIRE_RATE], 20.0f);
    EXPECT_EQ(dud->figures[CraftStats::DAMAGE], 0.0f);
    EXPECT_FALSE(ReadCraftStats(types, weapons, "Nobody").has_value());
    EXPECT_FALSE(ReadCraftStats(types, weapons, nullptr).has_value());
}

}  // namespace

}  // namespace craft_stats_test
