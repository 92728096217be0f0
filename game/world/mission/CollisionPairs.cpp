/*
 * Carries out the mission's broad-phase policy. GetBox passes the world's frame time to ObjectBox,
 * and MayCollide runs PairFilter before a pair is kept. ProcessPair checks liveness, side and
 * activity, hands any pair with a shot to Projectile::TestCollision, and tests the two model roots
 * of other pairs before Dispatch picks which object is told. ProxyTest zeroes the shared
 * ContactRecorder count, then walks each enabled proxy of one model against each enabled proxy of
 * the other, stopping at the first contact. Between calls only the world pointer is kept, and it
 * is used only for the frame time.
 */
#include "game/world/mission/CollisionPairs.h"

#include <algorithm>
#include <string_view>

#include "engine/core/scene/SgNode.h"
#include "game/world/library/Model.h"
#include "game/world/library/ObjStats.h"
#include "game/world/mission/ContactRecorder.h"
#include "game/world/mission/WorldServices.h"
#include "game/world/objects/BaseObj.h"
#include "game/world/objects/MovingObj.h"
#include "game/world/objects/PlayerObj.h"
#include "game/world/objects/Projectile.h"
#include "game/world/objects/StaticObj.h"
#include "platform/AsciiCase.h"

namespace {

bool IsProjectile(const BaseObj& object) { return object.IsA(Projectile::TYPE_ID); }
bool IsMoving(const BaseObj& object) { return object.IsA(MovingObj::TYPE_ID); }
bool IsPlayer(const BaseObj& object) { return object.IsA(PlayerObj::TYPE_ID); }

// A shot meeting the object that fired it.
bool FiredBy(const BaseObj& shot, const BaseObj& other) {
    // The static_cast is reached only after IsProjectile succeeds, because && short-circuits.
    // PairFilter calls this both ways round, so the pair's order does not matter.
    return IsProjectile(shot) && static_cast<const Projectile&>(shot).GetFirerId() == other.GetObjectId();
}

// A name whose holder's proxy trees are tested only one level down when both sides carry one.
bool NamesShallowTest(const BaseObj& object) {
    // A null narrow name never matches, so that object's proxies are descended without a limit.
    const char* name = object.GetName().GetNarrow();
    return name != nullptr && (platform::StartsWithIgnoringAsciiCase(name, CollisionPairs::kPlayerPrefix) ||
                               platform::StartsWithIgnoringAsciiCase(name, CollisionPairs::kSwudPrefix));
}

}  // namespace

// Without a world the frame time is 0, and ObjectBox then uses the root's present position only.
float CollisionPairs::FrameTime() const { return world_ != nullptr ? world_->GetFrameTime() : 0.0f; }

BroadPhase::Box CollisionPairs::ObjectBox(const BaseObj& object, float frameTime) {
    BroadPhase::Box box;
    const SgNode* root = object.GetRootNode();
    if (root == nullptr) {
        // With no root, both corners hold BroadPhase::kBadCoordinate instead of being left unset.
        std::fill(std::begin(box.lo), std::end(box.lo), BroadPhase::kBadCoordinate);
        std::fill(std::begin(box.hi), std::end(box.hi), BroadPhase::kBadCoordinate);
        return box;
    }
    const SgSphereBound& bound = root->GetWorldBound();
    const SgVector3& at = root->GetWorldTranslation();
    const SgVector3& velocity = root->GetWorldVelocity();
    const float centre[3] = {bound.center.x, bound.center.y, bound.center.z};
    // This is the root's position one frame ahead. For example, x 10 with velocity x 50 and a
    // frame time of 0.02 gives an ahead x of 11.
    const float ahead[3] = {at.x + frameTime * velocity.x, at.y + frameTime * velocity.y,
                            at.z + frameTime * velocity.z};
    const float size = object.GetRadius();
    for (int axis = 0; axis < 3; ++axis) {
        // Each axis takes the union of the bound sphere's cube and the radius cube around the
        // ahead point. For example, centre 10, bound radius 3, ahead 11 and radius 2 give lo 7 and
        // hi 13.
        box.lo[axis] = std::min(centre[axis] - bound.radius, ahead[axis] - size);
        box.hi[axis] = std::max(centre[axis] + bound.radius, ahead[axis] + size);
    }
    return box;
}

bool CollisionPairs::PairFilter(const BaseObj& a, const BaseObj& b) {
    // Objects on the same side never pair, whatever their types.
    if (a.GetSide() == b.GetSide()) {
        return false;
    }
    const ObjStats* typeA = a.GetStats();
    const ObjStats* typeB = b.GetStats();
    // A missing stats record counts as not collidable.
    if (typeA == nullptr || typeB == nullptr || !typeA->collidable || !typeB->collidable) {
        return false;
    }
    if (FiredBy(a, b) || FiredBy(b, a)) {
        return false;
    }
    if (IsProjectile(a) && IsProjectile(b) && !typeA->canBeHit && !typeB->canBeHit) {
        return false;
    }
    // When neither object is a MovingObj the pair is never kept.
    return IsMoving(a) || IsMoving(b);
}

void CollisionPairs::ProcessPair(BaseObj& a, BaseObj& b) {
    // Repeats PairFilter's side test and adds liveness and activity. A dead or inactive object
    // drops out before any test runs.
    if (!a.IsAlive() || !b.IsAlive() || a.GetSide() == b.GetSide() || !a.IsActive() || !b.IsActive()) {
        return;
    }
    // Object a is checked first, so in a pair of two shots only a runs its own test. No root test
    // runs here for shots.
    if (IsProjectile(a)) {
        static_cast<Projectile&>(a).TestCollision(b, FrameTime());
        return;
    }
    if (IsProjectile(b)) {
        static_cast<Projectile&>(b).TestCollision(a, FrameTime());
        return;
    }
    SgNode* rootA = a.GetRootNode();
    SgNode* rootB = b.GetRootNode();
    if (rootA == nullptr || rootB == nullptr) {
        return;
    }
    const float frameTime = FrameTime();
    // The root records use kRootDepth and kRootLeafThreshold as a coarse test. Without contact
    // here, Dispatch is never reached.
    const SgCollisionParticipant self{rootA, rootA, kRootDepth, kRootLeafThreshold};
    const SgCollisionParticipant other{rootB, rootB, kRootDepth, kRootLeafThreshold};
    if (rootA->TestCollisions(frameTime, self, other)) {
        Dispatch(a, b, frameTime);
    }
}

void CollisionPairs::Dispatch(BaseObj& a, BaseObj& b, float frameTime) {
    const bool movingA = IsMoving(a), movingB = IsMoving(b);
    if (movingA && movingB) {
        if (!IsProjectile(a) && !IsProjectile(b)) {
            // The player is x when exactly one of the two is a player. When both or neither are
            // players, a is x.
            if (IsPlayer(a) || !IsPlayer(b)) {
                ProxyTest(a, b, BaseObj::COLLISION_MOVING, frameTime);
            } else {
                ProxyTest(b, a, BaseObj::COLLISION_MOVING, frameTime);
            }
            return;
        }
        // Each shot is x in its own ProxyTest, b before a, so two moving shots can both be told.
        if (IsProjectile(b)) {
            ProxyTest(b, a, BaseObj::COLLISION_MOVING, frameTime);
        }
        if (IsProjectile(a)) {
            ProxyTest(a, b, BaseObj::COLLISION_MOVING, frameTime);
        }
        return;
    }
    // The moving object is told with COLLISION_STATIC. Two non-moving objects, or a moving object
    // meeting a non-static one, tell nobody.
    if (movingA && b.IsA(StaticObj::TYPE_ID)) {
        ProxyTest(a, b, BaseObj::COLLISION_STATIC, frameTime);
    } else if (!movingA && movingB && a.IsA(StaticObj::TYPE_ID)) {
        ProxyTest(b, a, BaseObj::COLLISION_STATIC, frameTime);
    }
}

bool CollisionPairs::ProxyTest(BaseObj& x, BaseObj& y, std::int32_t kind, float frameTime) {
    const Model* modelX = x.GetModel();
    const Model* modelY = y.GetModel();
    if (modelX == nullptr || modelY == nullptr) {
        return false;
    }
    // Gives 1 only when both names match a prefix; otherwise -1, which means no descent limit.
    const std::int32_t depth = NamesShallowTest(x) && NamesShallowTest(y) ? 1 : -1;
    // The contact count is static and shared. It is zeroed once per call, not per proxy pair, so
    // counts build up across every pair tested here.
    ContactRecorder::Reset();
    // With 3 enabled proxies on x and 4 on y, up to 12 node tests run. The loops stop early at the
    // first contact.
    for (std::uint32_t i = 0; i < modelX->GetProxyCount(); ++i) {
        const Model::ProxyEntry* mine = modelX->GetProxy(i);
        if (mine == nullptr || !mine->enabled) {
            continue;
        }
        for (std::uint32_t j = 0; j < modelY->GetProxyCount(); ++j) {
            const Model::ProxyEntry* theirs = modelY->GetProxy(j);
            if (theirs == nullptr || !theirs->enabled) {
                continue;
            }
            const SgCollisionParticipant self{mine->node, mine->node, depth, 1};
            const SgCollisionParticipant other{theirs->node, theirs->node, depth, 1};
            // On the first contact x is told once and the call returns, so OnCollision runs at
            // most once per ProxyTest.
            if (mine->node->TestCollisions(frameTime, self, other)) {
                x.OnCollision(&y, kind);
                return true;
            }
        }
    }
    return false;
}
