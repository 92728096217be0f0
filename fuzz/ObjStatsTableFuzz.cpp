// Feeds arbitrary bytes to the object-type reader as "Data/types.xml", then makes the pools and
// an object of every type that read (classes, pool sizes, weights and sounds as the file says).

#include <cmath>
#include <cstdlib>
#include <vector>

#include "fuzz/GameDataFuzzSupport.h"
#include "fuzz/support/FuzzTarget.h"
#include "game/world/GameClasses.h"
#include "game/world/library/ObjStats.h"
#include "game/world/library/ObjStatsTable.h"
#include "tests/support/TestWorld.h"

namespace obj_stats_table_fuzz {

HALVORN_FUZZ_INITIALIZE(ObjStatsTableFuzz)(int*, char***) {
    halvorn::fuzz::EnterOwnFolder("halvorn-types-fuzz");
    RegisterWorldClasses();
    return 0;
}

HALVORN_FUZZ_TARGET(ObjStatsTableFuzz)(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 16) {
        return 0;
    }
    ObjStatsTable table;
    halvorn::fuzz::ReadXml({reinterpret_cast<const char*>(data), size},
                           [&](TGDataReader& reader) { table.Load(reader); });
    halvorn::test::TestWorld world;
    world.types = &table;
    table.FillPools(&world);
    std::vector<ObjStats*> records;
    table.ForEach([&](ObjStats& record) { records.push_back(&record); });
    for (ObjStats* record : records) {
        float sum = 0.0f;
        for (const float weight : record->batteryType) {
            if (std::isnan(weight) || weight < 0.0f) {
                std::abort();  // weights are shares
            }
            sum += weight;
        }
        if (sum > 1.0001f || record->poolSize < 0 || record->poolSize > ObjStats::kMaxPoolSize) {
            std::abort();
        }
        BaseObj* object = table.CreateObject(record->name.c_str(), &world);
        if (object != nullptr) {
            object->TakeDamage(1.0f, nullptr, 0);
            object->Update(0.0f);
            record->ReleaseObject(object);
        }
    }
    table.EmptyPools();
    return 0;
}

}  // namespace obj_stats_table_fuzz
