#pragma once
// TGObjectFactory: the type-id factory, a map from type id to create function through which
// objects read from files and events received from the network are rebuilt.

#include <cstdint>
#include <new>

class TGObject;
class TGStream;

// Makes an object of one class; objectId 0 asks for a fresh id. Null when memory runs out.
using TGCreateFunction = TGObject* (*)(std::uint32_t objectId);

// Registration happens on the main thread while the modules are created, before any other
// thread creates objects by type id.
class TGObjectFactory {
public:
    // Registers (or replaces) the create function of a type id; false when memory runs out or
    // the function is null.
    static bool Register(std::int32_t typeId, TGCreateFunction create);
    // Removes the type id's create function; false when it had none.
    static bool Unregister(std::int32_t typeId);
    // The create function of the type id, or null.
    static TGCreateFunction Find(std::int32_t typeId);

    // Rebuilds one object from its stream form: reads the type id and the object id (32-bit
    // each), creates the object with both, and lets it read the rest. Null (and nothing left
    // behind) when the fields are short, the type id has no create function or the object's
    // read fails. References stay unresolved: the caller calls CanResolveReferences and
    // ResolveReferences once every object of the stream has been read.
    static TGObject* ReadObject(TGStream& stream);
};

// The object made by the create function registered for the type id, or null when there is none
// or it fails.
TGObject* CreateObjectByTypeId(std::int32_t typeId, std::uint32_t objectId);

// The create function of a class that has a constructor taking the object id.
template <typename T>
TGObject* TGCreateObject(std::uint32_t objectId) {
    return new (std::nothrow) T(objectId);
}
