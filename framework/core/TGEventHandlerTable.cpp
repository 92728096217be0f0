/*
 * Stores, per event id, a singly linked chain of handler entries whose head is the newest binding,
 * and walks parent links to find the first chain for an id. The table owns its chains and frees
 * them entry by entry. Loading builds every chain aside and binds them only once the whole stream
 * has been read. A process-wide list of class tables, held in an array that is never freed, lets
 * shutdown empty them all, and each table leaves that list when destroyed.
 */
#include "framework/core/TGEventHandlerTable.h"

#include <new>
#include <unordered_set>
#include <utility>
#include <vector>

#include "framework/containers/TGTArray.h"
#include "framework/core/TGHandlerEntry.h"
#include "framework/core/TGHandlerFunctionRegistry.h"
#include "framework/core/TGStreamValues.h"
#include "framework/trace/TGTrace.h"

namespace {

using ClassTableList = TGTArray<TGEventHandlerTable*>;

// Never destroyed, so static tables that end after it can still leave it.
ClassTableList& ClassTables() {
    static ClassTableList* const list = new ClassTableList(8, 8);
    return *list;
}

std::uint32_t IndexOfClassTable(const TGEventHandlerTable* table) {
    const ClassTableList& list = ClassTables();
    for (std::uint32_t i = 0; i < list.GetEnd(); ++i) {
        if (list.GetAt(i) == table) {
            return i;
        }
    }
    // Not found is signalled by returning the capacity, which callers test with index <
    // GetCapacity().
    return list.GetCapacity();
}

// A chain being read, freed unless it is handed over.
struct ReadChain {
    std::int32_t eventId = 0;
    TGHandlerEntry* head = nullptr;
};

}  // namespace

TGEventHandlerTable::TGEventHandlerTable(TGEventHandlerTable* parent) : parent_(parent) {}

TGEventHandlerTable::~TGEventHandlerTable() {
    Empty();
    // Own tables and class tables never entered get the capacity back and remove nothing.
    const std::uint32_t index = IndexOfClassTable(this);
    if (index < ClassTables().GetCapacity()) {
        ClassTables().RemoveAt(index);
    }
}

bool TGEventHandlerTable::AddHandlerByName(std::int32_t eventId, const char* name) {
    const TGHandlerFunction function = TGHandlerFunctionRegistry::FindByName(name);
    if (function == nullptr) {
        TGTRACE(TGEVENT, "TGEventHandlerTable: handler \"%s\" for event 0x%X is not registered; it does nothing\n",
                name != nullptr ? name : "(null)", static_cast<unsigned>(eventId));
    }
    // The entry is made even when the function is null, so it is still bound; the result below
    // still reports that the name was not found.
    auto* entry = new (std::nothrow) TGHandlerEntry(function, TGHandlerEntry::FLAG_MEMBER);
    if (entry == nullptr || !AddEntry(eventId, entry)) {
        return false;
    }
    return function != nullptr;
}

bool TGEventHandlerTable::AddEntry(std::int32_t eventId, TGHandlerEntry* entry) {
    if (entry == nullptr) {
        return false;
    }
    // The new entry links to the old head before replacing it in the map, so a chain B→A becomes
    // C→B→A.
    entry->SetNext(FindChain(eventId));
    if (!chains_.SetAt(eventId, entry)) {
        // The link is cut before freeing, so the freed entry no longer points into the chain that
        // stays in the map.
        entry->SetNext(nullptr);
        TGHandlerEntry::Free(entry);
        return false;
    }
    return true;
}

TGHandlerEntry* TGEventHandlerTable::FindChain(std::int32_t eventId) const {
    TGHandlerEntry* head = nullptr;
    // Lookup leaves head null when the id is absent.
    chains_.Lookup(eventId, head);
    return head;
}

TGHandlerEntry* TGEventHandlerTable::Lookup(std::int32_t eventId, TGEventHandlerTable** foundIn) {
    // Parent chains are short (a class's bases); the step limit only guards against a table
    // made its own ancestor by mistake.
    int steps = 0;
    // Example: own table → derived class table → base class table takes three steps; after 256
    // tables the walk stops and reports not found.
    for (TGEventHandlerTable* table = this; table != nullptr && steps < 256; table = table->parent_, ++steps) {
        if (TGHandlerEntry* head = table->FindChain(eventId)) {
            if (foundIn != nullptr) {
                *foundIn = table;
            }
            return head;
        }
    }
    if (foundIn != nullptr) {
        *foundIn = nullptr;
    }
    return nullptr;
}

void TGEventHandlerTable::Empty() {
    // Heads are collected first and freed only after the map is cleared, so the table never maps
    // an id to an entry that is being freed.
    std::vector<TGHandlerEntry*> heads;
    for (ChainMap::Position position = chains_.GetStartPosition(); position != nullptr;) {
        std::int32_t eventId = 0;
        TGHandlerEntry* head = nullptr;
        chains_.GetNext(position, eventId, head);
        heads.push_back(head);
    }
    chains_.RemoveAll();
    for (TGHandlerEntry* head : heads) {
        FreeChain(head);
    }
}

bool TGEventHandlerTable::SaveToStream(TGStream& stream) const {
    if (!TGStreamValues::WriteU32(stream, chains_.GetCount())) {
        return false;
    }
    for (ChainMap::Position position = chains_.GetStartPosition(); position != nullptr;) {
        std::int32_t eventId = 0;
        TGHandlerEntry* head = nullptr;
        chains_.GetNext(position, eventId, head);
        // The chain is counted before writing because its length precedes its entries; an id 5
        // with chain X→Y writes 5, 2, X, Y.
        std::uint32_t length = 0;
        for (const TGHandlerEntry* entry = head; entry != nullptr; entry = entry->GetNext()) {
            ++length;
        }
        if (!TGStreamValues::WriteI32(stream, eventId) || !TGStreamValues::WriteU32(stream, length)) {
            return false;
        }
        for (const TGHandlerEntry* entry = head; entry != nullptr; entry = entry->GetNext()) {
            if (!entry->SaveToStream(stream)) {
                return false;
            }
        }
    }
    return true;
}

bool TGEventHandlerTable::LoadFromStream(TGStream& stream) {
    std::vector<ReadChain> read;
    // Frees every chain built so far and returns false, so each failure path can return it
    // directly.
    const auto freeRead = [&read] {
        for (const ReadChain& chain : read) {
            FreeChain(chain.head);
        }
        return false;
    };
    std::uint32_t idCount = 0;
    if (!TGStreamValues::ReadU32(stream, idCount)) {
        return false;
    }
    // Counts come from the stream: nothing is reserved ahead, every step needs bytes that arrived,
    // and a repeated id is found without comparing every pair, so a long table reads in linear time.
    try {
        std::unordered_set<std::int32_t> seen;
        for (std::uint32_t i = 0; i < idCount; ++i) {
            ReadChain chain;
            std::uint32_t length = 0;
            if (!TGStreamValues::ReadI32(stream, chain.eventId) || !TGStreamValues::ReadU32(stream, length)) {
                return freeRead();
            }
            // A repeated id is rejected before anything is allocated for it.
            if (!seen.insert(chain.eventId).second) {
                return freeRead();
            }
            // The chain is entered before its entries are read, so a failure partway through still
            // frees the partial chain through read.back().head.
            read.push_back(chain);
            TGHandlerEntry* last = nullptr;
            for (std::uint32_t n = 0; n < length; ++n) {
                auto* entry = new (std::nothrow) TGHandlerEntry();
                if (entry == nullptr) {
                    return freeRead();
                }
                // Each entry joins the chain before its own read, so an entry whose read fails is
                // freed with the rest.
                if (last != nullptr) {
                    last->SetNext(entry);
                } else {
                    read.back().head = entry;
                }
                last = entry;
                if (!entry->LoadFromStream(stream)) {
                    return freeRead();
                }
            }
        }
    } catch (const std::bad_alloc&) {
        // Catches allocation failures from the set insert and the vector push.
        return freeRead();
    }
    // The old bindings are freed only now, after the whole stream has been read.
    Empty();
    for (std::size_t i = 0; i < read.size(); ++i) {
        // A chain of length 0 leaves head null, and its id stays unbound. If SetAt fails at index
        // i, chains 0 to i−1 are already owned by the map, so they are dropped from read before
        // the rest are freed, and the table keeps them.
        if (read[i].head != nullptr && !chains_.SetAt(read[i].eventId, read[i].head)) {
            read.erase(read.begin(), read.begin() + static_cast<std::ptrdiff_t>(i));
            return freeRead();
        }
    }
    return true;
}

bool TGEventHandlerTable::CanResolveReferences() {
    bool resolvable = true;
    // The entry's call comes first in the test, so every entry is checked even after one has
    // failed.
    ForEachEntry([&resolvable](TGHandlerEntry& entry) { resolvable = entry.CanResolveReferences() && resolvable; });
    return resolvable;
}

void TGEventHandlerTable::ResolveReferences() {
    ForEachEntry([](TGHandlerEntry& entry) { entry.ResolveReferences(); });
}

bool TGEventHandlerTable::RegisterClassTable(TGEventHandlerTable* table) {
    if (table == nullptr) {
        return false;
    }
    // A table already in the list gives true without being added again.
    if (IndexOfClassTable(table) < ClassTables().GetCapacity()) {
        return true;
    }
    return ClassTables().Add(table);
}

std::uint32_t TGEventHandlerTable::GetClassTableCount() { return ClassTables().GetCount(); }

void TGEventHandlerTable::EmptyClassTables() {
    ClassTableList& list = ClassTables();
    for (std::uint32_t i = 0; i < list.GetEnd(); ++i) {
        // Slots up to GetEnd may be null and are skipped.
        if (TGEventHandlerTable* table = list.GetAt(i)) {
            table->Empty();
        }
    }
}

void TGEventHandlerTable::FreeChain(TGHandlerEntry* head) {
    while (head != nullptr) {
        // The next link is read before Free, since the entry cannot be touched afterward.
        TGHandlerEntry* next = head->GetNext();
        TGHandlerEntry::Free(head);
        head = next;
    }
}

template <typename F>
void TGEventHandlerTable::ForEachEntry(F&& f) const {
    for (ChainMap::Position position = chains_.GetStartPosition(); position != nullptr;) {
        std::int32_t eventId = 0;
        TGHandlerEntry* head = nullptr;
        chains_.GetNext(position, eventId, head);
        for (TGHandlerEntry* entry = head; entry != nullptr; entry = entry->GetNext()) {
            f(*entry);
        }
    }
}
