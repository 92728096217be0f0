#pragma once
// ObjStatsTable: the object types of "Data/types.xml" by name, and the objects made from them
// (through the object factory and the types' pools).

#include <cstdint>

#include "framework/containers/TGTStringMap.h"

class BaseObj;
class ObjStats;
class TGDataReader;
class WorldServices;

// Main thread only. Owns its records; type names are compared without regard to case.
class ObjStatsTable {
public:
    static constexpr std::uint16_t kBuckets = 37;

    ObjStatsTable();
    // Deletes every record.
    ~ObjStatsTable();
    ObjStatsTable(const ObjStatsTable&) = delete;
    ObjStatsTable& operator=(const ObjStatsTable&) = delete;

    // Reads every "Type" element under "TypeStats" of the data file `fileName`. A record that
    // reads replaces one of the same name; one that does not is dropped. Always true: a missing
    // file or root element leaves the table as it was.
    bool Load(const char* fileName);
    bool Load(TGDataReader& reader);

    // The record of a type name, or null.
    ObjStats* Find(const char* name) const;
    // An object of the named type (from its pool when it has one); null for an unknown name or
    // when none can be made.
    BaseObj* CreateObject(const char* name, WorldServices* world);
    // Fills the pool of every record for a world that is being built.
    void FillPools(WorldServices* world);
    // Deletes every pooled object of every record.
    void EmptyPools();
    // Deletes every record.
    void DeleteAll();

    std::uint32_t GetCount() const { return records_.GetCount(); }
    // Calls visit(record) for every record, in the map's order.
    template <class Visit>
    void ForEach(Visit&& visit) const {
        auto position = records_.GetStartPosition();
        while (position != nullptr) {
            const char* key = nullptr;
            ObjStats* record = nullptr;
            records_.GetNext(position, key, record);
            visit(*record);
        }
    }

private:
    TGTStringMap<ObjStats*> records_{kBuckets};
};
