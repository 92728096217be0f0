/*
 * Keeps the process-wide registries behind events, both guarded by TGObject's registry mutex and
 * created on first use. The live-event map, from object id to event, is filled by the constructor
 * and emptied by the destructor. The back-reference map, from handler object to the events naming
 * it, is kept by the locked setters and walked by DetachObject. The full stream form stores ids
 * that ResolveReferences later turns back into objects. The network form can shorten the type id
 * to an index in a sorted class table.
 */
#include "framework/core/TGEvent.h"

#include <algorithm>
#include <new>
#include <vector>

#include "framework/containers/TGTList.h"
#include "framework/containers/TGTMap.h"
#include "framework/core/TGEventHandlerObject.h"
#include "framework/core/TGEventManager.h"
#include "framework/core/TGObjectFactory.h"
#include "framework/core/TGStreamValues.h"
#include "framework/trace/TGTrace.h"

namespace {

// Bucket count of the back-reference map, keyed by the object's address.
constexpr std::uint16_t kReferenceBuckets = 251;

using LiveEventMap = TGTMap<std::uint32_t, TGEvent*>;
using ReferenceList = TGTList<TGEvent*>;
using ReferenceMap = TGTMap<const TGObject*, ReferenceList*>;

// All three guarded by TGObject::RegistryMutex(); constant-initialised.
struct EventRegistry {
    // Created by the first event and freed only once it is empty and ReleaseLiveEventMap has
    // cleared keepLive.
    LiveEventMap* live = nullptr;
    bool keepLive = true;
    // Created by the first AddReference and deleted when its last list is removed, so
    // HasReferenceMap tells whether any event names any object.
    ReferenceMap* references = nullptr;
};
// constinit makes these pointers null before any dynamic initialiser runs, so an event built
// during static initialisation meets a consistent registry.
constinit EventRegistry g_events;

TGObject* DiscardMarker() { return reinterpret_cast<TGObject*>(~std::uintptr_t{0}); }

bool IsObject(const TGObject* object) { return object != nullptr && object != DiscardMarker(); }

// Kept sorted by SetNetworkEventClasses; WriteClass's binary search and ReadClass's indexing rely
// on that order.
std::vector<std::int32_t>& NetworkClasses() {
    static std::vector<std::int32_t> classes;
    return classes;
}

// Appends the event to the object's list, creating the map or the list as needed. When an
// allocation fails, the reference is not recorded and the event is absent from that object's list.
void AddReference(const TGObject* object, TGEvent* event) {
    if (g_events.references == nullptr) {
        g_events.references = new (std::nothrow) ReferenceMap(kReferenceBuckets);
        if (g_events.references == nullptr) {
            return;
        }
    }
    ReferenceList* list = nullptr;
    if (!g_events.references->Lookup(object, list)) {
        list = new (std::nothrow) ReferenceList();
        if (list == nullptr || !g_events.references->SetAt(object, list)) {
            delete list;
            TGTRACE(TGEVENT, "TGEvent: no memory to note a reference of event %u\n", event->GetObjectId());
            return;
        }
    }
    list->AddTail(event);
}

// Removes the event from the object's list, then frees the list, and then the whole map, once each
// becomes empty.
void RemoveReference(const TGObject* object, TGEvent* event) {
    ReferenceList* list = nullptr;
    if (g_events.references == nullptr || !g_events.references->Lookup(object, list)) {
        return;
    }
    list->Remove(event);
    if (list->GetCount() == 0) {
        g_events.references->Remove(object);
        delete list;
        if (g_events.references->GetCount() == 0) {
            delete g_events.references;
            g_events.references = nullptr;
        }
    }
}

// The handler object entered under the id, or null (also for objects of other kinds, which a
// stream must not make into a source or destination).
TGObject* FindHandlerObject(std::uint32_t id) {
    TGObject* object = FindObjectById(id);
    return object != nullptr && object->IsA(TGEventHandlerObject::TYPE_ID) ? object : nullptr;
}

// Index width of the network class table: 1 byte up to 255 classes, 2 up to 65535, else 4.
int IndexWidth(std::size_t classCount) { return classCount <= 0xFF ? 1 : classCount <= 0xFFFF ? 2 : 4; }

// Example: with 300 classes the width is 2, so the class at sorted position 7 is written as the
// 16-bit value 7. Without a table, the raw type id goes out in 4 bytes.
bool WriteClass(TGStream& stream, std::int32_t typeId) {
    const std::vector<std::int32_t>& classes = NetworkClasses();
    if (classes.empty()) {
        return TGStreamValues::WriteI32(stream, typeId);
    }
    // A type id missing from the table fails the write instead of sending an index for some other
    // class.
    const auto found = std::lower_bound(classes.begin(), classes.end(), typeId);
    if (found == classes.end() || *found != typeId) {
        TGTRACE(TGEVENT, "TGEvent: type id %d is not a network event class\n", typeId);
        return false;
    }
    const auto index = static_cast<std::uint32_t>(found - classes.begin());
    switch (IndexWidth(classes.size())) {
        case 1:
            return TGStreamValues::WriteU8(stream, static_cast<std::uint8_t>(index));
        case 2:
            return TGStreamValues::WriteU16(stream, static_cast<std::uint16_t>(index));
        default:
            return TGStreamValues::WriteU32(stream, index);
    }
}

// Mirrors WriteClass; both sides need the same table, since the index width and what each index
// means depend on it.
bool ReadClass(TGStream& stream, std::int32_t& typeId) {
    const std::vector<std::int32_t>& classes = NetworkClasses();
    if (classes.empty()) {
        return TGStreamValues::ReadI32(stream, typeId);
    }
    std::uint32_t index = 0;
    bool read = false;
    switch (IndexWidth(classes.size())) {
        case 1: {
            std::uint8_t narrow = 0;
            read = TGStreamValues::ReadU8(stream, narrow);
            index = narrow;
            break;
        }
        case 2: {
            std::uint16_t narrow = 0;
            read = TGStreamValues::ReadU16(stream, narrow);
            index = narrow;
            break;
        }
        default:
            read = TGStreamValues::ReadU32(stream, index);
            break;
    }
    // Example: 200 read as one byte against a 150-entry table is refused.
    if (!read || index >= classes.size()) {
        return false;
    }
    typeId = classes[index];
    return true;
}

}  // namespace

// With a duplicate object id, the first event stays entered. The new event then cannot be found by
// id, and its destructor leaves the map alone because the entry is not this event.
TGEvent::TGEvent(std::uint32_t objectId) : TGObject(objectId) {
    const std::lock_guard lock(RegistryMutex());
    if (g_events.live == nullptr) {
        g_events.live = new (std::nothrow) LiveEventMap();
    }
    TGEvent* live = nullptr;
    if (g_events.live == nullptr || g_events.live->Lookup(GetObjectId(), live) ||
        !g_events.live->SetAt(GetObjectId(), this)) {
        TGTRACE(TGEVENT, "TGEvent: event %u is not entered in the live-event map\n", GetObjectId());
    }
}

// Clearing source and destination under the lock takes the event out of every back-reference list
// before its memory goes.
TGEvent::~TGEvent() {
    const std::lock_guard lock(RegistryMutex());
    SetSourceLocked(nullptr);
    SetDestinationLocked(nullptr);
    if (g_events.live != nullptr) {
        TGEvent* entered = nullptr;
        if (g_events.live->Lookup(GetObjectId(), entered) && entered == this) {
            g_events.live->Remove(GetObjectId());
        }
        // The map is freed here only after ReleaseLiveEventMap has cleared keepLive, so in normal
        // running it survives periods with no events.
        if (!g_events.keepLive && g_events.live->GetCount() == 0) {
            delete g_events.live;
            g_events.live = nullptr;
        }
    }
    currentTable_ = nullptr;
    currentEntry_ = nullptr;
    next_ = nullptr;
}

bool TGEvent::SaveToStream(TGStream& stream) const {
    std::uint32_t sourceId = 0;
    std::uint32_t destinationId = 0;
    {
        const std::lock_guard lock(RegistryMutex());
        // The lock is held only while the ids are gathered. A source is written only while it is
        // still the object entered under its id; otherwise 0 is written.
        if (IsObject(source_) && FindObjectById(source_->GetObjectId()) == source_) {
            sourceId = source_->GetObjectId();
        }
        if (destination_ == DiscardMarker()) {
            destinationId = DISCARD_ID;
        } else if (IsObject(destination_) && FindObjectById(destination_->GetObjectId()) == destination_) {
            destinationId = destination_->GetObjectId();
        }
    }
    return TGObject::SaveToStream(stream) && TGStreamValues::WriteI32(stream, eventId_) &&
           TGStreamValues::WriteU32(stream, sourceId) && TGStreamValues::WriteU32(stream, destinationId) &&
           TGStreamValues::WriteF32(stream, time_) && TGStreamValues::WriteU16(stream, flags_) &&
           TGStreamValues::WriteI16(stream, useCount_) && TGStreamValues::WriteU32(stream, NextSavedEventId());
}

bool TGEvent::LoadFromStream(TGStream& stream) {
    if (!TGObject::LoadFromStream(stream)) {
        return false;
    }
    // Reading into locals means a short stream leaves every field of the event unchanged.
    std::int32_t eventId = 0;
    std::uint32_t sourceId = 0;
    std::uint32_t destinationId = 0;
    float time = 0.0f;
    std::uint16_t flags = 0;
    std::int16_t useCount = 0;
    std::uint32_t nextId = 0;
    if (!TGStreamValues::ReadI32(stream, eventId) || !TGStreamValues::ReadU32(stream, sourceId) ||
        !TGStreamValues::ReadU32(stream, destinationId) || !TGStreamValues::ReadF32(stream, time) ||
        !TGStreamValues::ReadU16(stream, flags) || !TGStreamValues::ReadI16(stream, useCount) ||
        !TGStreamValues::ReadU32(stream, nextId)) {
        return false;
    }
    // The old links are dropped here, so the event names no objects until ResolveReferences; these
    // setters take the lock themselves.
    SetSource(nullptr);
    SetDestination(nullptr);
    eventId_ = eventId;
    sourceId_ = sourceId;
    destinationId_ = destinationId;
    time_ = time;
    flags_ = flags;
    useCount_ = useCount;
    nextId_ = nextId;
    return true;
}

// Example: a destination id of 42, with no handler object under 42, becomes DISCARD_ID, so the
// loaded event is dropped when its turn comes.
bool TGEvent::CanResolveReferences() {
    if (sourceId_ != 0 && FindHandlerObject(sourceId_) == nullptr) {
        sourceId_ = 0;
    }
    if (destinationId_ != 0 && destinationId_ != DISCARD_ID && FindHandlerObject(destinationId_) == nullptr) {
        destinationId_ = DISCARD_ID;
    }
    return nextId_ == 0 || FindEventById(nextId_) != nullptr;
}

// The ids are cleared after use, so a second call leaves no source and no destination.
void TGEvent::ResolveReferences() {
    const std::lock_guard lock(RegistryMutex());
    SetSourceLocked(sourceId_ != 0 ? FindHandlerObject(sourceId_) : nullptr);
    if (destinationId_ == DISCARD_ID) {
        SetDestinationLocked(DiscardMarker());
    } else {
        SetDestinationLocked(destinationId_ != 0 ? FindHandlerObject(destinationId_) : nullptr);
    }
    sourceId_ = 0;
    destinationId_ = 0;
}

// Source and destination go through the locked setters so that the back-reference lists follow the
// copy.
bool TGEvent::CopyFrom(const TGEvent& other) {
    if (&other == this) {
        return true;
    }
    eventId_ = other.eventId_;
    {
        const std::lock_guard lock(RegistryMutex());
        SetSourceLocked(other.source_);
        SetDestinationLocked(other.destination_);
    }
    time_ = other.time_;
    flags_ = other.flags_;
    return true;
}

// The class goes first so that ReadEventFromNetStream can create the right kind before handing the
// rest to ReadFromNetStream.
bool TGEvent::WriteToNetStream(TGStream& stream) const {
    return WriteClass(stream, GetTypeId()) && TGStreamValues::WriteI32(stream, eventId_);
}

bool TGEvent::ReadFromNetStream(TGStream& stream) { return TGStreamValues::ReadI32(stream, eventId_); }

TGEventHandlerObject* TGEvent::GetSource() const { return static_cast<TGEventHandlerObject*>(source_); }

void TGEvent::SetSource(TGEventHandlerObject* source) {
    const std::lock_guard lock(RegistryMutex());
    SetSourceLocked(source);
}

TGEventHandlerObject* TGEvent::GetDestination() const {
    // The internal marker and Discard() share one bit pattern but differ in type; SetDestination
    // maps the other way.
    return destination_ == DiscardMarker() ? Discard() : static_cast<TGEventHandlerObject*>(destination_);
}

void TGEvent::SetDestination(TGEventHandlerObject* destination) {
    const std::lock_guard lock(RegistryMutex());
    SetDestinationLocked(destination == Discard() ? DiscardMarker() : destination);
}

TGEventHandlerObject* TGEvent::GetDestinationObject() const {
    return IsObject(destination_) ? static_cast<TGEventHandlerObject*>(destination_) : nullptr;
}

// After the last Release the event is deleted, so the caller must not touch it again. A count
// already at 0 also deletes, because it drops to -1.
void TGEvent::Release() {
    if (--useCount_ < 1) {
        useCount_ = 0;
        delete this;
    }
}

// Example: with source and destination both A, the event sits once in A's list. Changing the
// source to B adds it to B's list, while A's entry stays for the destination.
void TGEvent::SetSourceLocked(TGObject* source) {
    if (source == source_) {
        return;
    }
    // An event sits once in the list of an object that is both its source and its destination.
    if (IsObject(source_) && source_ != destination_) {
        RemoveReference(source_, this);
    }
    source_ = source;
    if (IsObject(source_) && source_ != destination_) {
        AddReference(source_, this);
    }
}

void TGEvent::SetDestinationLocked(TGObject* destination) {
    if (destination == destination_) {
        return;
    }
    if (IsObject(destination_) && destination_ != source_) {
        RemoveReference(destination_, this);
    }
    destination_ = destination;
    if (IsObject(destination_) && destination_ != source_) {
        AddReference(destination_, this);
    }
}

// A live manager's queue answer comes first. Otherwise a loaded next-event id is written only
// while that event is live and not transient; for example, nextId_ 12 naming a transient event
// writes 0.
std::uint32_t TGEvent::NextSavedEventId() const {
    if (TGEventManager::IsAlive()) {
        const std::uint32_t queued = TGEventManager::Instance().FindNextSavedEventId(*this);
        if (queued != 0) {
            return queued;
        }
    }
    if (nextId_ != 0) {
        const TGEvent* next = FindEventById(nextId_);
        return next != nullptr && !next->HasFlag(FLAG_TRANSIENT) ? nextId_ : 0;
    }
    return 0;
}

TGEvent* TGEvent::FindEventById(std::uint32_t objectId) {
    const std::lock_guard lock(RegistryMutex());
    TGEvent* event = nullptr;
    if (g_events.live != nullptr) {
        g_events.live->Lookup(objectId, event);
    }
    return event;
}

std::uint32_t TGEvent::GetLiveEventCount() {
    const std::lock_guard lock(RegistryMutex());
    return g_events.live != nullptr ? g_events.live->GetCount() : 0;
}

bool TGEvent::HasLiveEventMap() {
    const std::lock_guard lock(RegistryMutex());
    return g_events.live != nullptr;
}

// When events still remain, clearing keepLive lets the last destructor free the map.
void TGEvent::ReleaseLiveEventMap() {
    const std::lock_guard lock(RegistryMutex());
    g_events.keepLive = false;
    if (g_events.live != nullptr && g_events.live->GetCount() == 0) {
        delete g_events.live;
        g_events.live = nullptr;
    }
}

std::int32_t TGEvent::GetReferenceCount(const TGObject* object) {
    const std::lock_guard lock(RegistryMutex());
    ReferenceList* list = nullptr;
    if (g_events.references == nullptr || !g_events.references->Lookup(object, list)) {
        return 0;
    }
    return list->GetCount();
}

bool TGEvent::HasReferenceMap() {
    const std::lock_guard lock(RegistryMutex());
    return g_events.references != nullptr;
}

// An event whose source and destination are both the object leaves the list once, when its
// destination changes, because only then does the destination differ from the source.
void TGEvent::DetachObject(const TGObject* object) {
    const std::lock_guard lock(RegistryMutex());
    ReferenceList* list = nullptr;
    if (g_events.references == nullptr || !g_events.references->Lookup(object, list)) {
        return;
    }
    // Detaching changes the list (and may free it), so walk a copy.
    std::vector<TGEvent*> events;
    events.reserve(static_cast<std::size_t>(list->GetCount()));
    for (ReferenceList::Position position = list->GetHeadPosition(); position != nullptr;) {
        events.push_back(list->GetNext(position));
    }
    for (TGEvent* event : events) {
        if (event->source_ == object) {
            event->SetSourceLocked(nullptr);
        }
        if (event->destination_ == object) {
            event->SetDestinationLocked(DiscardMarker());
        }
    }
}

// The table must be set before any events cross the network on either side, since WriteClass and
// ReadClass change format once it is non-empty.
void TGEvent::SetNetworkEventClasses(const std::int32_t* typeIds, std::int32_t count) {
    std::vector<std::int32_t>& classes = NetworkClasses();
    classes.clear();
    if (typeIds == nullptr || count < 1) {
        return;
    }
    classes.assign(typeIds, typeIds + count);
    std::sort(classes.begin(), classes.end());
}

std::int32_t TGEvent::GetNetworkEventClassCount() { return static_cast<std::int32_t>(NetworkClasses().size()); }

// The object is made with id 0; only its event id and payload come from the stream.
TGEvent* ReadEventFromNetStream(TGStream& stream) {
    std::int32_t typeId = 0;
    if (!ReadClass(stream, typeId)) {
        return nullptr;
    }
    TGObject* object = CreateObjectByTypeId(typeId, 0);
    TGEvent* event = TGObjectCast<TGEvent>(object);
    // TGObjectCast yields null for a non-event, so such a type id is refused here. When no object
    // was made at all, deleting null is harmless.
    if (event == nullptr) {
        delete object;
        return nullptr;
    }
    if (!event->ReadFromNetStream(stream)) {
        delete event;
        return nullptr;
    }
    return event;
}
