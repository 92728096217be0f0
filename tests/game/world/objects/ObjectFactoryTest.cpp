// The object factory and the pools: objects built from their types with model, life, weapons and
// destructibility; pools handed out in ring order, taken back from the world, passing over held
// pick-ups and empty slots, never searching for ever; released objects parked or deleted.

#include "game/world/objects/ObjectFactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/shape/SgTriShape.h"
#include "framework/data/TGXMLImporter.h"
#include "framework/files/TGBufferStream.h"
#include "game/world/library/Model.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStats.h"
#include "game/world/library/ObjStatsTable.h"
#include "game/world/library/WeaponStatsTable.h"
#include "game/world/mission/ContactRecorder.h"
#include "game/world/objects/ComponentObj.h"
#include "game/world/objects/GrabbableObj.h"
#include "game/world/objects/Grapple.h"
#include "game/world/objects/KeyframeObj.h"
#include "game/world/objects/PlayerObj.h"
#include "game/world/objects/PlayerWeapon.h"
#include "game/world/objects/Projectile.h"
#include "game/world/objects/StaticObj.h"
#include "tests/support/EngineTest.h"
#include "tests/support/TestWorld.h"

namespace object_factory_test {

namespace {

// Nine types. Cell is pooled with 3 slots and Ghost with 2 slots on a model that does not exist.
// Gun's second weapon, "Nothing", is not in the weapon table. Drifter has no hit points.
constexpr const char* kTypes = R"(<TypeStats>
  <Type><Name>Cell</Name><Type>GrabbableObj</Type><Model>Box</Model><PoolSize>3</PoolSize>
    <GenericObjData><HitPoints>5</HitPoints></GenericObjData></Type>
  <Type><Name>Rock</Name><Type>StaticObj</Type><Model>Box</Model><Destructible>Indestructible</Destructible>
    <GenericObjData><HitPoints>20</HitPoints></GenericObjData></Type>
  <Type><Name>Drifter</Name><Type>MovingObj</Type><Model>Box</Model></Type>
  <Type><Name>Gun</Name><Type>ComponentObj</Type><Model>Box</Model>
    <Weapon1>Laser</Weapon1><Weapon2>Nothing</Weapon2><Weapon3>Laser</Weapon3></Type>
  <Type><Name>PlayerLight</Name><Type>PlayerObj</Type><Model>Box</Model>
    <Weapon1>Laser</Weapon1><Weapon2>Laser</Weapon2></Type>
  <Type><Name>Door</Name><Type>KeyframeObj</Type><Model>Box</Model></Type>
  <Type><Name>Bolt</Name><Type>Projectile</Type><Model>Box</Model></Type>
  <Type><Name>Grapple</Name><Type>Grapple</Type><Model>Box</Model></Type>
  <Type><Name>Ghost</Name><Type>StaticObj</Type><Model>NotThere</Model><PoolSize>2</PoolSize></Type>
</TypeStats>)";

// A single weapon, Laser, which fires the Bolt type.
constexpr const char* kWeapons =
    "<WeaponStats><Weapon><Name>Laser</Name><Projectile>Bolt</Projectile></Weapon></WeaponStats>";

template <class Table>
void LoadText(Table& table, const char* xml) {
    // Copied into a string so the stream reads from a buffer the helper owns for the whole load.
    std::string text = xml;
    TGBufferStream stream(static_cast<std::int32_t>(text.size()), text.data(), TGBufferStream::DIRECTION_READ, false);
    TGXMLImporter reader;
    // An ASSERT in a void helper returns from LoadText only, leaving the table unloaded.
    ASSERT_TRUE(reader.OpenStream(stream, nullptr));
    table.Load(reader);
}

// A one-triangle proxy volume "Proxy_Box" under a root.
SgNode* BoxScene() {
    // One triangle with indices 0, 1, 2; the shape takes ownership of both arrays.
    auto vertices = std::make_unique<SgVector3[]>(3);
    vertices[0] = {-1, -1, 0};
    vertices[1] = {1, -1, 0};
    vertices[2] = {0, 1, 0};
    auto list = std::make_unique<std::uint16_t[]>(3);
    list[0] = 0;
    list[1] = 1;
    list[2] = 2;
    auto* proxy = new SgTriShape(3, std::move(vertices), nullptr, nullptr, nullptr, 1, std::move(list));
    proxy->SetName("Proxy_Box");
    auto* root = new SgNode;
    // The root has no name; the model finds its proxy by the name "Proxy_Box".
    root->AttachChild(proxy);
    return root;
}

class ObjectFactoryTest : public halvorn::test::EngineTest {
protected:
    static void SetUpTestSuite() { RegisterEngineClasses(); }
    void SetUp() override {
        EngineTest::SetUp();
        models_ = std::make_unique<ModelLibrary>();
        models_->AddScene("Box", BoxScene());
        weapons_ = std::make_unique<WeaponStatsTable>();
        LoadText(*weapons_, kWeapons);
        types_ = std::make_unique<ObjStatsTable>();
        LoadText(*types_, kTypes);
        // The world is pointed at the three tables so that CreateObject can look up models,
        // weapons and types through it.
        world_.models = models_.get();
        world_.weapons = weapons_.get();
        world_.types = types_.get();
    }
    void TearDown() override {
        // Iterates over a copy, because RemoveObject changes world_.objects.
        for (BaseObj* object : std::vector<BaseObj*>(world_.objects)) {
            world_.RemoveObject(*object);
        }
        // Objects leave the world before the tables go; the pools belong to the types table.
        types_.reset();
        weapons_.reset();
        models_.reset();
        EngineTest::TearDown();
    }

    // Used only with names that are in kTypes.
    ObjStats& Type(const char* name) { return *types_->Find(name); }

    std::unique_ptr<ModelLibrary> models_;
    std::unique_ptr<WeaponStatsTable> weapons_;
    std::unique_ptr<ObjStatsTable> types_;
    halvorn::test::TestWorld world_;
    halvorn::test::ScopedGameCloneNaming naming_;
};

TEST_F(ObjectFactoryTest, EachClassIsBuiltWithItsModelLifeAndDestructibility) {
    struct Case {
        const char* type;
        std::int32_t classId;
    } cases[] = {{"Cell", GrabbableObj::TYPE_ID}, {"Rock", StaticObj::TYPE_ID},        {"Drifter", MovingObj::TYPE_ID},
                 {"Gun", ComponentObj::TYPE_ID},  {"PlayerLight", PlayerObj::TYPE_ID}, {"Door", KeyframeObj::TYPE_ID},
                 {"Bolt", Projectile::TYPE_ID},   {"Grapple", Grapple::TYPE_ID}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The caller owns the new object, so the unique_ptr deletes it at the end of each case.
        std::unique_ptr<BaseObj> object(ObjectFactory::CreateObject(Type(c.type), &world_));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetTypeId(), c.classId);
        EXPECT_EQ(object->GetStats(), &Type(c.type));
        ASSERT_NE(object->GetModel(), nullptr);
        ASSERT_EQ(object->GetModel()->GetProxyCount(), 1u);
        const SgAVObject* proxy = object->GetModel()->GetProxy(0)->node;
        // The proxy reports contacts to the recorder with its object as data, and the root passes
        // no collisions on.
        EXPECT_EQ(proxy->GetCollisionCallback(), &ContactRecorder::RecordContact);
        EXPECT_EQ(proxy->GetCollisionCallbackData(), object.get());
        EXPECT_EQ(object->GetRootNode()->GetCollisionPropagation(), SgAVObject::NONE);
    }
    std::unique_ptr<BaseObj> rock(ObjectFactory::CreateObject(Type("Rock"), &world_));
    EXPECT_EQ(rock->GetLife(), 20.0f);
    EXPECT_EQ(rock->GetDestructibility(), BaseObj::INDESTRUCTIBLE);
    // A type without hit points leaves the constructor's life.
    std::unique_ptr<BaseObj> drifter(ObjectFactory::CreateObject(Type("Drifter"), &world_));
    // Drifter's type has no hit points, so its life stays at 100.
    EXPECT_EQ(drifter->GetLife(), 100.0f);
    // Without a model library the object has no model; a class outside the family makes nothing.
    std::unique_ptr<BaseObj> bare(ObjectFactory::CreateObject(Type("Rock"), nullptr));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->GetModel(), nullptr);
    ObjStats base;
    // A class id of the base class builds nothing and returns null.
    base.classId = BaseObj::TYPE_ID;
    EXPECT_EQ(ObjectFactory::CreateObject(base, &world_), nullptr);
}

TEST_F(ObjectFactoryTest, PlayersGetPlayerWeaponsAndOtherArmedObjectsPlainOnes) {
    std::unique_ptr<BaseObj> player(ObjectFactory::CreateObject(Type("PlayerLight"), &world_));
    std::unique_ptr<BaseObj> gun(ObjectFactory::CreateObject(Type("Gun"), &world_));
    auto* craft = TGObjectCast<ComponentObj>(player.get());
    auto* armed = TGObjectCast<ComponentObj>(gun.get());
    ASSERT_NE(craft, nullptr);
    ASSERT_NE(armed, nullptr);
    // PlayerLight lists two lasers; both become player weapons owned by the craft, numbered by
    // slot.
    for (int slot = 0; slot < 2; ++slot) {
        ASSERT_NE(craft->GetWeapon(slot), nullptr);
        EXPECT_NE(dynamic_cast<PlayerWeapon*>(craft->GetWeapon(slot)), nullptr);
        EXPECT_EQ(craft->GetWeapon(slot)->GetOwner(), craft);
        EXPECT_EQ(craft->GetWeapon(slot)->GetWeaponNumber(), slot);
    }
    // The gun's second weapon, "Nothing", is no weapon of the table: its slot stays empty.
    for (const int slot : {0, 2}) {
        ASSERT_NE(armed->GetWeapon(slot), nullptr);
        EXPECT_EQ(dynamic_cast<PlayerWeapon*>(armed->GetWeapon(slot)), nullptr);
        EXPECT_EQ(armed->GetWeapon(slot)->GetStats().name, "Laser");
        EXPECT_EQ(armed->GetWeapon(slot)->GetWeaponNumber(), slot);
    }
    EXPECT_EQ(armed->GetWeapon(1), nullptr);
    EXPECT_EQ(armed->GetWeapon(3), nullptr);
}

TEST_F(ObjectFactoryTest, APoolOfThreeHandsOutInRingOrderAndTakesTheFirstBackFromTheWorld) {
    ObjStats& cell = Type("Cell");
    // Builds three inactive, removed members for Cell.
    types_->FillPools(&world_);
    ASSERT_EQ(cell.pool.size(), 3u);
    for (const auto& member : cell.pool) {
        ASSERT_NE(member, nullptr);
        EXPECT_FALSE(member->IsActive());
        EXPECT_TRUE(member->IsRemoved());
    }
    BaseObj* handed[3] = {};
    for (int i = 0; i < 3; ++i) {
        // The lower-case "cell" finds the type "Cell" too, since the returned object is a member
        // of its pool.
        handed[i] = types_->CreateObject("cell", &world_);
        ASSERT_EQ(handed[i], cell.pool[static_cast<std::size_t>(i)].get());
        EXPECT_TRUE(handed[i]->IsActive());
        EXPECT_FALSE(handed[i]->IsRemoved());
        // Added to the world, so that reusing a member must first take it out.
        world_.Add(*handed[i]);
    }
    EXPECT_EQ(cell.poolInUse, 3);
    // Leaves the first member dirty: destroyed, linked to 99, life -3. Reuse below resets all
    // three, to linked id 0 and the type's life of 5.
    handed[0]->Destroy(nullptr, 0);
    handed[0]->SetLinkedObjectId(99);
    handed[0]->SetLife(-3.0f);

    // With all three in use, the ring comes back to pool[0]; it is removed from the world once,
    // and the in-use count stays at 3.
    BaseObj* fourth = types_->CreateObject("Cell", &world_);
    EXPECT_EQ(fourth, handed[0]);
    EXPECT_EQ(world_.removals, 1);
    EXPECT_FALSE(world_.Holds(*fourth));
    EXPECT_FALSE(fourth->IsInWorld());
    EXPECT_TRUE(fourth->IsActive());
    EXPECT_FALSE(fourth->IsDestroyed());
    EXPECT_FALSE(fourth->IsRemoved());
    EXPECT_EQ(fourth->GetLinkedObjectId(), 0u);
    EXPECT_EQ(fourth->GetLife(), 5.0f);
    EXPECT_EQ(cell.poolInUse, 3);
    EXPECT_EQ(cell.poolPeak, 3);
}

TEST_F(ObjectFactoryTest, AHeldPickUpIsPassedOverAndAllHeldMakesOneOutsideThePool) {
    ObjStats& cell = Type("Cell");
    types_->FillPools(&world_);
    // The grabber lives for the whole test, so its id still resolves to an object.
    StaticObj grabber;
    for (int i = 0; i < 3; ++i) {
        world_.Add(*types_->CreateObject("Cell", &world_));
    }
    // The ring is back at pool[0], which is held, so it is passed over for pool[1].
    TGObjectCast<GrabbableObj>(cell.pool[0].get())->SetGrabberId(grabber.GetObjectId());
    EXPECT_EQ(types_->CreateObject("Cell", &world_), cell.pool[1].get());
    world_.Add(*cell.pool[1]);

    // A grabber that no longer exists holds nothing.
    {
        // This grabber is destroyed at the end of the block, so its id no longer resolves and
        // pool[2] counts as free.
        StaticObj gone;
        TGObjectCast<GrabbableObj>(cell.pool[2].get())->SetGrabberId(gone.GetObjectId());
    }
    EXPECT_EQ(types_->CreateObject("Cell", &world_), cell.pool[2].get());
    world_.Add(*cell.pool[2]);

    for (const auto& member : cell.pool) {
        TGObjectCast<GrabbableObj>(member.get())->SetGrabberId(grabber.GetObjectId());
    }
    // With every member held, a new Cell is built outside the pool, with the type's life of 5;
    // releasing it deletes it, while the held members stay in the world.
    BaseObj* extra = types_->CreateObject("Cell", &world_);
    ASSERT_NE(extra, nullptr);
    EXPECT_FALSE(cell.IsPooled(extra));
    EXPECT_EQ(extra->GetLife(), 5.0f);
    const std::uint32_t id = extra->GetObjectId();
    cell.ReleaseObject(extra);
    EXPECT_EQ(FindObjectById(id), nullptr);
    for (const auto& member : cell.pool) {
        EXPECT_TRUE(world_.Holds(*member));
    }
}

TEST_F(ObjectFactoryTest, WithoutAPoolOrWithEmptySlotsEveryAcquisitionBuildsAnew) {
    // Rock has no pool size, so each call builds a new object; the in-use count goes 2 and back to
    // 0, and the peak stays 2.
    BaseObj* first = types_->CreateObject("Rock", &world_);
    BaseObj* second = types_->CreateObject("Rock", &world_);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(Type("Rock").poolInUse, 2);
    Type("Rock").ReleaseObject(first);
    Type("Rock").ReleaseObject(second);
    EXPECT_EQ(Type("Rock").poolInUse, 0);
    EXPECT_EQ(Type("Rock").poolPeak, 2);

    // The ghost's model is unknown, so its pool slots stay empty and are never handed out.
    types_->FillPools(&world_);
    ObjStats& ghost = Type("Ghost");
    ASSERT_EQ(ghost.pool.size(), 2u);
    EXPECT_EQ(ghost.pool[0], nullptr);
    EXPECT_EQ(ghost.pool[1], nullptr);
    // Ghost is still built, without a model; an unknown type name returns null.
    std::unique_ptr<BaseObj> made(types_->CreateObject("Ghost", &world_));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetModel(), nullptr);
    EXPECT_EQ(types_->CreateObject("NoSuchType", &world_), nullptr);
}

TEST_F(ObjectFactoryTest, AReleasedPooledObjectIsParkedAndEmptyingThePoolsDeletesEvenThoseInTheWorld) {
    ObjStats& cell = Type("Cell");
    types_->FillPools(&world_);
    BaseObj* parked = types_->CreateObject("Cell", &world_);
    BaseObj* flying = types_->CreateObject("Cell", &world_);
    world_.Add(*flying);
    cell.ReleaseObject(parked);
    // The released member is parked at 1e13 on each axis and made inactive; the in-use count drops
    // from 2 to 1.
    EXPECT_EQ(parked->GetRootNode()->GetLocalTranslation(), SgVector3(1e13f, 1e13f, 1e13f));
    EXPECT_FALSE(parked->IsActive());
    EXPECT_EQ(cell.poolInUse, 1);

    const std::uint32_t parkedId = parked->GetObjectId();
    const std::uint32_t flyingId = flying->GetObjectId();
    // Deletes every pooled object, including the one still in the world, and leaves the world's
    // lists empty.
    types_->EmptyPools();
    EXPECT_TRUE(cell.pool.empty());
    EXPECT_EQ(cell.poolInUse, 0);
    EXPECT_EQ(FindObjectById(parkedId), nullptr);
    EXPECT_EQ(FindObjectById(flyingId), nullptr);
    EXPECT_TRUE(world_.objects.empty());
    EXPECT_TRUE(world_.broadPhase.empty());
}

}  // namespace

}  // namespace object_factory_test
