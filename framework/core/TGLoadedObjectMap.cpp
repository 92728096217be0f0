/*
 * Maps ids stored in loaded data to the objects made for them, using one function-local static map
 * that all callers share. Enter and Remove refuse a null object.
 */
#include "framework/core/TGLoadedObjectMap.h"

#include "framework/containers/TGTMap.h"

namespace {

TGTMap<std::uint32_t, TGObject*>& LoadedObjects() {
    static TGTMap<std::uint32_t, TGObject*> map;
    return map;
}

}  // namespace

bool TGLoadedObjectMap::Enter(std::uint32_t storedId, TGObject* object) {
    return object != nullptr && LoadedObjects().SetAt(storedId, object);
}

bool TGLoadedObjectMap::Remove(std::uint32_t storedId, const TGObject* object) {
    TGObject* entered = nullptr;
    // Removes only while the id still maps to this very object, so an object entered later under
    // the same id is not removed by an older one.
    return object != nullptr && LoadedObjects().Lookup(storedId, entered) && entered == object &&
           LoadedObjects().Remove(storedId);
}

TGObject* TGLoadedObjectMap::Find(std::uint32_t storedId) {
    TGObject* object = nullptr;
    LoadedObjects().Lookup(storedId, object);
    return object;
}

std::uint32_t TGLoadedObjectMap::GetCount() { return LoadedObjects().GetCount(); }

void TGLoadedObjectMap::RemoveAll() { LoadedObjects().RemoveAll(); }
