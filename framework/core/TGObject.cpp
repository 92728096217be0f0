#include "framework/core/TGObject.h"

#include <new>

#include "framework/containers/TGTMap.h"
#include "framework/core/TGEvent.h"
#include "framework/core/TGStreamValues.h"
#include "framework/trace/TGTrace.h"

namespace {

// Prime bucket count of the id map; the key hash is (id AND 0xFFFF) modulo the count.
constexpr std::uint16_t kIdMapBuckets = 2039;
constexpr std::int64_t kLastFreshId = 0xFFFFFFFEll;

using IdMap = TGTMap<std::uint32_t, TGObject*>;

// Constant-initialised, so objects built before main (static handler objects) find it ready.
struct IdRegistry {
    IdMap* map = nullptr;
    // While set the map stays when it becomes empty; cleared by the exit clean-up.
    bool keep = true;
    // Wider than the ids, so moving it past an explicit id never overflows.
    std::int64_t counter = 1;
};
constinit IdRegistry g_ids;

bool IsLive(std::uint32_t id) {
    TGObject* found = nullptr;
    return g_ids.map != nullptr && g_ids.map->Lookup(id, found);
}

std::uint32_t TakeFreshId() {
    for (;;) {
        const auto id = static_cast<std::uint32_t>(g_ids.counter);
        g_ids.counter = g_ids.counter >= kLastFreshId ? 1 : g_ids.counter + 1;
        if (id != 0 && id != TGObject::RESERVED_ID && !IsLive(id)) {
            return id;
        }
    }
}

// An explicit id moves the counter past itself when the counter is not above it, compared as
// signed 32-bit values (ids with the top bit set never move it).
void MoveCounterPast(std::uint32_t id) {
    const auto asSigned = static_cast<std::int64_t>(static_cast<std::int32_t>(id));
    if (g_ids.counter <= asSigned) {
        g_ids.counter = asSigned + 1;
    }
}

void Enter(TGObject* object, std::uint32_t id) {
    if (g_ids.map == nullptr) {
        g_ids.map = new (std::nothrow) IdMap(kIdMapBuckets);
    }
    if (g_ids.map == nullptr) {
        TGTRACE(TGOBJECT, "TGObject: no memory for the id map; object %u cannot be found by id\n", id);
        return;
    }
    if (IsLive(id)) {
        // Ids come from files and the network: a repeated one must not take the entry of the
        // object that holds it, or that object could no longer be found.
        TGTRACE(TGOBJECT, "TGObject: object id %u is already live; the new object is not entered\n", id);
        return;
    }
    if (!g_ids.map->SetAt(id, object)) {
        TGTRACE(TGOBJECT, "TGObject: no memory to enter object id %u\n", id);
    }
}

void Leave(const TGObject* object, std::uint32_t id) {
    if (g_ids.map == nullptr) {
        return;
    }
    TGObject* entered = nullptr;
    if (g_ids.map->Lookup(id, entered) && entered == object) {
        g_ids.map->Remove(id);
    }
    if (!g_ids.keep && g_ids.map->GetCount() == 0) {
        delete g_ids.map;
        g_ids.map = nullptr;
    }
}

}  // namespace

TGObject::TGObject(std::uint32_t objectId) {
    const std::lock_guard lock(RegistryMutex());
    if (objectId == 0) {
        objectId_ = TakeFreshId();
    } else {
        objectId_ = objectId;
        MoveCounterPast(objectId);
    }
    Enter(this, objectId_);
}

TGObject::~TGObject() {
    const std::lock_guard lock(RegistryMutex());
    TGEvent::DetachObject(this);
    Leave(this, objectId_);
}

const char* TGObject::GetDebugText(char* /*buffer*/, std::size_t /*capacity*/) const { return GetClassName(); }

bool TGObject::SaveToStream(TGStream& stream) const {
    return TGStreamValues::WriteI32(stream, GetTypeId()) && TGStreamValues::WriteU32(stream, objectId_);
}

bool TGObject::LoadFromStream(TGStream& /*stream*/) { return true; }

bool TGObject::CanResolveReferences() { return true; }

void TGObject::ResolveReferences() {}

std::uint32_t TGObject::GetNextObjectId() {
    const std::lock_guard lock(RegistryMutex());
    return static_cast<std::uint32_t>(g_ids.counter);
}

std::uint32_t TGObject::GetLiveObjectCount() {
    const std::lock_guard lock(RegistryMutex());
    return g_ids.map != nullptr ? g_ids.map->GetCount() : 0;
}

bool TGObject::HasIdMap() {
    const std::lock_guard lock(RegistryMutex());
    return g_ids.map != nullptr;
}

void TGObject::ReleaseIdMap() {
    const std::lock_guard lock(RegistryMutex());
    g_ids.keep = false;
    if (g_ids.map != nullptr && g_ids.map->GetCount() == 0) {
        delete g_ids.map;
        g_ids.map = nullptr;
    }
}

std::recursive_mutex& TGObject::RegistryMutex() {
    // Never destroyed: objects that are static themselves still lock it while the program exits.
    static std::recursive_mutex* const mutex = new std::recursive_mutex();
    return *mutex;
}

TGObject* FindObjectById(std::uint32_t objectId) {
    const std::lock_guard lock(TGObject::RegistryMutex());
    TGObject* found = nullptr;
    if (g_ids.map != nullptr) {
        g_ids.map->Lookup(objectId, found);
    }
    return found;
}
