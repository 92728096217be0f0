#include "framework/core/TGLoadedObjectMap.h"

#include "framework/containers/TGTMap.h"

namespace {

TGTMap<std::uint32_t, TGObject*>& Map() {
    static TGTMap<std::uint32_t, TGObject*> map;
    return map;
}

}  // namespace

bool TGLoadedObjectMap::Enter(std::uint32_t storedId, TGObject* object) {
    return object != nullptr && Map().SetAt(storedId, object);
}

bool TGLoadedObjectMap::Remove(std::uint32_t storedId, const TGObject* object) {
    TGObject* entered = nullptr;
    return object != nullptr && Map().Lookup(storedId, entered) && entered == object && Map().Remove(storedId);
}

TGObject* TGLoadedObjectMap::Find(std::uint32_t storedId) {
    TGObject* object = nullptr;
    Map().Lookup(storedId, object);
    return object;
}

std::uint32_t TGLoadedObjectMap::GetCount() { return Map().GetCount(); }

void TGLoadedObjectMap::RemoveAll() { Map().RemoveAll(); }
