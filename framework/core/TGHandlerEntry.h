#pragma once
// TGHandlerEntry: one handler function bound to an event id, with its call flags and its filter,
// linked into a chain of a handler table or held by an item of a handler list.

#include <cstdint>

class TGEvent;
class TGEventHandlerObject;
class TGObject;
class TGStream;

// A handler function receives the receiving object (null for a plain call without receiver) and
// the event; whatever it does, its delivery goes on. Member functions are bound through
// TGMemberHandler (TGEventHandlerObject.h).
using TGHandlerFunction = void (*)(TGEventHandlerObject* receiver, TGEvent* event);

// Entries are used on the main thread only.
class TGHandlerEntry final {
public:
    // Flag bits.
    enum : std::uint32_t {
        FLAG_MEMBER = 0x1,           // called as a member function of the receiver
        FLAG_RUNNING = 0x4,          // the function is running
        FLAG_FREE_AFTER_CALL = 0x8,  // freed as soon as its running call returns
    };
    // The filter value written for the any-object filter.
    static constexpr std::uint32_t ANY_OBJECT_ID = 0xFFFFFFFFu;
    // The any-object filter: the default, accepting events for any destination. A marker value
    // that is never dereferenced.
    static TGObject* AnyObject() { return reinterpret_cast<TGObject*>(~std::uintptr_t{0}); }

    TGHandlerEntry() = default;
    // A filter object must be live here; the entry keeps its id, so that the entry can still be
    // written (and sorted) after the filter has ended.
    TGHandlerEntry(TGHandlerFunction function, std::uint32_t flags, TGObject* filter = AnyObject());
    TGHandlerEntry(const TGHandlerEntry&) = delete;
    TGHandlerEntry& operator=(const TGHandlerEntry&) = delete;

    // --- Stream form ---
    // Flags (32-bit), the function's registered name hash (unsigned 32-bit), the filter (0 for
    // none, ANY_OBJECT_ID, else the filter object's id, or the id read and not yet resolved).
    // The filter is never touched: the id was kept when it was set. False, with nothing after
    // the flags, when the function is not registered.
    bool SaveToStream(TGStream& stream) const;
    // Reads what SaveToStream writes; false when the data end first or no registered function
    // has the hash. Only the member bit of the stored flags is taken: the running state belongs
    // to this process. The filter stays an id until ResolveReferences.
    bool LoadFromStream(TGStream& stream);
    // True when the filter is none, any object, or an id that FindObjectById finds.
    bool CanResolveReferences();
    // Replaces a filter id by the object (null when it is not found).
    void ResolveReferences();

    // Calls the entry's function for the event: as a member of the receiver when FLAG_MEMBER is
    // set and the receiver is not null, else as a plain function. Marks the entry running for
    // the call, and frees it afterwards when it was asked to free itself meanwhile. A null
    // entry or function calls nothing.
    static void Invoke(TGHandlerEntry* entry, TGEvent* event, TGEventHandlerObject* receiver);
    // Frees the entry now, or, while its function runs, once the call returns. Null does nothing.
    static void Free(TGHandlerEntry* entry);

    std::uint32_t GetFlags() const { return flags_; }
    bool IsRunning() const { return (flags_ & FLAG_RUNNING) != 0; }
    TGHandlerFunction GetFunction() const { return function_; }
    // Null, AnyObject() or an object.
    TGObject* GetFilter() const { return filter_; }
    // The sort key in a handler list: the filter object's id; 0 for none and for any object.
    std::uint32_t GetFilterKey() const;
    TGHandlerEntry* GetNext() const { return next_; }
    void SetNext(TGHandlerEntry* next) { next_ = next; }

private:
    ~TGHandlerEntry() = default;

    std::uint32_t flags_ = FLAG_MEMBER;
    TGHandlerEntry* next_ = nullptr;
    TGObject* filter_ = AnyObject();
    TGHandlerFunction function_ = nullptr;
    // The filter object's id, or the id read from a stream while filter_ is null until
    // ResolveReferences; 0 for no filter and for the any-object filter.
    std::uint32_t filterId_ = 0;
    std::uint32_t runDepth_ = 0;
};
