// The game's class ids against the is-a rule, the type names of the object-type file, the checked
// casts, the two small records, and the shared module's start-up.

#include "game/world/GameClasses.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>

#include "engine/core/object/SgObjectNET.h"
#include "framework/core/TGBufferEvent.h"
#include "framework/core/TGIntEvent.h"
#include "framework/core/TGObjectFactory.h"
#include "framework/files/TGBufferStream.h"
#include "game/world/GameConnectionData.h"
#include "game/world/SharedModule.h"
#include "game/world/mission/SpecialTargetDestroyedEvent.h"
#include "game/world/objects/BaseObj.h"
#include "game/world/objects/Grapple.h"
#include "game/world/objects/MovingObj.h"
#include "game/world/objects/PlayerObj.h"
#include "net/game/GameConnectionEvent.h"

namespace game_classes_test {

namespace {

// Root ids that appear in the is-a sets: kObject for every class, kEvent for events and kHandler
// for world objects.
constexpr std::int32_t kObject = 2;
constexpr std::int32_t kEvent = 257;
constexpr std::int32_t kHandler = 258;

// Every id the game's is-a answers could be asked about.
std::set<std::int32_t> AllIds() {
    // 263 and 268 appear in no row, so every class must answer false for them.
    std::set<std::int32_t> ids{kObject, kEvent, kHandler, 263, 268};
    // The whole game range, including ids no row lists, so each class is also checked to answer
    // false outside its own chain.
    for (std::int32_t id = 0x8001; id <= 0x801D; ++id) {
        ids.insert(id);
    }
    return ids;
}

class GameClassesTest : public ::testing::Test {
protected:
    // Registers the game's classes once for the suite, filling the factory that
    // CreateObjectByTypeId and Find use.
    static void SetUpTestSuite() {
        RegisterGameEventClasses();
        RegisterWorldClasses();
    }
};

// Each row lists a class's whole chain: PlayerObj 0x8016 is a ComponentObj 0x8013, which is a
// MovingObj 0x8014, which is a BaseObj 0x8012, then the handler and object roots.
TEST_F(GameClassesTest, EveryFactoryClassAnswersExactlyItsOwnIdItsBasesAndTheRootIds) {
    struct Row {
        std::int32_t id;
        const char* className;
        std::set<std::int32_t> isA;
    } rows[] = {
        {0x8001, "GameConnectionEvent", {0x8001, kEvent, kObject}},
        {0x8002, "GameConnectionStringEvent", {0x8002, 0x8001, kEvent, kObject}},
        {0x8003, "GameConnectionTGStringEvent", {0x8003, 0x8001, kEvent, kObject}},
        {0x8004, "GameConnectionBufferEvent", {0x8004, 0x8001, kEvent, kObject}},
        {0x8005, "GameConnectionIntEvent", {0x8005, 0x8001, kEvent, kObject}},
        {0x8006, "GameConnectionFloatEvent", {0x8006, 0x8001, kEvent, kObject}},
        {0x8007, "GameConnectionData", {0x8007, kObject}},
        {0x8012, "BaseObj", {0x8012, kHandler, kObject}},
        {0x8013, "ComponentObj", {0x8013, 0x8014, 0x8012, kHandler, kObject}},
        {0x8014, "MovingObj", {0x8014, 0x8012, kHandler, kObject}},
        {0x8015, "StaticObj", {0x8015, 0x8012, kHandler, kObject}},
        {0x8016, "PlayerObj", {0x8016, 0x8013, 0x8014, 0x8012, kHandler, kObject}},
        {0x8017, "KeyframeObj", {0x8017, 0x8013, 0x8014, 0x8012, kHandler, kObject}},
        {0x8018, "Projectile", {0x8018, 0x8014, 0x8012, kHandler, kObject}},
        {0x8019, "Grapple", {0x8019, 0x8012, kHandler, kObject}},
        {0x801A, "GrabbableObj", {0x801A, 0x8014, 0x8012, kHandler, kObject}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.className);
        // The unique_ptr owns the made object, so each row's object is freed before the next.
        const std::unique_ptr<TGObject> object(CreateObjectByTypeId(row.id, 0));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetTypeId(), row.id);
        EXPECT_STREQ(object->GetClassName(), row.className);
        for (const std::int32_t id : AllIds()) {
            // Checks both directions: true for every id in the row's set and false for every other
            // id in AllIds.
            EXPECT_EQ(object->IsA(id), row.isA.contains(id)) << std::hex << "id 0x" << id;
        }
    }
    // Made directly, never by the factory.
    EXPECT_EQ(TGObjectFactory::Find(SpecialTargetDestroyedEvent::TYPE_ID), nullptr);
    SpecialTargetDestroyedEvent event;
    for (const std::int32_t id : AllIds()) {
        // The event is-a its own id 0x801D and the event and object roots, not GameConnectionEvent
        // 0x8001.
        EXPECT_EQ(event.IsA(id), id == 0x801D || id == kEvent || id == kObject) << std::hex << "id 0x" << id;
    }
}

// Only the classes a type file may name are found, ignoring case; BaseObj, a partial name, the
// empty string and a trailing space all give 0, and so does nullptr.
TEST_F(GameClassesTest, TypeNamesSelectTheirClassesWithoutRegardToCase) {
    struct Case {
        const char* text;
        std::int32_t classId;
    } cases[] = {
        {"MovingObj", 0x8014},    {"ComponentObj", 0x8013}, {"StaticObj", 0x8015},   {"PlayerObj", 0x8016},
        {"playerobj", 0x8016},    {"PROJECTILE", 0x8018},   {"KeyframeObj", 0x8017}, {"Grapple", 0x8019},
        {"GrabbableObj", 0x801A}, {"BaseObj", 0},           {"Player", 0},           {"", 0},
        {"MovingObj ", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GameClassIdForTypeName(c.text), c.classId) << '"' << c.text << '"';
    }
    EXPECT_EQ(GameClassIdForTypeName(nullptr), 0);
}

// The casts follow IsA: a player passes as BaseObj and MovingObj, a Grapple is a BaseObj but not a
// MovingObj, an event is neither, and nullptr gives nullptr.
TEST_F(GameClassesTest, CheckedCastsPassOnlyObjectsOfTheClass) {
    PlayerObj player;
    Grapple grapple;
    TGIntEvent event;
    EXPECT_EQ(AsBaseObj(&player), &player);
    EXPECT_EQ(AsMovingObj(&player), &player);
    EXPECT_EQ(AsGrapple(&player), nullptr);
    EXPECT_EQ(AsBaseObj(&grapple), &grapple);
    EXPECT_EQ(AsMovingObj(&grapple), nullptr);
    EXPECT_EQ(AsGrapple(&grapple), &grapple);
    EXPECT_EQ(AsBaseObj(&event), nullptr);
    EXPECT_EQ(AsBaseObj(nullptr), nullptr);
    EXPECT_EQ(AsMovingObj(nullptr), nullptr);
    EXPECT_EQ(AsGrapple(nullptr), nullptr);
}

TEST_F(GameClassesTest, GameConnectionDataWritesItsObjectFieldsAndReadsNothing) {
    // Both fields start at 0 whatever the constructor gets.
    GameConnectionData data(0x1234);
    EXPECT_EQ(data.first, 0);
    EXPECT_EQ(data.second, 0);
    std::uint8_t bytes[16] = {};
    TGBufferStream out(sizeof bytes, bytes, TGBufferStream::DIRECTION_WRITE, false);
    ASSERT_TRUE(data.SaveToStream(out));
    // Eight bytes: the type id 0x8007 and then 0x1234, each as a little-endian 32-bit value.
    EXPECT_EQ(out.Tell(), 8);
    const std::uint8_t expected[8] = {0x07, 0x80, 0x00, 0x00, 0x34, 0x12, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0);
    // A stream of length 0 still loads successfully, as loading reads nothing.
    TGBufferStream in(0, bytes, TGBufferStream::DIRECTION_READ, false);
    EXPECT_TRUE(data.LoadFromStream(in));
}

TEST_F(GameClassesTest, SpecialTargetDestroyedEventStartsAtItsDefaultsAndCopiesItsFields) {
    // Defaults are a zero position, radius 1 and remaining 0.
    SpecialTargetDestroyedEvent source;
    EXPECT_EQ(source.position, SgVector3(0, 0, 0));
    EXPECT_EQ(source.radius, 1.0f);
    EXPECT_EQ(source.remaining, 0);
    source.SetEventId(0x800019);
    source.position = {1, 2, 3};
    source.radius = 6.5f;
    source.remaining = 4;

    SpecialTargetDestroyedEvent copy;
    // From an object of the same class the event id and all three fields are copied.
    ASSERT_TRUE(copy.CopyFrom(source));
    EXPECT_EQ(copy.GetEventId(), 0x800019);
    EXPECT_EQ(copy.position, SgVector3(1, 2, 3));
    EXPECT_EQ(copy.radius, 6.5f);
    EXPECT_EQ(copy.remaining, 4);

    // From an event of another kind only the common fields come over, and the copy says so.
    TGIntEvent other;
    other.SetEventId(7);
    SpecialTargetDestroyedEvent fromOther;
    // CopyFrom reports false for another class and leaves the class's own fields at their
    // defaults, here radius 1.
    EXPECT_FALSE(fromOther.CopyFrom(other));
    EXPECT_EQ(fromOther.radius, 1.0f);
}

TEST_F(GameClassesTest, SharedModuleStartNamesClonesAfterTheirSourcesAndKeepsTheNetworkKinds) {
    // Keeps the network library's create function to check Start does not replace it.
    const TGCreateFunction networkKind = TGObjectFactory::Find(GameConnectionEvent::TYPE_ID);
    ASSERT_NE(networkKind, nullptr);
    // Unregistering PlayerObj and setting clone naming to unnamed lets the test see that Start
    // registers the classes and sets the naming again.
    TGObjectFactory::Unregister(PlayerObj::TYPE_ID);
    const std::uint32_t naming = SgObjectNET::GetCloneNaming();
    SgObjectNET::SetCloneNaming(SgObjectNET::kCloneUnnamed);

    SharedModule module;
    module.Start();
    EXPECT_TRUE(module.IsStarted());
    EXPECT_EQ(SgObjectNET::GetCloneNaming(), SgObjectNET::kCloneSameName);
    EXPECT_NE(TGObjectFactory::Find(PlayerObj::TYPE_ID), nullptr);
    EXPECT_NE(TGObjectFactory::Find(GameConnectionData::TYPE_ID), nullptr);
    // The network library's create functions stay the ones registered.
    EXPECT_EQ(TGObjectFactory::Find(GameConnectionEvent::TYPE_ID), networkKind);
    module.Stop();
    // Restores the naming found before the test, for tests that follow.
    SgObjectNET::SetCloneNaming(naming);
}

}  // namespace

}  // namespace game_classes_test
