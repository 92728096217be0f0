#pragma once
// TGLoadedObjectMap: while data files are read, the objects that loaders created, under the
// object ids stored in the files, so that references between them can be resolved.

#include <cstdint>

class TGObject;

// Main thread only. The map neither owns the objects nor notices their destruction: loaders use
// it while they read, and it is emptied whenever the object module starts.
class TGLoadedObjectMap {
public:
    // Enters (or replaces) the object under the stored id; false for a null object or when
    // memory runs out.
    static bool Enter(std::uint32_t storedId, TGObject* object);
    // Takes the entry under the stored id out when it is `object` (an object that goes away while
    // entered calls it); false when it was not there.
    static bool Remove(std::uint32_t storedId, const TGObject* object);
    // The object entered under the stored id, or null.
    static TGObject* Find(std::uint32_t storedId);
    static std::uint32_t GetCount();
    static void RemoveAll();
};
