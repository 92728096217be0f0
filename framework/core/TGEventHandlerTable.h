#pragma once
// TGEventHandlerTable: a handler class's (or one handler object's) bindings, from event id to a
// chain of handler entries, with a parent table searched after it.

#include <cstdint>

#include "framework/containers/TGTMap.h"

class TGHandlerEntry;
class TGStream;

// Main thread only. Class tables are statics; each is entered in the class-table list by the
// module that defines the class, so that the event module's shut-down can empty them all.
class TGEventHandlerTable {
public:
    explicit TGEventHandlerTable(TGEventHandlerTable* parent = nullptr);
    // Empties the table and leaves the class-table list.
    ~TGEventHandlerTable();
    TGEventHandlerTable(const TGEventHandlerTable&) = delete;
    TGEventHandlerTable& operator=(const TGEventHandlerTable&) = delete;

    // Binds the function registered under the name to the event id as a member call with the
    // any-object filter, at the head of the id's chain. A name that is not registered is logged
    // and bound as an entry without function, which hides the parent's handler and does nothing
    // (false). False also when memory runs out (then nothing is bound).
    bool AddHandlerByName(std::int32_t eventId, const char* name);
    // Puts the entry (owned from now on) at the head of the id's chain; false when memory runs
    // out (the entry is freed then).
    bool AddEntry(std::int32_t eventId, TGHandlerEntry* entry);
    // The head of the id's chain in this table, or null.
    TGHandlerEntry* FindChain(std::int32_t eventId) const;
    // The head of the first chain for the id in this table or its ancestors, and the table where
    // it was found (null when none).
    TGHandlerEntry* Lookup(std::int32_t eventId, TGEventHandlerTable** foundIn);
    // Frees every entry (a running one frees itself when its call returns) and removes every id.
    void Empty();
    // Number of event ids bound.
    std::uint32_t GetCount() const { return chains_.GetCount(); }

    TGEventHandlerTable* GetParent() const { return parent_; }
    void SetParent(TGEventHandlerTable* parent) { parent_ = parent; }

    // Number of ids (32-bit), then per id the id, the chain's length (32-bit each) and each entry
    // from the head. False when an entry's function is not registered or the stream is short.
    bool SaveToStream(TGStream& stream) const;
    // Replaces the table's bindings by the ones read, in the stored chain order. When the data
    // are short or malformed (an id twice, an unknown function hash) the table keeps its old
    // bindings and the result is false.
    bool LoadFromStream(TGStream& stream);
    // True when every entry's filter can be resolved.
    bool CanResolveReferences();
    void ResolveReferences();

    // --- Class-table list ---
    // Enters a class table once (capacity 8, grows by 8); false for null or when memory runs out.
    static bool RegisterClassTable(TGEventHandlerTable* table);
    static std::uint32_t GetClassTableCount();
    // Empties every class table in the list.
    static void EmptyClassTables();

private:
    using ChainMap = TGTMap<std::int32_t, TGHandlerEntry*>;

    static void FreeChain(TGHandlerEntry* head);
    template <typename F>
    void ForEachEntry(F&& f) const;

    ChainMap chains_;
    TGEventHandlerTable* parent_ = nullptr;
};
