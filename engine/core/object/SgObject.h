#pragma once
// Base of every streamable engine object: type record, scene-file loading and saving, deep cloning,
// equality and debug viewer lines.

#include <cstddef>

#include "engine/core/object/SgClassInfo.h"
#include "engine/core/object/SgLoadPool.h"
#include "engine/core/object/SgRefObject.h"
#include "engine/core/object/SgViewerStrings.h"

class SgStream;

class SgObject : public SgRefObject {
public:
    static constexpr SgClassInfo kClassInfo{"SgObject", nullptr};

    SgObject() = default;
    ~SgObject() override = default;

    // Engine objects made while a scene load is open on the thread come from the load's pool
    // (SgLoadPool); all others from the heap.
    static void* operator new(std::size_t size) { return SgLoadPool::Allocate(size); }
    static void operator delete(void* object) noexcept { SgLoadPool::Release(object); }

    // The type record of the object's class.
    virtual const SgClassInfo& GetClassInfo() const { return kClassInfo; }
    // A copy made by the object's class. The base returns the object itself, so classes that do
    // not override it (shared data) are shared by clones rather than copied.
    virtual SgObject* CreateClone() { return this; }
    // Reads the object's record after its class name. The base part: in files older than 3.3.0.7
    // one identity word, recorded in the stream's address map; then the object is appended to the
    // stream's object table (the table holds a reference). A short read fails the load.
    virtual void LoadFromStream(SgStream& stream);
    // Resolves the link ids kept while loading. The base does nothing.
    virtual void LinkFromStream(SgStream& stream) {}
    // Registers the object for saving; false when it was registered with this stream before.
    virtual bool RegisterForSave(SgStream& stream);
    // Writes the object's record: the base part is the class name as a length-prefixed string.
    virtual void SaveToStream(SgStream& stream);
    // False for null; at this level true exactly when both objects have the same class name.
    virtual bool IsEqualTo(const SgObject* other) const;
    // Appends "--- SgObject ---", "this = %p" and "m_uiRefCount = %u".
    virtual void AddViewerStrings(SgViewerStrings& lines) const;
    // Called on the source objects after a whole graph was copied; repairs references of the
    // copies that need the complete clone map. The base does nothing.
    virtual void FixupClone() {}
    // Called once per loaded object after every object of the file was linked.
    virtual void PostLinkObject() {}

    // True when the object's class is `record` or derives from it.
    bool IsDerivedFrom(const SgClassInfo& record) const { return GetClassInfo().IsDerivedFrom(record); }
    // True when the object's class is exactly `record`.
    bool IsExactly(const SgClassInfo& record) const { return &GetClassInfo() == &record; }
    // The object when it derives from `record`, else null.
    SgObject* CastTo(const SgClassInfo& record) { return IsDerivedFrom(record) ? this : nullptr; }
    const SgObject* CastTo(const SgClassInfo& record) const { return IsDerivedFrom(record) ? this : nullptr; }

    // Deep copy of the object graph below this object, returned with reference count 0. Objects
    // referenced twice are copied once; shared data objects stay shared. Copies are made with
    // CreateClone while one program-wide clone map records each source and its copy; afterwards
    // FixupClone runs on this (source) object.
    SgObject* Clone();
    // Records `copy` as the copy of `source` in the current clone map; every CopyMembersTo calls
    // it first. Does nothing outside a Clone call.
    static void RecordClone(const SgObject* source, SgObject* copy);
    // The copy recorded for `source` during the current Clone call, or null.
    static SgObject* FindClone(const SgObject* source);
};

// Safe downcast of an engine object by type record: null when `object` is null or not a T.
template <class T>
T* SgDynamicCast(SgObject* object) {
    return object != nullptr && object->IsDerivedFrom(T::kClassInfo) ? static_cast<T*>(object) : nullptr;
}
template <class T>
const T* SgDynamicCast(const SgObject* object) {
    return object != nullptr && object->IsDerivedFrom(T::kClassInfo) ? static_cast<const T*>(object) : nullptr;
}
