#include "framework/core/TGHandlerList.h"

#include <algorithm>
#include <new>

#include "framework/core/TGEvent.h"
#include "framework/core/TGEventHandlerObject.h"
#include "framework/core/TGHandlerEntry.h"

namespace {

// Initial room of the two arrays; most event ids have one or two handlers.
constexpr std::size_t kItemCapacity = 2;
constexpr std::size_t kPendingCapacity = 8;

}  // namespace

TGHandlerList::TGHandlerList() {
    items_.reserve(kItemCapacity);
    pending_.reserve(kPendingCapacity);
}

TGHandlerList::~TGHandlerList() {
    for (const Item& item : items_) {
        TGHandlerEntry::Free(item.entry);
    }
    for (const Item& item : pending_) {
        TGHandlerEntry::Free(item.entry);
    }
}

bool TGHandlerList::Insert(TGEventHandlerObject* receiver, TGHandlerEntry* entry) {
    if (entry == nullptr) {
        return false;
    }
    const Item item{receiver, entry, entry->GetFilterKey(), false};
    try {
        if (depth_ > 0) {
            pending_.push_back(item);
        } else {
            InsertSorted(item);
        }
    } catch (const std::bad_alloc&) {
        TGHandlerEntry::Free(entry);
        return false;
    }
    return true;
}

std::uint32_t TGHandlerList::RemoveHandlersOf(const TGObject* object) {
    std::uint32_t removed = 0;
    // A pending item never ran; an object that goes away must not be bound when the delivery ends.
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (Involves(*it, object)) {
            TGHandlerEntry::Free(it->entry);
            it = pending_.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    if (depth_ > 0) {
        for (Item& item : items_) {
            if (!item.removed && Involves(item, object)) {
                item.removed = true;
                ++marked_;
                ++removed;
            }
        }
        return removed;
    }
    for (auto it = items_.begin(); it != items_.end();) {
        if (Involves(*it, object)) {
            TGHandlerEntry::Free(it->entry);
            it = items_.erase(it);
            ++removed;
        } else {
            ++it;
        }
    }
    return removed;
}

void TGHandlerList::Deliver(TGEvent* event) {
    ++depth_;
    // Items are only marked, never moved, while depth_ is above 0, so indexes stay valid across
    // the calls; the size is read again each step all the same.
    for (std::size_t i = 0; i < items_.size() && items_[i].key == 0; ++i) {
        const Item& item = items_[i];
        if (item.removed) {
            continue;
        }
        const TGObject* filter = item.entry->GetFilter();
        if (filter == TGHandlerEntry::AnyObject() || (filter == nullptr && !event->HasDestination())) {
            Call(item, event);
        }
    }
    // The destination is read again: a handler above may have deleted it (it is then the
    // discard value and has no object id).
    if (const std::uint32_t key = event->GetDestinationObjectId(); key != 0) {
        const auto first = std::lower_bound(items_.begin(), items_.end(), key,
                                            [](const Item& item, std::uint32_t k) { return item.key < k; });
        for (auto i = static_cast<std::size_t>(first - items_.begin()); i < items_.size() && items_[i].key == key;
             ++i) {
            if (!items_[i].removed) {
                Call(items_[i], event);
            }
        }
    }
    if (--depth_ == 0 && (marked_ != 0 || !pending_.empty())) {
        FinishDelivery();
    }
}

bool TGHandlerList::Involves(const Item& item, const TGObject* object) {
    return item.receiver == object || item.entry->GetFilter() == object;
}

void TGHandlerList::Call(const Item& item, TGEvent* event) {
    TGEventHandlerTable* const savedTable = event->GetCurrentTable();
    TGHandlerEntry* const savedEntry = event->GetCurrentEntry();
    event->SetCurrentHandler(nullptr, item.entry);
    TGHandlerEntry::Invoke(item.entry, event, item.receiver);
    event->SetCurrentHandler(savedTable, savedEntry);
}

void TGHandlerList::InsertSorted(const Item& item) {
    const auto after = std::upper_bound(items_.begin(), items_.end(), item.key,
                                        [](std::uint32_t k, const Item& other) { return k < other.key; });
    items_.insert(after, item);
}

void TGHandlerList::FinishDelivery() {
    marked_ = 0;
    for (auto it = items_.begin(); it != items_.end();) {
        if (it->removed) {
            TGHandlerEntry::Free(it->entry);
            it = items_.erase(it);
        } else {
            ++it;
        }
    }
    // Swapped out first: inserting cannot meet a delivery, but stays clear of the array it reads.
    std::vector<Item> pending;
    pending.swap(pending_);
    for (const Item& item : pending) {
        try {
            InsertSorted(item);
        } catch (const std::bad_alloc&) {
            TGHandlerEntry::Free(item.entry);
        }
    }
    pending.clear();
    pending_.swap(pending);
}
