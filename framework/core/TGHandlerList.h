#pragma once
// TGHandlerList: the handlers bound to one event id in the event manager, ordered by their
// filter's object id, with inserts and removals made during a delivery held back until it ends.

#include <cstdint>
#include <vector>

class TGEvent;
class TGEventHandlerObject;
class TGHandlerEntry;
class TGObject;

// Main thread only.
class TGHandlerList {
public:
    TGHandlerList();
    // Frees every entry (a running one once its call returns).
    ~TGHandlerList();
    TGHandlerList(const TGHandlerList&) = delete;
    TGHandlerList& operator=(const TGHandlerList&) = delete;

    // Adds the item {receiver, entry} (the entry owned from now on). Outside a delivery it goes
    // after every item with the same or a lower key (the entry's filter key), so items with the
    // same filter are delivered in the order they were added; during a delivery it waits in the
    // pending items and is inserted when the outermost delivery ends. False when memory runs out
    // (the entry is freed).
    bool Insert(TGEventHandlerObject* receiver, TGHandlerEntry* entry);
    // Removes every item whose receiver or filter is the object: during a delivery the items are
    // only marked (and skipped) and leave when it ends; pending ones leave at once. Returns the
    // number of items removed or marked.
    std::uint32_t RemoveHandlersOf(const TGObject* object);
    // Delivers the event: first, in order, the items of key 0 whose filter is the any-object
    // value, or null when the event has no destination; then, when the destination is an
    // object, the items whose key is its object id. Marked items are skipped.
    void Deliver(TGEvent* event);

    // Items, marked ones included, and pending items.
    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(items_.size()); }
    std::uint32_t GetPendingCount() const { return static_cast<std::uint32_t>(pending_.size()); }
    bool IsEmpty() const { return items_.empty() && pending_.empty(); }
    bool IsDelivering() const { return depth_ > 0; }

private:
    struct Item {
        TGEventHandlerObject* receiver = nullptr;
        TGHandlerEntry* entry = nullptr;
        std::uint32_t key = 0;
        bool removed = false;
    };

    static bool Involves(const Item& item, const TGObject* object);
    static void Call(const Item& item, TGEvent* event);
    void InsertSorted(const Item& item);
    void FinishDelivery();

    std::vector<Item> items_;
    std::vector<Item> pending_;
    std::int32_t depth_ = 0;
    std::uint32_t marked_ = 0;  // items marked as removed since the last delivery ended
};
