// The weapon table: defaults of what a weapon leaves out, names that replace or are missing, and
// the weapon objects made from it.

#include "game/world/library/WeaponStatsTable.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/data/TGXMLImporter.h"
#include "framework/files/TGBufferStream.h"
#include "game/world/objects/PlayerWeapon.h"
#include "game/world/objects/Weapon.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"

namespace weapon_stats_table_test {

namespace {

// The text is taken by value, so the buffer that the stream reads from stays alive until Load
// returns. A failing ASSERT_TRUE ends only this helper, and the table is then left unloaded.
void LoadText(WeaponStatsTable& table, std::string text) {
    TGBufferStream stream(static_cast<std::int32_t>(text.size()), text.data(), TGBufferStream::DIRECTION_READ, false);
    TGXMLImporter reader;
    ASSERT_TRUE(reader.OpenStream(stream, nullptr));
    table.Load(reader);
}

TEST(WeaponStatsTableTest, AWeaponWithOnlyANameTakesTheDefaults) {
    WeaponStatsTable table;
    // Only a name is given, so every value checked below is the table's default.
    LoadText(table, "<WeaponStats><Weapon><Name>Pea</Name></Weapon></WeaponStats>");
    const WeaponStats* pea = table.Find("Pea");
    ASSERT_NE(pea, nullptr);
    EXPECT_EQ(pea->projectile, "");
    EXPECT_EQ(pea->muzzleFlash, "");
    EXPECT_EQ(pea->roundsInBurst, 1);
    EXPECT_EQ(pea->delayBetweenRounds, 1.0f);
    EXPECT_EQ(pea->delayBetweenBursts, 1.0f);
    EXPECT_EQ(pea->launchSpeed, 1000.0f);
}

// Three entries: Gun with Slow, an entry with no name, and Gun again with every value set. A count
// of 1 shows that the nameless entry is dropped and the second Gun takes the place of the first.
TEST(WeaponStatsTableTest, ReadsEveryValueAndKeepsTheLaterOfTwoNamesButNoneWithoutAName) {
    WeaponStatsTable table;
    LoadText(table,
             "<WeaponStats>"
             "<Weapon><Name>Gun</Name><Projectile>Slow</Projectile></Weapon>"
             "<Weapon><Projectile>Orphan</Projectile></Weapon>"
             "<Weapon><Name>Gun</Name><Projectile>Bolt</Projectile><MuzzleFlash>Flash</MuzzleFlash>"
             "<RoundsInBurst>3</RoundsInBurst><DelayBetweenRounds>0.2</DelayBetweenRounds>"
             "<DelayBetweenBursts>2</DelayBetweenBursts><LaunchSpeed>450</LaunchSpeed></Weapon>"
             "</WeaponStats>");
    EXPECT_EQ(table.GetCount(), 1u);
    const WeaponStats* gun = table.Find("Gun");
    ASSERT_NE(gun, nullptr);
    // "Bolt" rather than "Slow" shows that the later Gun entry wins.
    EXPECT_EQ(gun->projectile, "Bolt");
    EXPECT_EQ(gun->muzzleFlash, "Flash");
    EXPECT_EQ(gun->roundsInBurst, 3);
    EXPECT_EQ(gun->delayBetweenRounds, 0.2f);
    EXPECT_EQ(gun->delayBetweenBursts, 2.0f);
    EXPECT_EQ(gun->launchSpeed, 450.0f);
    // Weapon names compare exactly.
    EXPECT_EQ(table.Find("gun"), nullptr);
    // DeleteAll empties the table; the count returns to 0.
    table.DeleteAll();
    EXPECT_EQ(table.GetCount(), 0u);
}

// CreateWeapon builds a plain Weapon and CreatePlayerWeapon builds a PlayerWeapon; an unknown name
// or a null name gives nullptr from either.
TEST(WeaponStatsTableTest, WeaponsAreBoundToTheirRecordAndStartReset) {
    WeaponStatsTable table;
    LoadText(table, "<WeaponStats><Weapon><Name>Gun</Name></Weapon></WeaponStats>");
    std::unique_ptr<Weapon> weapon = table.CreateWeapon("Gun");
    std::unique_ptr<Weapon> playerWeapon = table.CreatePlayerWeapon("Gun");
    ASSERT_NE(weapon, nullptr);
    ASSERT_NE(playerWeapon, nullptr);
    EXPECT_EQ(dynamic_cast<PlayerWeapon*>(weapon.get()), nullptr);
    EXPECT_NE(dynamic_cast<PlayerWeapon*>(playerWeapon.get()), nullptr);
    // The address equals the table's record, so the weapon refers to the stored stats rather than
    // a copy, and the table must outlive the weapon.
    EXPECT_EQ(&weapon->GetStats(), table.Find("Gun"));
    // A new weapon starts with a last shot time of -1.0, zero rounds fired and rapid fire off.
    EXPECT_EQ(weapon->GetLastShotTime(), -1.0f);
    EXPECT_EQ(weapon->GetRoundsFired(), 0);
    EXPECT_FALSE(weapon->IsRapidFire());
    weapon->SetRapidFire(true);
    // Reset returns false here and clears the rapid fire that was just set.
    EXPECT_FALSE(weapon->Reset());
    EXPECT_FALSE(weapon->IsRapidFire());
    EXPECT_EQ(table.CreateWeapon("Nothing"), nullptr);
    EXPECT_EQ(table.CreatePlayerWeapon(nullptr), nullptr);
}

// Loading by path: a missing file makes Load return false. Once the file exists, Load finds it
// even though it was written as data/weapons.xml and asked for as Data/weapons.xml. A root other
// than WeaponStats still returns true but adds nothing.
TEST(WeaponStatsTableTest, AFileThatDoesNotOpenIsReportedOneWithoutItsRootIsNot) {
    halvorn::test::TempDir folder;
    halvorn::test::ScopedInstallFolder here(folder.Path());
    WeaponStatsTable table;
    EXPECT_FALSE(table.Load("Data/weapons.xml"));
    folder.Write("data/weapons.xml", "<Other/>");
    EXPECT_TRUE(table.Load("Data/weapons.xml"));
    EXPECT_EQ(table.GetCount(), 0u);
}

}  // namespace

}  // namespace weapon_stats_table_test
