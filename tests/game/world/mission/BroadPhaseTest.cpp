// The collision broad phase: its pair list checked against a brute-force box test with the same
// filter over a thousand random frames of moving, added and removed objects (boxes that touch,
// coordinates that are not numbers, removals while pairs are processed), and the edge cases of
// batched insertion, early removal, bad coordinates and the sphere query over a grown table.

#include "game/world/mission/BroadPhase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/math/SgVector3.h"
#include "game/world/library/ObjStats.h"
#include "game/world/mission/CollisionPairs.h"
#include "game/world/objects/MovingObj.h"
#include "game/world/objects/Projectile.h"
#include "game/world/objects/StaticObj.h"

namespace broad_phase_test {

namespace {

using Box = BroadPhase::Box;

// An axis-aligned box of half-size half around (x, y, z); Cube(0, 0, 0, 1) spans -1 to 1 on each
// axis.
Box Cube(float x, float y, float z, float half) {
    return {{x - half, y - half, z - half}, {x + half, y + half, z + half}};
}

// Boxes from a table, the game's pair filter, and the processed pairs recorded; a pair's
// processing may run a test's hook.
class TablePolicy : public BroadPhase::Policy {
public:
    // boxes.at throws std::out_of_range for an object with no entry, so every object must be given
    // a box before the broad phase asks for it; Make does this.
    Box GetBox(BaseObj& object) override { return boxes.at(&object); }
    // The same filter that the brute-force check below applies, so the two sides judge pairs
    // alike.
    bool MayCollide(BaseObj& a, BaseObj& b) override { return CollisionPairs::PairFilter(a, b); }
    // Records the pair's ids in processing order, then runs the hook, which may remove or add
    // objects while processing is still going on.
    void ProcessPair(BaseObj& a, BaseObj& b) override {
        processed.emplace_back(a.GetObjectId(), b.GetObjectId());
        if (onPair) {
            onPair(a, b);
        }
    }

    std::unordered_map<const BaseObj*, Box> boxes;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> processed;
    std::function<void(BaseObj&, BaseObj&)> onPair;
};

// strict decides whether touching counts as apart. On x, [0, 2] and [2, 4] are apart when strict
// and overlapping when not. Listed pairs must overlap in the loose sense, and strictly overlapping
// pairs must be listed, so touching pairs may go either way.
bool Overlap(const Box& a, const Box& b, bool strict) {
    for (int axis = 0; axis < 3; ++axis) {
        const bool apart = strict ? (a.hi[axis] <= b.lo[axis] || b.hi[axis] <= a.lo[axis])
                                  : (a.hi[axis] < b.lo[axis] || b.hi[axis] < a.lo[axis]);
        if (apart) {
            return false;
        }
    }
    return true;
}

// Three object types: plain (collidable), hittable (collidable and can be hit) and ghost (not
// collidable). broadPhase_ is declared after policy_ because it is built with it, and owned_ keeps
// every made object alive, keyed by its object id.
class BroadPhaseTest : public ::testing::Test {
protected:
    BroadPhaseTest() {
        plain_.collidable = true;
        hittable_.collidable = true;
        hittable_.canBeHit = true;
        ghost_.collidable = false;
    }

    // Builds a T with the given stats and side, records its box before anything can query it, and
    // hands ownership to owned_. The returned pointer stays valid until Forget.
    template <class T>
    T* Make(ObjStats& type, std::int32_t side, const Box& box) {
        auto object = std::make_unique<T>(&type);
        object->SetSide(side);
        T* raw = object.get();
        policy_.boxes[raw] = box;
        owned_[raw->GetObjectId()] = std::move(object);
        return raw;
    }
    // Drops the object's box and destroys the object, so callers use it only after the broad phase
    // no longer holds that object.
    void Forget(BaseObj* object) {
        policy_.boxes.erase(object);
        owned_.erase(object->GetObjectId());
    }
    // Each pair must list the lower id first and appear only once; the set then lets the checks
    // look pairs up by (lower, higher) id.
    std::set<std::pair<std::uint32_t, std::uint32_t>> ListedPairs() const {
        std::set<std::pair<std::uint32_t, std::uint32_t>> listed;
        for (const BroadPhase::Pair& pair : broadPhase_.GetPairs()) {
            EXPECT_LT(pair.first->GetObjectId(), pair.second->GetObjectId());
            EXPECT_TRUE(listed.emplace(pair.first->GetObjectId(), pair.second->GetObjectId()).second)
                << "a pair is listed twice";
        }
        return listed;
    }

    ObjStats plain_;
    ObjStats hittable_;
    ObjStats ghost_;
    TablePolicy policy_;
    BroadPhase broadPhase_{policy_};
    std::map<std::uint32_t, std::unique_ptr<BaseObj>> owned_;
};

// The fixed seed makes each run draw the same frames, so any failure can be reproduced.
TEST_F(BroadPhaseTest, AThousandRandomFramesListExactlyTheOverlappingPairsTheFilterAllows) {
    std::mt19937 random(20240917u);
    const auto uniform = [&random](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const auto chance = [&random](double p) { return std::bernoulli_distribution(p)(random); };
    std::vector<BaseObj*> live;
    // Each object's box as it moves; what the broad phase is given may be damaged for a frame.
    std::unordered_map<const BaseObj*, Box> shapes;
    // Centers on a grid of step 1 (70%) or 0.37, from -40 to 40, with whole half-sizes 1 to 4.
    // With step 1, every edge falls on a whole number, so faces often coincide.
    const auto randomBox = [&] {
        // Mostly whole numbers, so that boxes often touch.
        const float step = chance(0.7) ? 1.0f : 0.37f;
        return Cube(step * static_cast<float>(uniform(-40, 40)), step * static_cast<float>(uniform(-40, 40)),
                    step * static_cast<float>(uniform(-40, 40)), static_cast<float>(uniform(1, 4)));
    };
    // kind 0 is a ghost MovingObj, 1–4 a plain MovingObj, 5–7 a StaticObj, 8 a hittable Projectile
    // and 9 a plain Projectile. Side is 0 or 1. When any object is live, a projectile gets the id
    // of a random live object as its firer.
    const auto makeObject = [&]() -> BaseObj* {
        const int kind = uniform(0, 9);
        const std::int32_t side = uniform(0, 1);
        if (kind < 5) {
            return Make<MovingObj>(kind == 0 ? ghost_ : plain_, side, randomBox());
        }
        if (kind < 8) {
            return Make<StaticObj>(plain_, side, randomBox());
        }
        auto* shot = Make<Projectile>(kind == 8 ? hittable_ : plain_, side, randomBox());
        if (!live.empty()) {
            shot->SetFirerId(
                live[static_cast<std::size_t>(uniform(0, static_cast<int>(live.size()) - 1))]->GetObjectId());
        }
        return shot;
    };
    const auto addOne = [&] {
        BaseObj* object = makeObject();
        ASSERT_TRUE(broadPhase_.Add(*object));
        live.push_back(object);
    };
    // The steps run in this order because the pointer is still needed by Remove and by the erase
    // from live; Forget frees the object, so it comes last.
    const auto removeAt = [&](std::size_t index) {
        BaseObj* object = live[index];
        shapes.erase(object);
        broadPhase_.Remove(*object);
        live.erase(live.begin() + static_cast<std::ptrdiff_t>(index));
        Forget(object);
    };
    for (int i = 0; i < 120; ++i) {
        addOne();
    }

    std::unordered_set<const BaseObj*> removedInPass;
    std::unordered_set<const BaseObj*> addedInPass;
    // Fails if a pair involving an object removed earlier in this pass is processed. In 2% of
    // pairs it removes one of the two objects, and half of those times adds a new one, which is
    // marked fresh so the checks skip it this frame.
    policy_.onPair = [&](BaseObj& a, BaseObj& b) {
        ASSERT_EQ(removedInPass.count(&a) + removedInPass.count(&b), 0u) << "a pair of a removed object was processed";
        if (chance(0.02)) {
            // The pair's processing destroys one of the two, and now and then releases another object.
            BaseObj* gone = chance(0.5) ? &a : &b;
            removedInPass.insert(gone);
            removeAt(static_cast<std::size_t>(std::find(live.begin(), live.end(), gone) - live.begin()));
            if (chance(0.5)) {
                addOne();
                addedInPass.insert(live.back());
            }
        }
    };

    for (int frame = 0; frame < 1000; ++frame) {
        SCOPED_TRACE(frame);
        for (BaseObj* object : live) {
            // shapes holds the true box, seeded from the policy the first time an object is seen.
            // policy_.boxes gets only this frame's possibly damaged copy, so the damage never
            // carries over into later motion.
            Box& box = shapes.try_emplace(object, policy_.boxes[object]).first->second;
            if (chance(0.02)) {
                box = randomBox();
            } else if (chance(0.6)) {
                // Moves whole steps: x and y by -1, 0 or 1, and z by -0.5, 0 or 0.5.
                const float dx = static_cast<float>(uniform(-1, 1)), dy = static_cast<float>(uniform(-1, 1));
                const float dz = 0.5f * static_cast<float>(uniform(-1, 1));
                const float d[3] = {dx, dy, dz};
                for (int axis = 0; axis < 3; ++axis) {
                    box.lo[axis] += d[axis];
                    box.hi[axis] += d[axis];
                }
            }
            // Now and then a frame's box has a coordinate that is not a number, or is infinite.
            Box seen = box;
            // Damages only the copy handed to the broad phase: 1% get NaN in one lower coordinate,
            // otherwise 0.5% get infinity in one upper coordinate.
            if (chance(0.01)) {
                seen.lo[uniform(0, 2)] = std::numeric_limits<float>::quiet_NaN();
            } else if (chance(0.005)) {
                seen.hi[uniform(0, 2)] = std::numeric_limits<float>::infinity();
            }
            policy_.boxes[object] = seen;
        }
        // Frames 5, 102, 199 and so on, capped at 300 live objects.
        if (frame % 97 == 5) {
            // A burst of more than one batch between two frames.
            for (int i = 0; i < 40 && live.size() < 300; ++i) {
                addOne();
            }
        }
        // Keeps the population between 50 and 300: below 50 it always adds 4, and above 300 it
        // always removes 4.
        const int adds = live.size() < 50 ? 4 : uniform(0, 3);
        for (int i = 0; i < adds && live.size() < 300; ++i) {
            addOne();
        }
        const int removes = live.size() > 300 ? 4 : uniform(0, 3);
        for (int i = 0; i < removes && live.size() > 50; ++i) {
            removeAt(static_cast<std::size_t>(uniform(0, static_cast<int>(live.size()) - 1)));
        }
        if (chance(0.1)) {
            // Added and taken out again before the frame: it never reaches the axes.
            BaseObj* passing = makeObject();
            // Takes the first live object's box, so it would pair with something if it ever
            // reached the axes.
            policy_.boxes[passing] = policy_.boxes[live.front()];
            ASSERT_TRUE(broadPhase_.Add(*passing));
            broadPhase_.Remove(*passing);
            EXPECT_FALSE(broadPhase_.Contains(*passing));
            Forget(passing);
        }

        // Cleared just before Update, so the hook's records cover only this frame's processing.
        removedInPass.clear();
        addedInPass.clear();
        broadPhase_.Update();
        // Objects added by the hook count here even though they pair only from the next frame.
        ASSERT_EQ(broadPhase_.GetObjectCount(), live.size());

        // Every overlapping pair the filter allows is listed, and only such pairs; boxes that only
        // touch may be either, as their order follows how they came to touch. Objects added while
        // the pairs were processed wait for the next frame.
        const std::set<std::pair<std::uint32_t, std::uint32_t>> listed = ListedPairs();
        // Sanitized copies, so the brute-force check compares the same boxes that the broad phase
        // sorts.
        std::vector<Box> boxes(live.size());
        std::vector<bool> fresh(live.size());
        std::unordered_map<std::uint32_t, std::size_t> slotOf;
        for (std::size_t i = 0; i < live.size(); ++i) {
            boxes[i] = policy_.boxes[live[i]];
            BroadPhase::Sanitize(boxes[i]);
            fresh[i] = addedInPass.count(live[i]) != 0;
            slotOf[live[i]->GetObjectId()] = i;
        }
        // Each listed pair must belong to two live objects, neither of them fresh, allowed by the
        // filter, with boxes that overlap or touch.
        for (const auto& [first, second] : listed) {
            const auto a = slotOf.find(first), b = slotOf.find(second);
            if (a == slotOf.end() || b == slotOf.end()) {
                ADD_FAILURE() << "a pair of a removed object: " << first << ", " << second;
                continue;
            }
            EXPECT_FALSE(fresh[a->second] || fresh[b->second]) << "a pair of an object that still waits";
            EXPECT_TRUE(CollisionPairs::PairFilter(*live[a->second], *live[b->second]))
                << "a listed pair the filter refuses";
            EXPECT_TRUE(Overlap(boxes[a->second], boxes[b->second], false)) << "a listed pair whose boxes are apart";
        }
        // A brute-force pass over all pairs, up to about 45,000 at 300 objects. std::minmax orders
        // the ids as ListedPairs stores them.
        for (std::size_t i = 0; i < live.size(); ++i) {
            for (std::size_t j = i + 1; j < live.size(); ++j) {
                if (fresh[i] || fresh[j] || !Overlap(boxes[i], boxes[j], true) ||
                    !CollisionPairs::PairFilter(*live[i], *live[j])) {
                    continue;
                }
                if (listed.count(std::minmax(live[i]->GetObjectId(), live[j]->GetObjectId())) == 0) {
                    ADD_FAILURE() << "overlapping boxes not listed: " << live[i]->GetObjectId() << ", "
                                  << live[j]->GetObjectId();
                }
            }
        }
        // Stops at the first frame that fails, so one fault does not flood the output over the
        // frames that follow.
        if (HasFailure()) {
            return;
        }
    }
}

// Left spans x 0 to 2 and right spans x 2 to 4, with opposite sides so the filter allows the pair.
// An overlap count of 3, one per axis, shows that touching counts as overlapping.
TEST_F(BroadPhaseTest, BoxesThatTouchWhenInsertedTogetherOverlapAndPairOnce) {
    // Touching on x (one's upper end is the other's lower end), overlapping on y and z.
    BaseObj* left = Make<MovingObj>(plain_, BaseObj::FRIENDLY, {{0, 0, 0}, {2, 2, 2}});
    BaseObj* right = Make<StaticObj>(plain_, BaseObj::ENEMY, {{2, 1, 1}, {4, 3, 3}});
    ASSERT_TRUE(broadPhase_.Add(*left));
    ASSERT_TRUE(broadPhase_.Add(*right));
    broadPhase_.Update();
    EXPECT_EQ(broadPhase_.GetOverlapCount(*left, *right), 3u);
    ASSERT_EQ(broadPhase_.GetPairs().size(), 1u);
    ASSERT_EQ(policy_.processed.size(), 1u);
    // One added later, touching an existing box, overlaps it too.
    BaseObj* late = Make<MovingObj>(plain_, BaseObj::ENEMY, {{-2, 0, 0}, {0, 2, 2}});
    ASSERT_TRUE(broadPhase_.Add(*late));
    broadPhase_.Update();
    EXPECT_EQ(broadPhase_.GetOverlapCount(*left, *late), 3u);
    EXPECT_EQ(broadPhase_.GetPairs().size(), 2u);
}

// The passing object is added and removed before any Update, and Contains turns false at once.
TEST_F(BroadPhaseTest, AnObjectAddedAndRemovedBeforeTheFrameNeverPairs) {
    BaseObj* standing = Make<StaticObj>(plain_, BaseObj::ENEMY, Cube(0, 0, 0, 5));
    BaseObj* passing = Make<MovingObj>(plain_, BaseObj::FRIENDLY, Cube(0, 0, 0, 5));
    ASSERT_TRUE(broadPhase_.Add(*standing));
    ASSERT_TRUE(broadPhase_.Add(*passing));
    broadPhase_.Remove(*passing);
    EXPECT_FALSE(broadPhase_.Contains(*passing));
    broadPhase_.Update();
    EXPECT_TRUE(broadPhase_.GetPairs().empty());
    EXPECT_TRUE(policy_.processed.empty());
    // Removing what is not there changes nothing; adding twice keeps one entry.
    broadPhase_.Remove(*passing);
    ASSERT_TRUE(broadPhase_.Add(*standing));
    EXPECT_EQ(broadPhase_.GetObjectCount(), 1u);
}

// Identical cubes with sides alternating 0 and 1. The pending count climbs 1 to 32, then the 33rd
// add flushes those 32 and waits alone. The first 32 give 16 × 16 = 256 cross-side pairs, and
// after Update the 33rd, on side 0, brings it to 17 × 16 = 272.
TEST_F(BroadPhaseTest, TheThirtyThirdAddFlushesTheFirstThirtyTwo) {
    std::vector<BaseObj*> added;
    for (int i = 0; i < 33; ++i) {
        added.push_back(Make<MovingObj>(plain_, i % 2, Cube(0, 0, 0, 1)));
        ASSERT_TRUE(broadPhase_.Add(*added.back()));
        EXPECT_EQ(broadPhase_.GetPendingCount(), static_cast<std::uint32_t>(i == 32 ? 1 : i + 1));
    }
    // The first 32 overlap each other already; the 33rd waits for the frame.
    EXPECT_EQ(broadPhase_.GetOverlapCount(*added[0], *added[31]), 3u);
    EXPECT_EQ(broadPhase_.GetOverlapCount(*added[0], *added[32]), 0u);
    EXPECT_EQ(broadPhase_.GetPairs().size(), 16u * 16u);
    broadPhase_.Update();
    EXPECT_EQ(broadPhase_.GetPendingCount(), 0u);
    EXPECT_EQ(broadPhase_.GetPairs().size(), 16u * 17u);
}

// Each non-finite coordinate becomes -1e20, then lo and hi swap on any axis where lo exceeds hi.
// In the second case, the infinite hi on x becomes -1e20, below lo 0, so x turns into -1e20 to 0.
TEST_F(BroadPhaseTest, CoordinatesThatAreNotNumbersStandAtTheBadCoordinate) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        Box given;
        Box sanitized;
    } cases[] = {
        {{{nan, 0, 0}, {1, 1, 1}}, {{-1e20f, 0, 0}, {1, 1, 1}}},
        {{{0, 0, 0}, {inf, 1, 1}}, {{-1e20f, 0, 0}, {0, 1, 1}}},
        {{{-inf, 5, 0}, {1, nan, 1}}, {{-1e20f, -1e20f, 0}, {1, 5, 1}}},
        {{{3, 0, 0}, {1, 1, 1}}, {{1, 0, 0}, {3, 1, 1}}},
    };
    for (const Case& c : cases) {
        Box box = c.given;
        BroadPhase::Sanitize(box);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_EQ(box.lo[axis], c.sanitized.lo[axis]) << axis;
            EXPECT_EQ(box.hi[axis], c.sanitized.hi[axis]) << axis;
        }
    }
    // Such a box sorts like any other: far below, pairing with nothing near the origin.
    BaseObj* broken = Make<MovingObj>(plain_, BaseObj::FRIENDLY, {{nan, nan, nan}, {nan, nan, nan}});
    BaseObj* near = Make<StaticObj>(plain_, BaseObj::ENEMY, Cube(0, 0, 0, 1));
    BaseObj* far = Make<StaticObj>(plain_, BaseObj::ENEMY, Cube(-1e20f, -1e20f, -1e20f, 1));
    for (BaseObj* object : {broken, near, far}) {
        ASSERT_TRUE(broadPhase_.Add(*object));
    }
    broadPhase_.Update();
    EXPECT_EQ(broadPhase_.GetOverlapCount(*broken, *near), 0u);
    ASSERT_EQ(broadPhase_.GetPairs().size(), 1u);
    policy_.boxes[broken] = Cube(0, 0, 0, 2);
    broadPhase_.Update();
    EXPECT_EQ(broadPhase_.GetOverlapCount(*broken, *near), 3u);
    EXPECT_EQ(broadPhase_.GetOverlapCount(*broken, *far), 0u);
}

// 2100 cubes spaced 10 apart from x = 1000, then a moving cube at the origin and a static one at x
// = 3. The last crowd cube sits at 1000 + 2099 × 10 = 21990. The result count never exceeds the
// given capacity: 1 gives 1 and 0 gives 0.
TEST_F(BroadPhaseTest, TheSphereQuerySeesTheWholeTableAndCanSkipStaticObjects) {
    // More objects than the table's first size: the query finds those past it too.
    std::vector<BaseObj*> crowd;
    for (int i = 0; i < 2100; ++i) {
        crowd.push_back(
            Make<MovingObj>(plain_, BaseObj::FRIENDLY, Cube(1000.0f + static_cast<float>(i) * 10.0f, 0, 0, 1)));
        ASSERT_TRUE(broadPhase_.Add(*crowd.back()));
    }
    BaseObj* moving = Make<MovingObj>(plain_, BaseObj::ENEMY, Cube(0, 0, 0, 1));
    BaseObj* still = Make<StaticObj>(plain_, BaseObj::ENEMY, Cube(3, 0, 0, 1));
    ASSERT_TRUE(broadPhase_.Add(*moving));
    ASSERT_TRUE(broadPhase_.Add(*still));
    broadPhase_.Update();
    BaseObj* found[8] = {};
    ASSERT_EQ(broadPhase_.FindInSphere(found, 8, {0, 0, 0}, 10.0f, false), 2u);
    EXPECT_EQ(found[0], moving);
    EXPECT_EQ(found[1], still);
    // Passing true leaves out the StaticObj, so only the moving cube is found.
    ASSERT_EQ(broadPhase_.FindInSphere(found, 8, {0, 0, 0}, 10.0f, true), 1u);
    EXPECT_EQ(found[0], moving);
    EXPECT_EQ(broadPhase_.FindInSphere(found, 1, {0, 0, 0}, 10.0f, false), 1u);
    EXPECT_EQ(broadPhase_.FindInSphere(found, 0, {0, 0, 0}, 10.0f, false), 0u);
    ASSERT_EQ(broadPhase_.FindInSphere(found, 8, {1000.0f + 2099 * 10.0f, 0, 0}, 2.0f, false), 1u);
    EXPECT_EQ(found[0], crowd.back());
}

}  // namespace

}  // namespace broad_phase_test
