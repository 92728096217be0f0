/*
 * Keeps a flat list of handler records that is searched linearly, either by HashString value or by
 * function address. The name's text is stored next to its hash. The list is allocated once on the
 * heap and never deleted; Clear empties it and gives its memory back.
 */
#include "framework/core/TGHandlerFunctionRegistry.h"

#include <new>
#include <string>
#include <vector>

#include "framework/containers/HashString.h"
#include "framework/trace/TGTrace.h"

namespace {

// Records grow four at a time, as the program registers its handlers a few per class.
constexpr std::size_t kGrowStep = 4;

struct Record {
    TGHandlerFunction function = nullptr;
    std::uint32_t hash = 0;
    // Register always stores 1 here.
    std::uint8_t kind = 1;
    // Kept to tell a repeated name from a different name with the same hash.
    std::string name;
};

// Never destroyed: the event manager, itself a static, frees the records when it ends.
std::vector<Record>& Records() {
    static std::vector<Record>* const records = new std::vector<Record>();
    return *records;
}

// Register refuses a second name with a hash that is already held, so each hash has at most one
// record and the first match is the only one.
const Record* FindRecord(std::uint32_t hash) {
    for (const Record& record : Records()) {
        if (record.hash == hash) {
            return &record;
        }
    }
    return nullptr;
}

}  // namespace

bool TGHandlerFunctionRegistry::Register(TGHandlerFunction function, const char* name) {
    if (function == nullptr || name == nullptr) {
        return false;
    }
    const std::uint32_t hash = HashString(name);
    if (const Record* held = FindRecord(hash)) {
        // Compares the stored text with the name character by character, not by pointer.
        if (held->name == name) {
            // A repeated name keeps its first record even when a different function is passed now.
            return true;
        }
        TGTRACE(TGEVENT, "RegisterHandlerFunction: \"%s\" has the hash 0x%08X of \"%s\" and is refused\n", name, hash,
                held->name.c_str());
        return false;
    }
    std::vector<Record>& records = Records();
    try {
        // Grows by exactly kGrowStep, so with size 4 and capacity 4 it reserves 8 instead of
        // leaving growth to push_back; a bad_alloc from this or from copying the name returns
        // false.
        if (records.size() == records.capacity()) {
            records.reserve(records.size() + kGrowStep);
        }
        records.push_back(Record{function, hash, 1, name});
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

TGHandlerFunction TGHandlerFunctionRegistry::FindByName(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    const Record* record = FindRecord(HashString(name));
    // The name check means that an unregistered name whose hash matches another name's hash gives
    // null, not that other function.
    return record != nullptr && record->name == name ? record->function : nullptr;
}

TGHandlerFunction TGHandlerFunctionRegistry::FindByHash(std::uint32_t hash) {
    const Record* record = FindRecord(hash);
    // Matches by hash alone, as streams store only the hash.
    return record != nullptr ? record->function : nullptr;
}

bool TGHandlerFunctionRegistry::FindHash(TGHandlerFunction function, std::uint32_t& hash) {
    for (const Record& record : Records()) {
        // A function registered under two names gives the hash of its earlier record.
        if (record.function == function) {
            hash = record.hash;
            return true;
        }
    }
    return false;
}

std::uint32_t TGHandlerFunctionRegistry::GetCount() { return static_cast<std::uint32_t>(Records().size()); }

void TGHandlerFunctionRegistry::Clear() {
    std::vector<Record>& records = Records();
    records.clear();
    // Asks the vector to release its capacity as well as its records.
    records.shrink_to_fit();
}

bool RegisterHandlerFunction(TGHandlerFunction function, const char* name) {
    return TGHandlerFunctionRegistry::Register(function, name);
}
