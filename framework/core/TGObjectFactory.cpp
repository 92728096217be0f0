/*
 * Keeps the type-id-to-create-function table and rebuilds objects from their stream form.
 * ReadObject reads the header that TGObject::SaveToStream writes, makes the object through
 * CreateObjectByTypeId and lets the new object read the rest.
 */
#include "framework/core/TGObjectFactory.h"

#include <new>

#include "framework/containers/TGTMap.h"
#include "framework/core/TGObject.h"
#include "framework/core/TGStreamValues.h"

namespace {

using FactoryMap = TGTMap<std::int32_t, TGCreateFunction>;

FactoryMap& FactoryTable() {
    // A function-local static, built on its first call, so it exists whatever the order of static
    // initialisation.
    static FactoryMap map;
    return map;
}

}  // namespace

bool TGObjectFactory::Register(std::int32_t typeId, TGCreateFunction create) {
    return create != nullptr && FactoryTable().SetAt(typeId, create);
}

bool TGObjectFactory::Unregister(std::int32_t typeId) { return FactoryTable().Remove(typeId); }

TGCreateFunction TGObjectFactory::Find(std::int32_t typeId) {
    TGCreateFunction create = nullptr;
    FactoryTable().Lookup(typeId, create);
    return create;
}

TGObject* TGObjectFactory::ReadObject(TGStream& stream) {
    std::int32_t typeId = 0;
    std::uint32_t objectId = 0;
    if (!TGStreamValues::ReadI32(stream, typeId) || !TGStreamValues::ReadU32(stream, objectId)) {
        return nullptr;
    }
    // The stored id goes to the constructor, so the object keeps its file id and moves the
    // fresh-id counter past it.
    TGObject* object = CreateObjectByTypeId(typeId, objectId);
    if (object != nullptr && !object->LoadFromStream(stream)) {
        // Deleting the half-read object takes it out of the id map again.
        delete object;
        return nullptr;
    }
    return object;
}

TGObject* CreateObjectByTypeId(std::int32_t typeId, std::uint32_t objectId) {
    const TGCreateFunction create = TGObjectFactory::Find(typeId);
    return create != nullptr ? create(objectId) : nullptr;
}
