#include "framework/core/TGHandlerEntry.h"

#include "framework/core/TGHandlerFunctionRegistry.h"
#include "framework/core/TGObject.h"
#include "framework/core/TGStreamValues.h"

TGHandlerEntry::TGHandlerEntry(TGHandlerFunction function, std::uint32_t flags, TGObject* filter)
    : flags_(flags),
      filter_(filter),
      function_(function),
      filterId_(filter != nullptr && filter != AnyObject() ? filter->GetObjectId() : 0) {}

bool TGHandlerEntry::SaveToStream(TGStream& stream) const {
    if (!TGStreamValues::WriteU32(stream, flags_)) {
        return false;
    }
    std::uint32_t hash = 0;
    if (!TGHandlerFunctionRegistry::FindHash(function_, hash)) {
        return false;
    }
    // Objects named as filters are not told about their end: the pointer may be stale, the id not.
    const std::uint32_t filter = filter_ == AnyObject() ? ANY_OBJECT_ID : filterId_;
    return TGStreamValues::WriteU32(stream, hash) && TGStreamValues::WriteU32(stream, filter);
}

bool TGHandlerEntry::LoadFromStream(TGStream& stream) {
    std::uint32_t flags = 0;
    std::uint32_t hash = 0;
    std::uint32_t filter = 0;
    if (!TGStreamValues::ReadU32(stream, flags) || !TGStreamValues::ReadU32(stream, hash) ||
        !TGStreamValues::ReadU32(stream, filter)) {
        return false;
    }
    const TGHandlerFunction function = TGHandlerFunctionRegistry::FindByHash(hash);
    if (function == nullptr) {
        return false;
    }
    // A stored "running" or "free after call" bit would make this process free the entry while
    // a table still holds it.
    flags_ = flags & FLAG_MEMBER;
    function_ = function;
    filterId_ = 0;
    if (filter == 0) {
        filter_ = nullptr;
    } else if (filter == ANY_OBJECT_ID) {
        filter_ = AnyObject();
    } else {
        filter_ = nullptr;
        filterId_ = filter;
    }
    return true;
}

bool TGHandlerEntry::CanResolveReferences() {
    return filter_ != nullptr || filterId_ == 0 || FindObjectById(filterId_) != nullptr;
}

void TGHandlerEntry::ResolveReferences() {
    if (filter_ == nullptr && filterId_ != 0) {
        filter_ = FindObjectById(filterId_);
        if (filter_ == nullptr) {
            filterId_ = 0;
        }
    }
}

void TGHandlerEntry::Invoke(TGHandlerEntry* entry, TGEvent* event, TGEventHandlerObject* receiver) {
    if (entry == nullptr) {
        return;
    }
    // Calls may nest (a handler that dispatches an event of its own id), so the running bit
    // follows a depth count and stays set until the outermost call returns.
    ++entry->runDepth_;
    entry->flags_ |= FLAG_RUNNING;
    if (entry->function_ != nullptr) {
        // A member function is bound through TGMemberHandler, which calls nothing without a
        // receiver; a plain function takes the receiver (possibly null) as its first argument.
        entry->function_(receiver, event);
    }
    if (--entry->runDepth_ > 0) {
        return;
    }
    entry->flags_ &= ~FLAG_RUNNING;
    if ((entry->flags_ & FLAG_FREE_AFTER_CALL) != 0) {
        delete entry;
    }
}

void TGHandlerEntry::Free(TGHandlerEntry* entry) {
    if (entry == nullptr) {
        return;
    }
    if (entry->IsRunning()) {
        // Its chain may be freed with it; the running call must not pass the event along it.
        entry->flags_ |= FLAG_FREE_AFTER_CALL;
        entry->next_ = nullptr;
        return;
    }
    delete entry;
}

std::uint32_t TGHandlerEntry::GetFilterKey() const {
    return filter_ == nullptr || filter_ == AnyObject() ? 0 : filterId_;
}
