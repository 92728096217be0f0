/*
 * Keeps the loaded text tables in one list of table and use count pairs, built on first use and
 * freed when the program ends. Acquire finds a table by its exact file name, or loads and appends
 * it with a count of 1; Release lowers the count and, when asked, deletes the table at 0;
 * ReleaseAll deletes them all. SaveToStream writes names and counts, and LoadFromStream acquires
 * each named table again and restores its count.
 */
#include "framework/data/TGStringTableRegistry.h"

#include <algorithm>
#include <vector>

#include "framework/data/TGStringTable.h"
#include "framework/files/TGStream.h"
#include "framework/memory/TGMemory.h"

namespace {

// The list owns the table; it is deleted when the entry leaves the list.
struct Registered {
    TGStringTable* table;
    std::int32_t uses;
};

// Frees what it still holds when the program ends.
struct Tables {
    std::vector<Registered> list;
    // Tables released or cleared earlier are no longer in the list, so none is deleted twice.
    ~Tables() {
        for (const Registered& r : list) {
            delete r.table;
        }
    }
};

std::vector<Registered>& List() {
    static Tables tables;
    return tables.list;
}

Registered* Find(const TGStringTable* table) {
    for (Registered& r : List()) {
        if (r.table == table) {
            return &r;
        }
    }
    return nullptr;
}

}  // namespace

TGStringTable* TGStringTableRegistry::Acquire(const char* fileName, bool countUse) {
    if (fileName == nullptr) {
        return nullptr;
    }
    for (Registered& r : List()) {
        if (r.table->GetFileName() == fileName) {
            // With countUse unset a found table is returned unchanged; LoadFromStream relies on
            // this and then sets the stored count.
            if (countUse) {
                ++r.uses;
            }
            return r.table;
        }
    }
    auto* table = new TGStringTable;
    // Load has already traced why; nothing is registered.
    if (!table->Load(fileName)) {
        delete table;
        return nullptr;
    }
    List().push_back({table, 1});
    return table;
}

void TGStringTableRegistry::Release(TGStringTable* table, bool destroy) {
    Registered* r = Find(table);
    if (r == nullptr) {
        return;
    }
    // Clamped, so a release of a table at 0 keeps it at 0 and may still delete it.
    r->uses = std::max(r->uses - 1, 0);
    if (r->uses == 0 && destroy) {
        std::vector<Registered>& list = List();
        // The index is taken from r before the erase, which invalidates r; the delete then uses
        // the argument.
        list.erase(list.begin() + (r - list.data()));
        delete table;
    }
}

void TGStringTableRegistry::ReleaseAll() {
    std::vector<Registered>& list = List();
    for (Registered& r : list) {
        r.uses = 0;
    }
    for (const Registered& r : list) {
        delete r.table;
    }
    list.clear();
}

std::int32_t TGStringTableRegistry::GetUseCount(const TGStringTable* table) {
    const Registered* r = Find(table);
    return r != nullptr ? r->uses : -1;
}

void TGStringTableRegistry::SetUseCount(TGStringTable* table, std::int32_t count) {
    Registered* r = Find(table);
    if (r != nullptr) {
        r->uses = std::max(count, 0);
    }
}

std::uint32_t TGStringTableRegistry::GetCount() { return static_cast<std::uint32_t>(List().size()); }

bool TGStringTableRegistry::SaveToStream(TGStream& stream) {
    const std::vector<Registered>& list = List();
    // The && chain stops writing after the first failed write.
    bool ok = stream.WriteInt(static_cast<std::int32_t>(list.size())) == 4;
    for (const Registered& r : list) {
        const std::string& name = r.table->GetFileName();
        // An empty name is written as null; LoadFromStream skips null names.
        ok = ok && stream.WriteCString(name.empty() ? nullptr : name.c_str()) > 0;
        ok = ok && stream.WriteInt(r.uses) == 4;
    }
    return ok;
}

bool TGStringTableRegistry::LoadFromStream(TGStream& stream) {
    // Plain reads, so that data that end early are a failure here rather than an exception.
    auto readInt = [&stream](std::int32_t& value) {
        std::uint8_t bytes[4];
        if (stream.Read(bytes, 4) != 4) {
            return false;
        }
        // Little-endian, as the table files; the top byte is widened so the shift does not
        // overflow int.
        value = static_cast<std::int32_t>(bytes[0] | bytes[1] << 8 | bytes[2] << 16 |
                                          static_cast<std::uint32_t>(bytes[3]) << 24);
        return true;
    };
    std::int32_t count = 0;
    if (!readInt(count) || count < 0) {
        return false;
    }
    for (std::int32_t i = 0; i < count; ++i) {
        char* name = stream.ReadNewString();
        std::int32_t uses = 0;
        if (!readInt(uses) || uses < 0) {
            // The name is freed before leaving, as on every later path.
            TGFree(name);
            return false;
        }
        if (name == nullptr) {
            continue;  // a table without a name was never loaded from a file
        }
        TGStringTable* table = Acquire(name, false);
        TGFree(name);
        if (table == nullptr) {
            return false;
        }
        // The stored count replaces whatever the table had, including the 1 it got on loading.
        SetUseCount(table, uses);
    }
    return true;
}
