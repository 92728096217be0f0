/*
 * Keeps the object types by name, owning each record through a raw pointer in a string map that
 * ignores case. Load reads records one by one and replaces any of the same name; CreateObject,
 * FillPools and EmptyPools reach the object factory or each record's pool.
 */
#include "game/world/library/ObjStatsTable.h"

#include <memory>
#include <vector>

#include "framework/data/TGImporter.h"
#include "game/world/library/GameDataFiles.h"
#include "game/world/library/ObjStats.h"
#include "game/world/objects/ObjectFactory.h"

ObjStatsTable::ObjStatsTable() { records_.SetCaseSensitive(false); }

ObjStatsTable::~ObjStatsTable() { DeleteAll(); }

bool ObjStatsTable::Load(const char* fileName) {
    // A missing file leaves the table empty; the game goes on without it.
    ReadGameDataFile(*this, fileName);
    return true;
}

bool ObjStatsTable::Load(TGDataReader& reader) {
    if (!reader.EnterElement("TypeStats")) {
        return true;
    }
    while (reader.EnterElement("Type")) {
        auto record = std::make_unique<ObjStats>();
        if (record->Read(reader)) {
            ObjStats* replaced = nullptr;
            // The old record is looked up first so it can be deleted once the new one has taken
            // its key; when SetAt fails, the unique pointer deletes the new record instead.
            records_.Lookup(record->name.c_str(), replaced);
            if (records_.SetAt(record->name.c_str(), record.get())) {
                record.release();
                delete replaced;
            }
        }
        reader.LeaveElement();
    }
    reader.LeaveElement();
    return true;
}

ObjStats* ObjStatsTable::Find(const char* name) const {
    ObjStats* record = nullptr;
    return name != nullptr && records_.Lookup(name, record) ? record : nullptr;
}

BaseObj* ObjStatsTable::CreateObject(const char* name, WorldServices* world) {
    ObjStats* record = Find(name);
    return record != nullptr ? ObjectFactory::AcquireObject(*record, world) : nullptr;
}

void ObjStatsTable::FillPools(WorldServices* world) {
    ForEach([world](ObjStats& record) { ObjectFactory::CreatePool(record, world); });
}

void ObjStatsTable::EmptyPools() {
    ForEach([](ObjStats& record) { record.EmptyPool(); });
}

void ObjStatsTable::DeleteAll() {
    // Pointers are gathered and the map emptied before anything is deleted, so the walk over the
    // map never meets a deleted record.
    std::vector<ObjStats*> records;
    ForEach([&records](ObjStats& record) { records.push_back(&record); });
    records_.RemoveAll();
    for (ObjStats* record : records) {
        delete record;
    }
}
