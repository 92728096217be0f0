#pragma once
// TGEvent: the base of every event: an event id, an optional source and destination handler
// object, a time stamp, flags and a use count, with a full stream form and a compact network form.

#include <cstdint>

#include "framework/core/TGObject.h"

class TGEventHandlerObject;
class TGEventHandlerTable;
class TGHandlerEntry;

// An event may be built and posted on any thread (its construction, SetSource and SetDestination
// lock the registry); once posted it belongs to the main thread, which delivers and releases it.
class TGEvent : public TGObject {
public:
    static constexpr std::int32_t TYPE_ID = 257;

    // Flag bits.
    enum : std::uint16_t {
        FLAG_RETAIN = 0x0001,            // kept in the manager's retained list after delivery
        FLAG_DESTINATION_ONLY = 0x0002,  // the handlers bound to the event id are skipped
        FLAG_TRANSIENT = 0x0004,         // left out when a chain of queued events or timers is written
        FLAG_BOOL_VALUE = 0x0100,        // the value of a TGBoolEvent
    };

    // The id written for the discard destination.
    static constexpr std::uint32_t DISCARD_ID = 0xFFFFFFFFu;
    // The discard destination: an event so addressed is dropped when its turn comes. A marker
    // value that is never dereferenced.
    static TGEventHandlerObject* Discard() { return reinterpret_cast<TGEventHandlerObject*>(~std::uintptr_t{0}); }

    // Event id 0, no source or destination, time -1.0, flags and use count 0; enters the
    // live-event map.
    explicit TGEvent(std::uint32_t objectId = 0);
    // Leaves the live-event map and the back-reference lists of its source and destination.
    ~TGEvent() override;

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGObject::IsA(typeId); }
    // Full form after the object's fields: event id (32-bit), source id (0 when there is none or
    // it is no longer the object entered under its id), destination (DISCARD_ID for the discard
    // value, else the id found the same way, else 0), time (float), flags (16-bit), use count
    // (16-bit), the id of the next queued event whose transient flag is clear (0 when none).
    bool SaveToStream(TGStream& stream) const override;
    // Reads the fields SaveToStream writes after the type id and object id; the ids stay ids
    // until ResolveReferences. False when the data end first.
    bool LoadFromStream(TGStream& stream) override;
    // An unknown source id becomes no source, an unknown destination id the discard value; false
    // only when a next-event id is set and no live event has it.
    bool CanResolveReferences() override;
    // Turns the ids read into objects (unknown ones, and objects that are not handler objects,
    // become null) and enters the back-reference lists.
    void ResolveReferences() override;
    const char* GetClassName() const override { return "TGEvent"; }

    // Copies the event id, source, destination, time and flags of other (not the use count,
    // the handling state or the queue link); each kind then copies its payload. False when
    // other is not of this kind or the payload cannot be copied.
    virtual bool CopyFrom(const TGEvent& other);
    // The class (an index in the network class table, in 1, 2 or 4 bytes as the table's size
    // needs; the type id in 4 bytes without a table), the event id in 4 bytes, then the payload.
    // False when the type id is not in the table or the stream takes fewer bytes.
    virtual bool WriteToNetStream(TGStream& stream) const;
    // Reads the event id and the payload (the class was read by ReadEventFromNetStream).
    virtual bool ReadFromNetStream(TGStream& stream);

    // --- Fields ---
    std::int32_t GetEventId() const { return eventId_; }
    void SetEventId(std::int32_t eventId) { eventId_ = eventId; }
    TGEventHandlerObject* GetSource() const;
    // Leaves the old source's back-reference list (unless it is also the destination) and enters
    // the new one's (unless it is the destination).
    void SetSource(TGEventHandlerObject* source);
    // Null, Discard() or an object.
    TGEventHandlerObject* GetDestination() const;
    // As SetSource; null and Discard() enter no list.
    void SetDestination(TGEventHandlerObject* destination);
    bool IsDiscarded() const { return reinterpret_cast<std::uintptr_t>(destination_) == ~std::uintptr_t{0}; }
    // False only for no destination (the discard value is a destination).
    bool HasDestination() const { return destination_ != nullptr; }
    // The destination when it is an object; null for none and for the discard value.
    TGEventHandlerObject* GetDestinationObject() const;
    // The destination object's id; 0 for none and for the discard value.
    std::uint32_t GetDestinationObjectId() const {
        return destination_ != nullptr && reinterpret_cast<std::uintptr_t>(destination_) != ~std::uintptr_t{0}
                   ? destination_->GetObjectId()
                   : 0;
    }
    float GetTime() const { return time_; }
    void SetTime(float time) { time_ = time; }
    std::uint16_t GetFlags() const { return flags_; }
    void SetFlags(std::uint16_t flags) { flags_ = flags; }
    bool HasFlag(std::uint16_t flag) const { return (flags_ & flag) != 0; }
    void SetFlag(std::uint16_t flag, bool on) {
        flags_ = static_cast<std::uint16_t>(on ? flags_ | flag : flags_ & ~flag);
    }

    // --- Use count ---
    std::int16_t GetUseCount() const { return useCount_; }
    // Takes one use (a holder such as a timer or the retained list).
    void AddUse() { ++useCount_; }
    // Gives up one use; below 1 the count becomes 0 and the event is deleted.
    void Release();

    // --- Handling state (set while a handler table delivers the event) ---
    TGEventHandlerTable* GetCurrentTable() const { return currentTable_; }
    TGHandlerEntry* GetCurrentEntry() const { return currentEntry_; }
    void SetCurrentHandler(TGEventHandlerTable* table, TGHandlerEntry* entry) {
        currentTable_ = table;
        currentEntry_ = entry;
    }

    // --- Registries (any thread) ---
    // The live event with the object id, or null.
    static TGEvent* FindEventById(std::uint32_t objectId);
    static std::uint32_t GetLiveEventCount();
    static bool HasLiveEventMap();
    // Exit clean-up of the live-event map, as TGObject::ReleaseIdMap.
    static void ReleaseLiveEventMap();
    // Events that name the object as source or destination (each counted once).
    static std::int32_t GetReferenceCount(const TGObject* object);
    // Whether any event names any object (the back-reference map exists only then).
    static bool HasReferenceMap();
    // Called by ~TGObject: every event whose source is the object gets none, every event whose
    // destination is the object gets the discard value.
    static void DetachObject(const TGObject* object);

    // --- Network class table (set on the main thread at start) ---
    // Copies and sorts the type ids; a null array or a count below 1 clears the table.
    static void SetNetworkEventClasses(const std::int32_t* typeIds, std::int32_t count);
    static std::int32_t GetNetworkEventClassCount();

protected:
    // The id of the next live event that a full write names (see SaveToStream).
    std::uint32_t NextSavedEventId() const;

private:
    friend class TGEventManager;

    void SetSourceLocked(TGObject* source);
    void SetDestinationLocked(TGObject* destination);

    TGObject* source_ = nullptr;
    TGObject* destination_ = nullptr;  // null, an object, or the discard marker
    std::int32_t eventId_ = 0;
    float time_ = -1.0f;
    std::uint16_t flags_ = 0;
    std::int16_t useCount_ = 0;
    TGEventHandlerTable* currentTable_ = nullptr;
    TGHandlerEntry* currentEntry_ = nullptr;
    // The queue link and membership; the event manager changes them under its mutex.
    TGEvent* next_ = nullptr;
    bool queued_ = false;
    // Ids read by LoadFromStream, until ResolveReferences. A loaded next-event link stays an id
    // (looked up when written), since it is not a link of the manager's queue.
    std::uint32_t sourceId_ = 0;
    std::uint32_t destinationId_ = 0;
    std::uint32_t nextId_ = 0;
};

// Rebuilds an event from its network form: the class, then the event's own network read. Null
// when the class index is outside the table, the type id has no create function, the object made
// is not an event, or its read fails; the object made is deleted then.
TGEvent* ReadEventFromNetStream(TGStream& stream);
