// The collision broad phase's frame (boxes moved, axes sorted, pairs kept and handed over) against
// testing every pair of boxes, with the same boxes, pair filter and hand-over, for objects that
// move a little each frame (as a mission's objects do) at 100, 1,000 and 4,000 objects. Before
// anything is timed, both are checked to hand over the same pairs.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "game/world/library/ObjStats.h"
#include "game/world/mission/BroadPhase.h"
#include "game/world/mission/CollisionPairs.h"
#include "game/world/objects/MovingObj.h"
#include "game/world/objects/StaticObj.h"

namespace {

using Box = BroadPhase::Box;

// Objects at even density (a handful of neighbours each), a fifth of them static, on two sides,
// each drifting along its own velocity and turning back at the edge of the space.
class Field : public BroadPhase::Policy {
public:
    explicit Field(int count) {
        type_.collidable = true;
        std::mt19937 random(7u + static_cast<unsigned>(count));
        std::uniform_real_distribution<float> unit(0.0f, 1.0f);
        extent_ = 40.0f * std::cbrt(static_cast<float>(count));
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<BaseObj> object;
            if (i % 5 == 0) {
                object = std::make_unique<StaticObj>(&type_);
            } else {
                object = std::make_unique<MovingObj>(&type_);
            }
            object->SetSide(i % 2);
            Body body;
            body.object = object.get();
            for (int axis = 0; axis < 3; ++axis) {
                body.at[axis] = unit(random) * extent_;
                body.velocity[axis] = i % 5 == 0 ? 0.0f : (unit(random) - 0.5f) * 0.8f;
            }
            body.half = 2.0f + 2.0f * unit(random);
            index_[object.get()] = bodies_.size();
            bodies_.push_back(body);
            objects_.push_back(std::move(object));
        }
    }

    // One frame's movement.
    void Move() {
        for (Body& body : bodies_) {
            for (int axis = 0; axis < 3; ++axis) {
                body.at[axis] += body.velocity[axis];
                if (body.at[axis] < 0.0f || body.at[axis] > extent_) {
                    body.velocity[axis] = -body.velocity[axis];
                }
            }
        }
    }

    Box GetBox(BaseObj& object) override { return BoxOf(bodies_[index_.at(&object)]); }
    bool MayCollide(BaseObj& a, BaseObj& b) override { return CollisionPairs::PairFilter(a, b); }
    void ProcessPair(BaseObj& a, BaseObj& b) override {
        ++processed;
        benchmark::DoNotOptimize(&a);
        benchmark::DoNotOptimize(&b);
        if (handedOver != nullptr) {
            handedOver->insert(std::minmax<const BaseObj*>(&a, &b));
        }
    }

    // Every pair tested: box overlap, then the filter, then the hand-over. The boxes come through
    // the policy's own accessor, as the broad phase takes them.
    void BruteForce() {
        std::vector<Box> boxes(bodies_.size());
        for (std::size_t i = 0; i < bodies_.size(); ++i) {
            boxes[i] = GetBox(*bodies_[i].object);
        }
        for (std::size_t i = 0; i < bodies_.size(); ++i) {
            for (std::size_t j = i + 1; j < bodies_.size(); ++j) {
                if (Overlap(boxes[i], boxes[j]) && CollisionPairs::PairFilter(*bodies_[i].object, *bodies_[j].object)) {
                    ProcessPair(*bodies_[i].object, *bodies_[j].object);
                }
            }
        }
    }

    const std::vector<std::unique_ptr<BaseObj>>& Objects() const { return objects_; }
    std::uint64_t processed = 0;
    // When set, every pair handed over, lower address first.
    std::set<std::pair<const BaseObj*, const BaseObj*>>* handedOver = nullptr;

private:
    struct Body {
        BaseObj* object = nullptr;
        float at[3] = {0, 0, 0};
        float velocity[3] = {0, 0, 0};
        float half = 1.0f;
    };
    static Box BoxOf(const Body& body) {
        Box box;
        for (int axis = 0; axis < 3; ++axis) {
            box.lo[axis] = body.at[axis] - body.half;
            box.hi[axis] = body.at[axis] + body.half;
        }
        return box;
    }
    static bool Overlap(const Box& a, const Box& b) {
        for (int axis = 0; axis < 3; ++axis) {
            if (a.hi[axis] < b.lo[axis] || b.hi[axis] < a.lo[axis]) {
                return false;
            }
        }
        return true;
    }

    ObjStats type_;
    float extent_ = 0.0f;
    std::vector<Body> bodies_;
    std::unordered_map<const BaseObj*, std::size_t> index_;
    std::vector<std::unique_ptr<BaseObj>> objects_;
};

// Whether the two ways hand over the same pairs for a few frames of `count` objects, found once per
// count before anything is timed.
bool SamePairs(benchmark::State& state) {
    static std::map<std::int64_t, std::string> checked;
    const std::int64_t count = state.range(0);
    if (!checked.contains(count)) {
        Field field(static_cast<int>(count));
        BroadPhase broadPhase(field);
        for (const std::unique_ptr<BaseObj>& object : field.Objects()) {
            broadPhase.Add(*object);
        }
        broadPhase.Update();
        std::string difference;
        for (int frame = 0; frame < 3 && difference.empty(); ++frame) {
            field.Move();
            std::set<std::pair<const BaseObj*, const BaseObj*>> swept;
            std::set<std::pair<const BaseObj*, const BaseObj*>> tested;
            field.handedOver = &swept;
            broadPhase.Update();
            field.handedOver = &tested;
            field.BruteForce();
            field.handedOver = nullptr;
            if (swept != tested) {
                difference = "the broad phase hands over " + std::to_string(swept.size()) + " pairs, every pair " +
                             std::to_string(tested.size());
            }
        }
        broadPhase.RemoveAll();
        checked[count] = difference;
    }
    if (!checked[count].empty()) {
        state.SkipWithError(checked[count].c_str());
        return false;
    }
    return true;
}

void BM_SweepAndPrune(benchmark::State& state) {
    if (!SamePairs(state)) {
        return;
    }
    Field field(static_cast<int>(state.range(0)));
    BroadPhase broadPhase(field);
    for (const std::unique_ptr<BaseObj>& object : field.Objects()) {
        broadPhase.Add(*object);
    }
    broadPhase.Update();
    for (auto _ : state) {
        field.Move();
        broadPhase.Update();
    }
    state.counters["pairs"] = static_cast<double>(broadPhase.GetPairs().size());
    broadPhase.RemoveAll();
}

void BM_BruteForce(benchmark::State& state) {
    if (!SamePairs(state)) {
        return;
    }
    Field field(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        field.Move();
        field.BruteForce();
    }
}

constexpr int kRepetitions = 3;
BENCHMARK(BM_SweepAndPrune)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions);
BENCHMARK(BM_BruteForce)->Arg(100)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    constexpr std::array<halvorn::bench::RatioPair, 3> pairs{{
        {"BM_SweepAndPrune/100", "BM_BruteForce/100", halvorn::bench::Informative(),
         "(few objects: the sort's bookkeeping against a handful of tests each)"},
        {"BM_SweepAndPrune/1000", "BM_BruteForce/1000", halvorn::bench::AtMost(0.2)},
        {"BM_SweepAndPrune/4000", "BM_BruteForce/4000", halvorn::bench::Informative(),
         "(the brute force grows with the square of the count)"},
    }};
    return halvorn::bench::RunAndPrintRatios(argc, argv, pairs);
}
