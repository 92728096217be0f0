// The mission's collision rules: which objects may pair, the box an object takes for a frame, and
// which object of a colliding pair is told, with which kind, once their proxy volumes meet.

#include "game/world/mission/CollisionPairs.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/shape/SgTriShape.h"
#include "game/world/library/Model.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStats.h"
#include "game/world/objects/MovingObj.h"
#include "game/world/objects/PlayerObj.h"
#include "game/world/objects/Projectile.h"
#include "game/world/objects/StaticObj.h"
#include "samples/game/MeshBuilder.h"
#include "tests/support/EngineTest.h"
#include "tests/support/TestWorld.h"

namespace collision_pairs_test {

namespace {

// One entry per OnCollision call: the object told, the other object of the pair and the kind it
// was given.
struct Told {
    const BaseObj* told;
    const BaseObj* other;
    std::int32_t kind;
};
// Shared by every Telling object and cleared in SetUp and before each check, so its size counts
// the calls made since then.
std::vector<Told> toldLog;

// An object of class T that records being told of a collision.
template <class T>
class Telling : public T {
public:
    using T::T;
    // Records the call without passing it on to T, so the only thing observed is which object the
    // collision code chose to tell and with which kind.
    void OnCollision(BaseObj* other, std::int32_t kind) override { toldLog.push_back({this, other, kind}); }
};

class CollisionPairsTest : public halvorn::test::EngineTest {
protected:
    // Registers the engine classes once per suite, before any test builds a scene node or an
    // object.
    static void SetUpTestSuite() { RegisterEngineClasses(); }
    void SetUp() override {
        EngineTest::SetUp();
        // The log is global, so it is emptied here to keep one test's calls out of the next.
        toldLog.clear();
        // A block of side 2 around its root, all of it one proxy volume.
        auto* block = new SgNode;
        block->SetName("Block");
        halvorn::samples::MeshBuilder mesh;
        mesh.AddBox({-1, -1, -1}, {1, 1, 1});
        block->AttachChild(mesh.Build("Proxy_Block"));
        // Make creates every test object's model from this scene by the name "Block".
        library_.AddScene("Block", block);
        // Every object built by Make uses this type, so its pairs pass the filter's type check,
        // which "a type that does not collide" shows is needed.
        solid_.collidable = true;
        world_.models = &library_;
    }
    void TearDown() override {
        // Objects are destroyed before the library is emptied, the reverse of the order in which
        // Make builds them.
        objects_.clear();
        library_.RemoveAll();
        EngineTest::TearDown();
    }

    // Builds an object of type T and keeps it in objects_, so the returned pointer stays valid
    // until TearDown.
    template <class T>
    T* Make(std::int32_t side, const SgVector3& at, const SgVector3& velocity = {}) {
        auto object = std::make_unique<T>(&solid_);
        object->SetSide(side);
        object->SetWorld(&world_);
        object->SetModel(library_.CreateModel("Block"), 1);
        object->GetRootNode()->SetLocalTranslation(at);
        object->GetRootNode()->SetLocalVelocity(velocity);
        // A zero-time update brings the world position and bound to `at` before any box or proxy
        // test reads them.
        object->GetRootNode()->Update(0.0f, false);
        T* raw = object.get();
        objects_.push_back(std::move(object));
        return raw;
    }

    ModelLibrary library_;
    ObjStats solid_;
    halvorn::test::TestWorld world_;
    halvorn::test::ScopedGameCloneNaming naming_;
    std::vector<std::unique_ptr<BaseObj>> objects_;
};

TEST_F(CollisionPairsTest, TheFilterPairsOnlyCollidableObjectsOfTwoSidesOneOfThemMoving) {
    ObjStats ghost;
    ObjStats hittable;
    hittable.collidable = true;
    hittable.canBeHit = true;
    // `typeless` is built with no type at all, unlike `ghostly`, whose type is not collidable.
    MovingObj friendly(&solid_), sameSide(&solid_), enemy(&solid_), ghostly(&ghost), typeless;
    enemy.SetSide(BaseObj::ENEMY);
    ghostly.SetSide(BaseObj::ENEMY);
    typeless.SetSide(BaseObj::ENEMY);
    StaticObj wall(&solid_), otherWall(&solid_);
    wall.SetSide(BaseObj::ENEMY);
    Projectile shot(&solid_), enemyShot(&solid_), hittableShot(&hittable);
    enemyShot.SetSide(BaseObj::ENEMY);
    // Makes `enemy` the firer of `shot`, so the firer cases test exclusion by firer.
    shot.SetFirerId(enemy.GetObjectId());
    struct Case {
        const char* name;
        const BaseObj& a;
        const BaseObj& b;
        bool pairs;
    } cases[] = {
        {"two sides, both moving", friendly, enemy, true},
        {"one side", friendly, sameSide, false},
        {"a type that does not collide", friendly, ghostly, false},
        {"no type", friendly, typeless, false},
        {"moving against static", friendly, wall, true},
        {"two static objects", otherWall, wall, false},
        {"a shot and its firer", shot, enemy, false},
        {"the firer and its shot", enemy, shot, false},
        {"two shots that cannot be hit", shot, enemyShot, false},
        {"a shot that can be hit", hittableShot, enemyShot, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each pair is checked in both orders, so the filter must give the same answer either way
        // round.
        EXPECT_EQ(CollisionPairs::PairFilter(c.a, c.b), c.pairs);
        EXPECT_EQ(CollisionPairs::PairFilter(c.b, c.a), c.pairs);
    }
}

TEST_F(CollisionPairsTest, AnObjectsBoxHoldsItsBoundAndWhereItWillBe) {
    MovingObj* mover = Make<MovingObj>(BaseObj::FRIENDLY, {10, 0, 0}, {100, 0, 0});
    const float r = mover->GetRadius();
    // At 100 units a second over 0.1 s the block moves 10 units, from x = 10 to x = 20. The box
    // spans 10 - r to 20 + r on x and only ±r on y and z.
    const BroadPhase::Box box = CollisionPairs::ObjectBox(*mover, 0.1f);
    EXPECT_NEAR(box.lo[0], 10.0f - r, 1e-4f);
    EXPECT_NEAR(box.hi[0], 20.0f + r, 1e-4f);
    EXPECT_NEAR(box.lo[1], -r, 1e-4f);
    EXPECT_NEAR(box.hi[2], r, 1e-4f);
    MovingObj bare;
    // `bare` has no model, so every bound of its box is kBadCoordinate.
    const BroadPhase::Box none = CollisionPairs::ObjectBox(bare, 0.1f);
    EXPECT_EQ(none.lo[0], BroadPhase::kBadCoordinate);
    EXPECT_EQ(none.hi[2], BroadPhase::kBadCoordinate);
}

TEST_F(CollisionPairsTest, AMovingBoxCrossingAStaticOneWithinAFrameTellsTheMovingOneKindOne) {
    // 500 units a second × 0.02 s = 10 units, from x = -5 to x = 5, straight through the wall's
    // block, which spans -1 to 1 on x.
    world_.frameTime = 0.02f;
    // Ten units in the frame, from one side of the wall to the other.
    auto* mover = Make<Telling<MovingObj>>(BaseObj::FRIENDLY, {-5, 0, 0}, {500, 0, 0});
    auto* wall = Make<Telling<StaticObj>>(BaseObj::ENEMY, {0, 0, 0});
    // At y = 50 this wall is far outside the mover's swept box, so it must not be told, which
    // keeps the log at one entry.
    auto* farAway = Make<Telling<StaticObj>>(BaseObj::ENEMY, {0, 50, 0});
    CollisionPairs pairs(&world_);
    BroadPhase broadPhase(pairs);
    for (BaseObj* object : std::initializer_list<BaseObj*>{mover, wall, farAway}) {
        ASSERT_TRUE(broadPhase.Add(*object));
    }
    broadPhase.Update();
    ASSERT_EQ(toldLog.size(), 1u);
    EXPECT_EQ(toldLog[0].told, mover);
    EXPECT_EQ(toldLog[0].other, wall);
    EXPECT_EQ(toldLog[0].kind, BaseObj::COLLISION_STATIC);
    // Hidden, destroyed or of one side: nothing is told.
    toldLog.clear();
    // While the wall is inactive nothing is told. It is made active again before the mover is
    // destroyed, so the second update tests destruction alone.
    wall->SetActive(false);
    broadPhase.Update();
    wall->SetActive(true);
    mover->SetDestroyed(true);
    broadPhase.Update();
    EXPECT_TRUE(toldLog.empty());
}

TEST_F(CollisionPairsTest, OfTwoMovingObjectsThePlayerOrElseTheFirstIsToldKindTwo) {
    auto* craft = Make<Telling<PlayerObj>>(BaseObj::FRIENDLY, {0, 0, 0});
    auto* raider = Make<Telling<MovingObj>>(BaseObj::ENEMY, {1, 0, 0});
    auto* other = Make<Telling<MovingObj>>(BaseObj::FRIENDLY, {0, 1, 0});
    struct Case {
        BaseObj* a;
        BaseObj* b;
        const BaseObj* told;
    } cases[] = {{raider, craft, craft}, {craft, raider, craft}, {raider, other, raider}, {other, raider, other}};
    for (const Case& c : cases) {
        toldLog.clear();
        // The blocks stand 1 unit apart, each of side 2, so their proxies already overlap.
        CollisionPairs::Dispatch(*c.a, *c.b, 0.02f);
        ASSERT_EQ(toldLog.size(), 1u);
        EXPECT_EQ(toldLog[0].told, c.told);
        EXPECT_EQ(toldLog[0].kind, BaseObj::COLLISION_MOVING);
    }
    // Proxies apart: nobody is told.
    toldLog.clear();
    // This block spans x = 29 to 31 and the craft's spans -1 to 1. Neither moves, so the proxies
    // never meet.
    auto* distant = Make<Telling<MovingObj>>(BaseObj::ENEMY, {30, 0, 0});
    EXPECT_FALSE(CollisionPairs::ProxyTest(*craft, *distant, BaseObj::COLLISION_MOVING, 0.02f));
    EXPECT_TRUE(toldLog.empty());
}

}  // namespace

}  // namespace collision_pairs_test
