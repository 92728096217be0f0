#pragma once
// TGEventTypeHandlerMap: the event manager's map from event id to the list of handlers bound to
// that id for any receiver.

#include <cstdint>

#include "framework/containers/TGTMap.h"

class TGEventHandlerObject;
class TGHandlerList;
class TGObject;

// Main thread only.
class TGEventTypeHandlerMap {
public:
    TGEventTypeHandlerMap() = default;
    ~TGEventTypeHandlerMap();
    TGEventTypeHandlerMap(const TGEventTypeHandlerMap&) = delete;
    TGEventTypeHandlerMap& operator=(const TGEventTypeHandlerMap&) = delete;

    // Binds the function registered under the name to the event id for the receiver, called as a
    // member when `member` is set, for events that pass the filter (TGHandlerEntry::AnyObject(),
    // null, or an object: see TGHandlerList). False, with nothing bound, when the name is not
    // registered or memory runs out. A binding made while the id's list delivers an event takes
    // effect with the next event.
    bool AddHandler(std::int32_t eventId, TGEventHandlerObject* receiver, const char* name, bool member,
                    TGObject* filter);
    // Removes every binding whose receiver or filter is the object (see TGHandlerList); lists
    // left empty are freed and their ids removed.
    void RemoveHandlersOf(const TGObject* object);
    // The list of the event id, or null.
    TGHandlerList* Find(std::int32_t eventId) const;
    // Frees every list; not while one of them delivers (the module passes call it between frames).
    void RemoveAll();
    std::uint32_t GetCount() const { return lists_.GetCount(); }

private:
    void Forget() const { cachedList_ = nullptr; }

    TGTMap<std::int32_t, TGHandlerList*> lists_;
    // The last list found: most frames deliver runs of one event id.
    mutable std::int32_t cachedId_ = 0;
    mutable TGHandlerList* cachedList_ = nullptr;
};
