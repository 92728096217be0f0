/*
 * Binds handler functions to event ids and delivers them through one TGHandlerList per id.
 * AddHandler turns a registered name into its function, wraps it in a new entry and inserts it
 * into the id's list, making the list on first use. Find remembers the last list it found, so
 * every change to lists_ first calls Forget; otherwise the cache could still point at a list that
 * was removed or deleted. RemoveHandlersOf and RemoveAll only gather ids or lists while they walk
 * the map, and change the map after the walk ends.
 */
#include "framework/core/TGEventTypeHandlerMap.h"

#include <new>
#include <vector>

#include "framework/core/TGHandlerEntry.h"
#include "framework/core/TGHandlerFunctionRegistry.h"
#include "framework/core/TGHandlerList.h"
#include "framework/trace/TGTrace.h"

TGEventTypeHandlerMap::~TGEventTypeHandlerMap() { RemoveAll(); }

bool TGEventTypeHandlerMap::AddHandler(std::int32_t eventId, TGEventHandlerObject* receiver, const char* name,
                                       bool member, TGObject* filter) {
    const TGHandlerFunction function = TGHandlerFunctionRegistry::FindByName(name);
    if (function == nullptr) {
        TGTRACE(TGEVENT, "TGEventTypeHandlerMap: handler \"%s\" for event 0x%X is not registered\n",
                name != nullptr ? name : "(null)", static_cast<unsigned>(eventId));
        return false;
    }
    auto* entry = new (std::nothrow) TGHandlerEntry(function, member ? TGHandlerEntry::FLAG_MEMBER : 0u, filter);
    if (entry == nullptr) {
        return false;
    }
    TGHandlerList* list = Find(eventId);
    if (list == nullptr) {
        list = new (std::nothrow) TGHandlerList();
        // The map is about to change, so the cached list is dropped; if SetAt fails, the new list
        // and the entry are freed and nothing is bound.
        Forget();
        if (list == nullptr || !lists_.SetAt(eventId, list)) {
            delete list;
            TGHandlerEntry::Free(entry);
            return false;
        }
    }
    // From here the list owns the entry and frees it itself when the insert fails; during a
    // delivery the entry waits as pending.
    return list->Insert(receiver, entry);
}

void TGEventTypeHandlerMap::RemoveHandlersOf(const TGObject* object) {
    std::vector<std::int32_t> emptied;
    for (auto position = lists_.GetStartPosition(); position != nullptr;) {
        std::int32_t eventId = 0;
        TGHandlerList* list = nullptr;
        lists_.GetNext(position, eventId, list);
        list->RemoveHandlersOf(object);
        // A list that is delivering stays, even empty: its delivery still runs on it.
        if (list->IsEmpty() && !list->IsDelivering()) {
            emptied.push_back(eventId);
        }
    }
    if (!emptied.empty()) {
        Forget();
    }
    // Each id is looked up again before it is removed, because the list was only remembered by its
    // id during the walk.
    for (const std::int32_t eventId : emptied) {
        TGHandlerList* list = nullptr;
        if (lists_.Lookup(eventId, list)) {
            lists_.Remove(eventId);
            delete list;
        }
    }
}

TGHandlerList* TGEventTypeHandlerMap::Find(std::int32_t eventId) const {
    // A cached null is never served, so an id with no list is looked up in the map on every call.
    if (cachedList_ != nullptr && cachedId_ == eventId) {
        return cachedList_;
    }
    TGHandlerList* list = nullptr;
    lists_.Lookup(eventId, list);
    cachedId_ = eventId;
    cachedList_ = list;
    return list;
}

void TGEventTypeHandlerMap::RemoveAll() {
    std::vector<TGHandlerList*> lists;
    for (auto position = lists_.GetStartPosition(); position != nullptr;) {
        std::int32_t eventId = 0;
        TGHandlerList* list = nullptr;
        lists_.GetNext(position, eventId, list);
        lists.push_back(list);
    }
    // The map and the cache are emptied before any list is deleted, so no lookup can reach a list
    // that is being freed.
    lists_.RemoveAll();
    Forget();
    for (TGHandlerList* list : lists) {
        delete list;
    }
}
