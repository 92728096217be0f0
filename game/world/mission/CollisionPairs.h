#pragma once
// CollisionPairs: the mission's rules for the broad phase: an object's box for the frame (its
// model's bound and where it will be), which objects may collide at all, and what an overlapping
// pair does: the test of the two model roots, then the proxy volumes of the object that is told,
// and that object's OnCollision with the kind of the collision.

#include <cstdint>

#include "game/world/mission/BroadPhase.h"

class WorldServices;

// Main thread only.
class CollisionPairs : public BroadPhase::Policy {
public:
    // The collision query records of a root test: their descent limit and leaf threshold.
    static constexpr std::int32_t kRootDepth = 1;
    static constexpr std::uint32_t kRootLeafThreshold = 10000;
    // When both objects' names begin with one of these, their proxy trees are descended one level
    // only; otherwise without limit.
    static constexpr const char* kPlayerPrefix = "Player";
    static constexpr const char* kSwudPrefix = "SWUD_01";

    // The world gives the frame time (null: 0).
    explicit CollisionPairs(const WorldServices* world) : world_(world) {}

    BroadPhase::Box GetBox(BaseObj& object) override { return ObjectBox(object, FrameTime()); }
    bool MayCollide(BaseObj& a, BaseObj& b) override { return PairFilter(a, b); }
    // Nothing unless both are alive, on different sides and active. Two objects that are no shots
    // have their model roots tested and, on contact, go to Dispatch. A pair with a shot is the
    // shot's to test (Projectile::TestCollision).
    void ProcessPair(BaseObj& a, BaseObj& b) override;

    // The cube around the model root's world bound, grown to hold the cube of the model's radius
    // around where the root will be after `frameTime` (its world translation plus its world
    // velocity times the frame time). Without a model every coordinate is the broad phase's bad
    // coordinate.
    static BroadPhase::Box ObjectBox(const BaseObj& object, float frameTime);
    // Different sides, both types collidable, no shot with its own firer, two shots only when one
    // type can be hit, and at least one moving object.
    static bool PairFilter(const BaseObj& a, const BaseObj& b);
    // Which of two colliding objects is told, and how: two moving objects (no shots) tell the
    // player, else the first, with kind 2; shots are told of what they meet with kind 2; a moving
    // object meeting a static one is told with kind 1; anything else tells nobody.
    static void Dispatch(BaseObj& a, BaseObj& b, float frameTime);
    // The proxy volumes of x against those of y (the enabled ones); at the first pair in contact
    // x's OnCollision runs with y and `kind`. True when it ran.
    static bool ProxyTest(BaseObj& x, BaseObj& y, std::int32_t kind, float frameTime);

private:
    float FrameTime() const;

    const WorldServices* world_;
};
