#pragma once
// TGEventHandlerObject: an object that receives events through handler functions bound to event
// ids in its class's handler table (and optionally in a table of its own).

#include <cstdint>
#include <typeinfo>

#include "framework/core/TGObject.h"

class TGEvent;
class TGEventHandlerTable;

// Main thread only. Handler objects live on the heap: they are deleted in two stages through
// the event queue (post an event of id EVENT_DELETE_STAGE_1 with the object as destination), so
// that no event queued before the deletion finds it gone.
class TGEventHandlerObject : public TGObject {
public:
    static constexpr std::int32_t TYPE_ID = 258;
    // The framework's own event ids.
    static constexpr std::int32_t EVENT_DELETE_STAGE_1 = 1;
    static constexpr std::int32_t EVENT_DELETE_STAGE_2 = 2;
    static constexpr const char* DELETE_STAGE_1_NAME = "TGEventHandlerObject::DeleteMeStage1";
    static constexpr const char* DELETE_STAGE_2_NAME = "TGEventHandlerObject::DeleteMeStage2";

    explicit TGEventHandlerObject(std::uint32_t objectId = 0);
    // Frees the object's own table and, while the event manager is alive, removes every handler
    // list item whose receiver or filter is this object.
    ~TGEventHandlerObject() override;

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGObject::IsA(typeId); }
    // The object's fields, then one byte (1 when it has a table of its own, else 0) and the table.
    bool SaveToStream(TGStream& stream) const override;
    // Byte 1: the own table is made when absent (its parent the class table) and read; byte 0:
    // an own table is freed. Any other byte, or a table that cannot be read, gives false.
    bool LoadFromStream(TGStream& stream) override;
    bool CanResolveReferences() override;
    void ResolveReferences() override;
    const char* GetClassName() const override { return "TGEventHandlerObject"; }

    // The class's static table; every subclass with handlers of its own answers its table, whose
    // parent is its base class's table.
    virtual TGEventHandlerTable* GetClassHandlerTable() const;
    // Finds the first chain for the event's id in the own table and its ancestors, else in the
    // class table and its ancestors, and calls its head with this object (the event's current
    // table and entry say where, for the call). Always true, also when nothing handles the id.
    virtual bool HandleEvent(TGEvent* event);

    // From inside a handler: passes the event to the next entry of the current chain, or when the
    // chain ends, to the first chain for the id above the current table. True when a handler was
    // called; false when the event is not being handled through a table or nothing follows.
    bool CallNextHandler(TGEvent* event);

    // The object's own table, null until it has one.
    TGEventHandlerTable* GetOwnHandlerTable() const { return ownTable_; }
    // The own table, made when absent with the class table as parent; null when memory runs out.
    TGEventHandlerTable* GetOrCreateOwnHandlerTable();

    // TGEventHandlerObject's class table, which binds the two delete stages.
    static TGEventHandlerTable& ClassHandlerTable();
    // Registers the two delete handlers by name (RegisterHandlerFunction).
    static bool RegisterHandlers();

    // The delete handlers. Stage 1 posts a new event of id EVENT_DELETE_STAGE_2 for the object
    // (destination only), then passes the stage-1 event on; stage 2 passes its event on, then
    // deletes the object.
    static void DeleteMeStage1(TGEventHandlerObject* receiver, TGEvent* event);
    static void DeleteMeStage2(TGEventHandlerObject* receiver, TGEvent* event);

private:
    void FreeOwnTable();

    TGEventHandlerTable* ownTable_ = nullptr;
};

// The handler function that calls Method (void or any result, taking TGEvent*) as a member of
// the receiver; receivers of another class (a binding read from a file may name any function)
// and a null receiver call nothing.
template <typename M>
struct TGMemberHandlerClass;
template <typename C, typename R>
struct TGMemberHandlerClass<R (C::*)(TGEvent*)> {
    using type = C;
};

template <auto Method>
void TGMemberHandler(TGEventHandlerObject* receiver, TGEvent* event) {
    using Class = typename TGMemberHandlerClass<decltype(Method)>::type;
    if (receiver == nullptr) {
        return;
    }
    // The exact class is the common case and a cheap test; a derived receiver takes the full cast.
    Class* object = typeid(*receiver) == typeid(Class) ? static_cast<Class*>(receiver) : dynamic_cast<Class*>(receiver);
    if (object != nullptr) {
        (object->*Method)(event);
    }
}
