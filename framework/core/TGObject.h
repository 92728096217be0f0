#pragma once
// TGObject: the root of the framework's objects; each carries a unique 32-bit object id under
// which one process-wide id map finds it again, a numeric type id with an is-a test, and a
// stream form.

#include <cstddef>
#include <cstdint>
#include <mutex>

class TGStream;

// Object ids and the maps that find objects by them may be used from any thread: construction
// and destruction take RegistryMutex(). Everything else about an object belongs to the thread
// that uses it (the main thread for handler objects and timers).
class TGObject {
public:
    static constexpr std::int32_t TYPE_ID = 2;
    // Written for "no object" and never given as a fresh id, since streams use it for the
    // discard destination and the any-object filter.
    static constexpr std::uint32_t RESERVED_ID = 0xFFFFFFFFu;

    // objectId 0 takes a fresh id: the counter's value (the counter then moves on; 0, RESERVED_ID
    // and ids that are live are passed over). An explicit id N is kept, and when the counter is
    // not above N (N read as signed 32-bit) the counter moves to N + 1, so later fresh ids pass
    // ids read from files or received from the network. An explicit id that is already live is
    // kept by the new object but not entered in the id map (the live object stays findable); it
    // is logged.
    explicit TGObject(std::uint32_t objectId = 0);
    TGObject(const TGObject&) = delete;
    TGObject& operator=(const TGObject&) = delete;

    // Detaches every event that names this object (a source becomes none, a destination the
    // discard value), then leaves the id map, but only where the map's entry is this object.
    virtual ~TGObject();

    // --- Type and names ---
    virtual std::int32_t GetTypeId() const { return TYPE_ID; }
    // True for the class's own type id and those of its bases.
    virtual bool IsA(std::int32_t typeId) const { return typeId == TYPE_ID; }
    // Returns GetClassName(); the caller's buffer is left as it was.
    virtual const char* GetDebugText(char* buffer, std::size_t capacity) const;
    virtual const char* GetClassName() const { return "TGObject"; }
    // Every class answers these two as the root does.
    const char* GetPointerTypeName() const { return "_p_TGObject"; }
    const char* GetSmartPointerTypeName() const { return "TGObjectPtr"; }

    // --- Stream form ---
    // Writes the type id (32-bit) and the object id (unsigned 32-bit); false when the stream
    // took fewer bytes. Every subclass's write begins with its base's write.
    virtual bool SaveToStream(TGStream& stream) const;
    // Reads nothing (the type id and object id belong to whoever creates the object): true.
    virtual bool LoadFromStream(TGStream& stream);
    // True when every reference read from a stream can be turned into an object.
    virtual bool CanResolveReferences();
    // Turns the ids read from a stream into objects; the root has none.
    virtual void ResolveReferences();

    std::uint32_t GetObjectId() const { return objectId_; }

    // --- The id map and the counter (any thread) ---
    // The value the next fresh id starts its search at.
    static std::uint32_t GetNextObjectId();
    // Objects entered in the id map; 0 while there is no map.
    static std::uint32_t GetLiveObjectCount();
    // Whether the id map exists (it is made by the first construction).
    static bool HasIdMap();
    // Exit clean-up: from now on the map is deleted as soon as it is empty (at once when it
    // already is); a later construction makes a new one.
    static void ReleaseIdMap();
    // Guards the id map and counter, the live-event map and the event back-references.
    static std::recursive_mutex& RegistryMutex();

private:
    std::uint32_t objectId_ = 0;
};

// The object entered under the id, or null.
TGObject* FindObjectById(std::uint32_t objectId);

// Downcast by type id: the object as T when it answers IsA(T::TYPE_ID), else null (null gives null).
template <typename T>
T* TGObjectCast(TGObject* object) {
    return object != nullptr && object->IsA(T::TYPE_ID) ? static_cast<T*>(object) : nullptr;
}
