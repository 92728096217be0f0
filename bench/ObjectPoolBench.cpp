// Handing out an object of a pooled type (the ring of ready-made objects) against building one
// from its type record (model deep-copied from the library, proxies set up, weapons mounted), for
// the generated enemy fighter.

#include <benchmark/benchmark.h>

#include <array>

#include "bench/support/BenchRatio.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/scene/SgNode.h"
#include "game/world/GameClasses.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStats.h"
#include "game/world/library/WeaponStatsTable.h"
#include "game/world/objects/BaseObj.h"
#include "game/world/objects/ObjectFactory.h"
#include "samples/game/GameModels.h"
#include "tests/support/TestWorld.h"

namespace {

// The number of ready-made objects in the ring that CreatePool builds for the type.
constexpr int kPoolSize = 16;

// The fighter's model in a library, its type and a world that offers both.
struct Fixture {
    // Only the sample model named Raider is built and added to the library; if no model has that
    // name, the library stays empty.
    Fixture() {
        RegisterEngineClasses();
        SgObjectNET::SetCloneNaming(SgObjectNET::kCloneSameName);
        for (const halvorn::samples::GameModel& model : halvorn::samples::GameModels()) {
            if (std::string(model.name) == "Raider") {
                SgStream stream;
                model.build(stream);
                models.AddScene("Raider", SgDynamicCast<SgNode>(stream.GetTopObject(0)));
            }
        }
        type.name = "Raider";
        type.model = "Raider";
        type.classId = 0x8013;
        type.hitPoints = 60.0f;
        world.models = &models;
        world.weapons = &weapons;
    }

    // Declared before world, which keeps pointers to these two.
    ModelLibrary models;
    WeaponStatsTable weapons;
    ObjStats type;
    halvorn::test::TestWorld world;
};

// Built once on first call; main calls it before the runs, so no timed loop pays for the model
// build.
Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

// Each iteration acquires an object and releases it again, so at most one object is out of the
// ring at a time. Afterwards the pool is emptied and poolSize is set back to 0 on the shared type.
void BM_AcquirePooled(benchmark::State& state) {
    Fixture& f = Shared();
    f.type.poolSize = kPoolSize;
    ObjectFactory::CreatePool(f.type, &f.world);
    for (auto _ : state) {
        BaseObj* object = ObjectFactory::AcquireObject(f.type, &f.world);
        benchmark::DoNotOptimize(object);
        f.type.ReleaseObject(object);
    }
    f.type.EmptyPool();
    f.type.poolSize = 0;
}

// Each iteration builds the fighter in full from its type record and deletes it.
void BM_CreateObject(benchmark::State& state) {
    Fixture& f = Shared();
    for (auto _ : state) {
        BaseObj* object = ObjectFactory::CreateObject(f.type, &f.world);
        benchmark::DoNotOptimize(object);
        delete object;
    }
}

constexpr int kRepetitions = 5;
BENCHMARK(BM_AcquirePooled)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions);
BENCHMARK(BM_CreateObject)->Unit(benchmark::kMicrosecond)->Repetitions(kRepetitions);

}  // namespace

// The aim is that a pooled hand-out costs at most 5 % of a full build, which means it must be at
// least 20 times faster.
int main(int argc, char** argv) {
    Shared();
    constexpr std::array<halvorn::bench::RatioPair, 1> pairs{{
        {"BM_AcquirePooled", "BM_CreateObject", halvorn::bench::AtMost(0.05)},
    }};
    return halvorn::bench::RunAndPrintRatios(argc, argv, pairs);
}
