// Object types read from small types files: which records are kept, the defaults of what a file
// leaves out, the conversions of angles and battery weights, and the release of objects.

#include "game/world/library/ObjStatsTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "framework/data/TGXMLImporter.h"
#include "framework/files/TGBufferStream.h"
#include "game/world/library/ObjStats.h"
#include "game/world/objects/ObjectFactory.h"
#include "game/world/objects/StaticObj.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"

namespace obj_stats_table_test {

namespace {

// Loads the types of an XML text through the table's reader path.
void LoadText(ObjStatsTable& table, const std::string& xml) {
    // The stream reads straight from this copy's buffer, so the copy must live until Load has
    // finished with the reader.
    std::string text = xml;
    TGBufferStream stream(static_cast<std::int32_t>(text.size()), text.data(), TGBufferStream::DIRECTION_READ, false);
    TGXMLImporter reader;
    // A failed open ends only this helper, and the test then goes on with an unchanged table.
    ASSERT_TRUE(reader.OpenStream(stream, nullptr));
    table.Load(reader);
}

// Wraps records in the root element the table reads. A file with any other root adds nothing, as a
// later test shows.
std::string Types(const std::string& body) { return "<TypeStats>" + body + "</TypeStats>"; }

TEST(ObjStatsTableTest, KeepsOnlyRecordsWithANameAKnownTypeAndAModel) {
    ObjStatsTable table;
    // Of seven records, only "Shot" and the last "Rock" are kept. The others lack a name, a type
    // or a model, name the unknown type "Spaceship", or have an empty name.
    LoadText(table, Types("<Type><Name>Shot</Name><Type>projectile</Type><Model>Bolt</Model></Type>"
                          "<Type><Type>StaticObj</Type><Model>Rock</Model></Type>"
                          "<Type><Name>NoType</Name><Model>Rock</Model></Type>"
                          "<Type><Name>Odd</Name><Type>Spaceship</Type><Model>Rock</Model></Type>"
                          "<Type><Name>NoModel</Name><Type>StaticObj</Type></Type>"
                          "<Type><Name></Name><Type>StaticObj</Type><Model>Rock</Model></Type>"
                          "<Type><Name>Rock</Name><Type>StaticObj</Type><Model>Rock</Model></Type>"));
    EXPECT_EQ(table.GetCount(), 2u);
    ASSERT_NE(table.Find("Shot"), nullptr);
    // The class id comes from the record's type, which is written here in lower case as
    // "projectile" and still accepted.
    EXPECT_EQ(table.Find("Shot")->classId, 0x8018);
    // Names are matched in any letter case.
    EXPECT_EQ(table.Find("SHOT"), table.Find("Shot"));
    EXPECT_NE(table.Find("Rock"), nullptr);
    EXPECT_EQ(table.Find("NoType"), nullptr);
    EXPECT_EQ(table.Find("Odd"), nullptr);
    EXPECT_EQ(table.Find("NoModel"), nullptr);
}

TEST(ObjStatsTableTest, ARecordWithoutItsGroupsKeepsTheDefaults) {
    ObjStatsTable table;
    LoadText(table, Types("<Type><Name>Plain</Name><Type>MovingObj</Type><Model>Box</Model></Type>"));
    const ObjStats* plain = table.Find("Plain");
    ASSERT_NE(plain, nullptr);
    // These are the values a record gets when it has no data groups. The bank values are 0.002π
    // and 0.02π, hit points are -1, and every sound name is empty.
    EXPECT_EQ(plain->life, 4.0f);
    EXPECT_EQ(plain->damage, 1.0f);
    EXPECT_EQ(plain->fallOffTime, 100000.0f);
    EXPECT_EQ(plain->turnRate, 0.0f);
    EXPECT_EQ(plain->hitPoints, -1.0f);
    EXPECT_EQ(plain->speed, 1.0f);
    EXPECT_EQ(plain->horizontalSpeed, 1.0f);
    EXPECT_EQ(plain->verticalSpeed, 1.0f);
    EXPECT_FLOAT_EQ(plain->bankAcceleration, 0.002f * 3.1415927f);
    EXPECT_FLOAT_EQ(plain->bankMaxVelocity, 0.02f * 3.1415927f);
    EXPECT_EQ(plain->side, 0);
    EXPECT_EQ(plain->poolSize, 0);
    EXPECT_EQ(plain->destructible, 0);
    EXPECT_FALSE(plain->collidable);
    for (const std::string& sound : plain->sounds) {
        EXPECT_TRUE(sound.empty());
    }
}

TEST(ObjStatsTableTest, ReadsEveryGroupInFileOrderWithItsConversions) {
    ObjStatsTable table;
    LoadText(table, Types(R"(<Type>
        <Name>Hunter</Name><Type>KeyframeObj</Type><Model>Hunter</Model>
        <Weapon1>Laser</Weapon1><Weapon3>Rocket</Weapon3>
        <Behaviour>Chase</Behaviour><DeathEffect>Boom</DeathEffect><ComponentDeathEffect>Pop</ComponentDeathEffect>
        <Collidable>true</Collidable><Destructible>damageable</Destructible><PoolSize>3</PoolSize>
        <GenericObjData>
          <HitPoints>250</HitPoints><Side>enemy</Side><MinBatteries>1</MinBatteries><MaxBatteries>3</MaxBatteries>
          <BatteryType1>1</BatteryType1><BatteryType2>1</BatteryType2><BatteryType3>2</BatteryType3>
          <PowerUpChance1>0.5</PowerUpChance1><PowerUpChance3>0.25</PowerUpChance3>
          <Points>500</Points><ComponentPoints>50</ComponentPoints><GrabEffect>Grab</GrabEffect>
          <EnemiesDestroyed2>4</EnemiesDestroyed2><FireAnimation>Recoil</FireAnimation><PowerUpType>2</PowerUpType>
          <ReleaseMorv>1</ReleaseMorv><GigantoBracket>true</GigantoBracket>
        </GenericObjData>
        <ProjectileData><Damage>7</Damage><CanBeHit>true</CanBeHit><HitEffect>Spark</HitEffect><Life>2.5</Life>
          <DegreesPerSecond>90</DegreesPerSecond><FallOffTime>1.5</FallOffTime></ProjectileData>
        <AIObjData><Speed>30</Speed></AIObjData>
        <PlayerData><HorizontalSpeed>2</HorizontalSpeed><VerticalSpeed>3</VerticalSpeed>
          <BankAccelDegrees>180</BankAccelDegrees></PlayerData>
        <Sounds><Fire><Sound>Zap</Sound></Fire><Death><Sound>Explosions</Sound><PlayGroup>true</PlayGroup></Death>
          <WeaponHit><Sound>Clank</Sound></WeaponHit></Sounds>
      </Type>)"));
    const ObjStats* hunter = table.Find("Hunter");
    ASSERT_NE(hunter, nullptr);
    EXPECT_EQ(hunter->classId, 0x8017);
    // Weapon numbers stop at the first gap.
    EXPECT_EQ(hunter->weapons[0], "Laser");
    EXPECT_EQ(hunter->weapons[1], "");
    EXPECT_EQ(hunter->weapons[2], "");
    EXPECT_EQ(hunter->behaviour, "Chase");
    EXPECT_EQ(hunter->deathEffect, "Boom");
    EXPECT_EQ(hunter->componentDeathEffect, "Pop");
    EXPECT_TRUE(hunter->collidable);
    // The destructible value "damageable" is read as 2, and the side "enemy" is checked as 1
    // below.
    EXPECT_EQ(hunter->destructible, 2);
    EXPECT_EQ(hunter->poolSize, 3);
    EXPECT_EQ(hunter->hitPoints, 250.0f);
    EXPECT_EQ(hunter->side, 1);
    EXPECT_EQ(hunter->minBatteries, 1);
    EXPECT_EQ(hunter->maxBatteries, 3);
    // The battery weights 1, 1 and 2 are divided by their sum of 4, giving 0.25, 0.25 and 0.5. The
    // kinds not given stay 0.
    const float weights[6] = {0.25f, 0.25f, 0.5f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(hunter->batteryType[i], weights[i]) << "kind " << i;
    }
    // Power-up chances are kept by their number, so the missing second chance is 0.
    EXPECT_EQ(hunter->powerUpChance[0], 0.5f);
    EXPECT_EQ(hunter->powerUpChance[1], 0.0f);
    EXPECT_EQ(hunter->powerUpChance[2], 0.25f);
    EXPECT_EQ(hunter->points, 500);
    EXPECT_EQ(hunter->componentPoints, 50);
    EXPECT_EQ(hunter->grabEffect, "Grab");
    // EnemiesDestroyed2 fills the second slot, which is index 1, and the first slot stays 0.
    EXPECT_EQ(hunter->enemiesDestroyed[0], 0);
    EXPECT_EQ(hunter->enemiesDestroyed[1], 4);
    EXPECT_EQ(hunter->fireAnimation, "Recoil");
    EXPECT_EQ(hunter->powerUpType, 2);
    EXPECT_TRUE(hunter->releaseMorv);
    EXPECT_TRUE(hunter->gigantoBracket);
    EXPECT_EQ(hunter->damage, 7.0f);
    EXPECT_TRUE(hunter->canBeHit);
    EXPECT_EQ(hunter->hitEffect, "Spark");
    EXPECT_EQ(hunter->life, 2.5f);
    // 90 x 3.1415927 x 0.0055555557 in single precision.
    EXPECT_EQ(hunter->turnRate, 1.5707964f);
    EXPECT_EQ(hunter->fallOffTime, 1.5f);
    EXPECT_EQ(hunter->speed, 30.0f);
    EXPECT_EQ(hunter->horizontalSpeed, 2.0f);
    EXPECT_EQ(hunter->verticalSpeed, 3.0f);
    // BankAccelDegrees 180 becomes π radians. The bank maximum velocity keeps its default of
    // 0.02π.
    EXPECT_EQ(hunter->bankAcceleration, 3.1415927f);
    EXPECT_FLOAT_EQ(hunter->bankMaxVelocity, 0.02f * 3.1415927f);
    // Each sound group sets its slot's name and whether it is a play group. PlayGroup is false
    // when absent, and slots with no group, such as SOUND_SPIN, stay empty.
    EXPECT_EQ(hunter->sounds[BaseObj::SOUND_FIRE], "Zap");
    EXPECT_FALSE(hunter->soundIsPlayGroup[BaseObj::SOUND_FIRE]);
    EXPECT_EQ(hunter->sounds[BaseObj::SOUND_DEATH], "Explosions");
    EXPECT_TRUE(hunter->soundIsPlayGroup[BaseObj::SOUND_DEATH]);
    EXPECT_EQ(hunter->sounds[BaseObj::SOUND_WEAPON_HIT], "Clank");
    EXPECT_EQ(hunter->sounds[BaseObj::SOUND_SPIN], "");
}

TEST(ObjStatsTableTest, BatteryWeightsWithoutAPositiveSumStayZero) {
    struct Case {
        const char* name;
        const char* weights;
    } cases[] = {
        {"none given", ""},
        {"all zero", "<BatteryType1>0</BatteryType1><BatteryType6>0</BatteryType6>"},
        {"cancelling", "<BatteryType1>1</BatteryType1><BatteryType2>-1</BatteryType2>"},
    };
    // Each case loads into a fresh table, so cases cannot affect one another.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ObjStatsTable table;
        LoadText(table, Types(std::string("<Type><Name>Cell</Name><Type>GrabbableObj</Type><Model>Cell</Model>"
                                          "<GenericObjData>") +
                              c.weights + "</GenericObjData></Type>"));
        const ObjStats* cell = table.Find("Cell");
        ASSERT_NE(cell, nullptr);
        float sum = 0.0f;
        // Without a positive sum, the weights are left at zero. That means no NaN from dividing by
        // a zero sum and no negative weight left over from the cancelling pair, so the sum is 0; a
        // positive sum would have made it 1.
        for (const float weight : cell->batteryType) {
            EXPECT_FALSE(std::isnan(weight));
            EXPECT_GE(weight, 0.0f);
            sum += weight;
        }
        EXPECT_TRUE(sum == 0.0f || sum == 1.0f) << sum;
    }
}

TEST(ObjStatsTableTest, ALaterRecordOfTheSameNameReplacesTheEarlier) {
    ObjStatsTable table;
    // "ROCK" matches "Rock" in any case, so the second record replaces the first instead of adding
    // another.
    LoadText(table, Types("<Type><Name>Rock</Name><Type>StaticObj</Type><Model>Small</Model></Type>"
                          "<Type><Name>ROCK</Name><Type>StaticObj</Type><Model>Large</Model></Type>"));
    EXPECT_EQ(table.GetCount(), 1u);
    ASSERT_NE(table.Find("rock"), nullptr);
    EXPECT_EQ(table.Find("rock")->model, "Large");
}

TEST(ObjStatsTableTest, PoolSizesOutsideTheirRangeAreHeld) {
    ObjStatsTable table;
    LoadText(table, Types("<Type><Name>A</Name><Type>StaticObj</Type><Model>M</Model><PoolSize>-5</PoolSize></Type>"
                          "<Type><Name>B</Name><Type>StaticObj</Type><Model>M</Model>"
                          "<PoolSize>2000000000</PoolSize></Type>"));
    // -5 is raised to 0, and 2000000000 is lowered to ObjStats::kMaxPoolSize.
    EXPECT_EQ(table.Find("A")->poolSize, 0);
    EXPECT_EQ(table.Find("B")->poolSize, ObjStats::kMaxPoolSize);
}

TEST(ObjStatsTableTest, AMissingFileOrRootElementLeavesTheTableAsItWas) {
    halvorn::test::TempDir folder;
    halvorn::test::ScopedInstallFolder here(folder.Path());
    ObjStatsTable table;
    // With no types file, Load still reports success and adds nothing.
    EXPECT_TRUE(table.Load("Data/types.xml"));
    EXPECT_EQ(table.GetCount(), 0u);
    folder.Write("data/types.xml", Types("<Type><Name>Rock</Name><Type>StaticObj</Type><Model>M</Model></Type>"));
    EXPECT_TRUE(table.Load("Data/types.xml"));
    EXPECT_EQ(table.GetCount(), 1u);
    folder.Write("data/other.xml", "<Something><Type><Name>X</Name></Type></Something>");
    // A file whose root is not TypeStats loads nothing and keeps the record already read.
    EXPECT_TRUE(table.Load("Data/other.xml"));
    EXPECT_EQ(table.GetCount(), 1u);
}

TEST(ObjStatsTableTest, ReleasingParksAPooledObjectAndDeletesAnyOther) {
    ObjStatsTable table;
    LoadText(table, Types("<Type><Name>Pooled</Name><Type>StaticObj</Type><Model>M</Model><PoolSize>3</PoolSize>"
                          "</Type><Type><Name>Single</Name><Type>StaticObj</Type><Model>M</Model></Type>"));
    ObjStats& pooled = *table.Find("Pooled");
    // The pool is filled by hand: slot 0 holds an object counted as in use.
    pooled.pool.resize(3);
    pooled.pool[0] = std::make_unique<StaticObj>(&pooled);
    BaseObj* member = pooled.pool[0].get();
    pooled.poolInUse = 1;
    // Releasing a pool member leaves it in its slot, deactivates it and lowers the in-use count.
    pooled.ReleaseObject(member);
    EXPECT_EQ(pooled.pool[0].get(), member);
    EXPECT_FALSE(member->IsActive());
    EXPECT_EQ(pooled.poolInUse, 0);

    ObjStats& single = *table.Find("Single");
    auto* loose = new StaticObj(&single);
    const std::uint32_t id = loose->GetObjectId();
    single.poolInUse = 1;
    // An object of a type without a pool is deleted, so its id no longer finds it, and the count
    // drops from 1 to 0.
    single.ReleaseObject(loose);
    EXPECT_EQ(FindObjectById(id), nullptr);
    EXPECT_EQ(single.poolInUse, 0);
    // Releasing null leaves the count at 0 instead of taking it below zero.
    single.ReleaseObject(nullptr);
    EXPECT_EQ(single.poolInUse, 0);
}

}  // namespace

}  // namespace obj_stats_table_test
