/*
 * Routes an event to handler chains held in tables: first an optional table of the object's own,
 * whose parent is the class table, then the class table itself. HandleEvent and CallNextHandler
 * record on the event which table and entry are running. That lets a handler pass the event down
 * its chain and then up to the parent table, and the earlier position is put back after each call
 * so nested dispatches unwind. The own table is owned through ownTable_, streamed after the base
 * object's fields and freed on destruction. Deletion runs through two queued events handled by
 * DeleteMeStage1 and DeleteMeStage2.
 */
#include "framework/core/TGEventHandlerObject.h"

#include <new>

#include "framework/core/TGEvent.h"
#include "framework/core/TGEventHandlerTable.h"
#include "framework/core/TGEventManager.h"
#include "framework/core/TGHandlerEntry.h"
#include "framework/core/TGHandlerFunctionRegistry.h"
#include "framework/core/TGStreamValues.h"
#include "framework/trace/TGTrace.h"

TGEventHandlerObject::TGEventHandlerObject(std::uint32_t objectId) : TGObject(objectId) {}

TGEventHandlerObject::~TGEventHandlerObject() {
    FreeOwnTable();
    // Once the manager has been destroyed at exit its handler map no longer exists, so the removal
    // is skipped.
    if (TGEventManager::IsAlive()) {
        TGEventManager::Instance().GetHandlerMap().RemoveHandlersOf(this);
    }
}

bool TGEventHandlerObject::SaveToStream(TGStream& stream) const {
    if (!TGObject::SaveToStream(stream) || !TGStreamValues::WriteU8(stream, ownTable_ != nullptr ? 1 : 0)) {
        return false;
    }
    // With no own table, the single 0 byte ends the record.
    return ownTable_ == nullptr || ownTable_->SaveToStream(stream);
}

bool TGEventHandlerObject::LoadFromStream(TGStream& stream) {
    std::uint8_t hasTable = 0;
    if (!TGObject::LoadFromStream(stream) || !TGStreamValues::ReadU8(stream, hasTable)) {
        return false;
    }
    if (hasTable == 0) {
        FreeOwnTable();
        return true;
    }
    if (hasTable != 1) {
        return false;
    }
    // Records whether this call creates the table, so a failed read frees only a table made here;
    // a table that already existed is kept.
    const bool made = ownTable_ == nullptr;
    TGEventHandlerTable* table = GetOrCreateOwnHandlerTable();
    // Null only when allocation of a new table failed.
    if (table == nullptr) {
        return false;
    }
    if (!table->LoadFromStream(stream)) {
        if (made) {
            FreeOwnTable();
        }
        return false;
    }
    return true;
}

bool TGEventHandlerObject::CanResolveReferences() {
    return TGObject::CanResolveReferences() && (ownTable_ == nullptr || ownTable_->CanResolveReferences());
}

void TGEventHandlerObject::ResolveReferences() {
    TGObject::ResolveReferences();
    if (ownTable_ != nullptr) {
        ownTable_->ResolveReferences();
    }
}

TGEventHandlerTable* TGEventHandlerObject::GetClassHandlerTable() const { return &ClassHandlerTable(); }

bool TGEventHandlerObject::HandleEvent(TGEvent* event) {
    if (event == nullptr) {
        return true;
    }
    // Saved so that a HandleEvent reached from inside another handler gives the outer handler its
    // position back, which keeps its CallNextHandler pointing at the right entry.
    TGEventHandlerTable* const savedTable = event->GetCurrentTable();
    TGHandlerEntry* const savedEntry = event->GetCurrentEntry();
    const std::int32_t eventId = event->GetEventId();
    TGEventHandlerTable* foundIn = nullptr;
    // The own table's Lookup already climbs its ancestors; when its parent is the class table (as
    // GetOrCreateOwnHandlerTable makes it), the class-table lookup below finds nothing new and
    // only matters for own tables given another parent.
    TGHandlerEntry* head = ownTable_ != nullptr ? ownTable_->Lookup(eventId, &foundIn) : nullptr;
    if (head == nullptr) {
        if (TGEventHandlerTable* classTable = GetClassHandlerTable()) {
            head = classTable->Lookup(eventId, &foundIn);
        }
    }
    if (head != nullptr) {
        event->SetCurrentHandler(foundIn, head);
        // The handler may delete this object (the second delete stage): nothing below uses it.
        TGHandlerEntry::Invoke(head, event, this);
        event->SetCurrentHandler(savedTable, savedEntry);
    }
    return true;
}

bool TGEventHandlerObject::CallNextHandler(TGEvent* event) {
    if (event == nullptr || event->GetCurrentEntry() == nullptr) {
        return false;
    }
    TGEventHandlerTable* const table = event->GetCurrentTable();
    TGHandlerEntry* const current = event->GetCurrentEntry();
    TGEventHandlerTable* nextTable = table;
    // Example: an own-table chain A→B for the id; from A the next handler is B, and from B next is
    // null, so the first chain for the id in the parent table or above is used, and nextTable
    // becomes the table it was found in.
    TGHandlerEntry* next = current->GetNext();
    if (next == nullptr) {
        if (table == nullptr || table->GetParent() == nullptr) {
            return false;
        }
        next = table->GetParent()->Lookup(event->GetEventId(), &nextTable);
        if (next == nullptr) {
            return false;
        }
    }
    event->SetCurrentHandler(nextTable, next);
    TGHandlerEntry::Invoke(next, event, this);
    // Puts the caller's position back, so a second CallNextHandler from the same handler goes to
    // the same next entry again.
    event->SetCurrentHandler(table, current);
    return true;
}

TGEventHandlerTable* TGEventHandlerObject::GetOrCreateOwnHandlerTable() {
    if (ownTable_ == nullptr) {
        // With nothrow a failed allocation leaves ownTable_ null, so the next call tries again.
        ownTable_ = new (std::nothrow) TGEventHandlerTable(GetClassHandlerTable());
    }
    return ownTable_;
}

TGEventHandlerTable& TGEventHandlerObject::ClassHandlerTable() {
    static TGEventHandlerTable table;
    return table;
}

bool TGEventHandlerObject::RegisterHandlers() {
    // Both registrations run before the results are combined, so a failure of the first does not
    // skip the second.
    const bool first = RegisterHandlerFunction(&DeleteMeStage1, DELETE_STAGE_1_NAME);
    const bool second = RegisterHandlerFunction(&DeleteMeStage2, DELETE_STAGE_2_NAME);
    return first && second;
}

void TGEventHandlerObject::DeleteMeStage1(TGEventHandlerObject* receiver, TGEvent* event) {
    if (receiver == nullptr) {
        return;
    }
    // The second stage queues behind every event posted so far, so the object still receives
    // them all before it goes.
    auto* stage2 = new (std::nothrow) TGEvent();
    if (stage2 == nullptr) {
        TGTRACE(TGEVENT, "TGEventHandlerObject: no memory for the second delete stage of object %u\n",
                receiver->GetObjectId());
    } else {
        stage2->SetEventId(EVENT_DELETE_STAGE_2);
        stage2->SetDestination(receiver);
        // Destination only keeps the stage-2 event away from handlers bound to its id in the type
        // map; only the object's HandleEvent sees it.
        stage2->SetFlag(TGEvent::FLAG_DESTINATION_ONLY, true);
        // A failed post took no use on the event, so it is deleted here, and no second stage
        // follows from this call.
        if (!TGEventManager::Instance().PostEvent(stage2)) {
            delete stage2;
        }
    }
    // Passes the stage-1 event on so handlers further along or in parent tables still see it.
    receiver->CallNextHandler(event);
}

void TGEventHandlerObject::DeleteMeStage2(TGEventHandlerObject* receiver, TGEvent* event) {
    if (receiver == nullptr) {
        return;
    }
    // The rest of the chain runs first, while the object still exists.
    receiver->CallNextHandler(event);
    delete receiver;
}

void TGEventHandlerObject::FreeOwnTable() {
    // Deleting null does nothing, so this may run more than once; clearing the pointer keeps the
    // destructor and a later load from deleting the table again.
    delete ownTable_;
    ownTable_ = nullptr;
}
