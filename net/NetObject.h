#pragma once
// The base of replicated objects: a mask of state bits that changed since they were last sent,
// and membership of the process-wide list of objects with changes. Ghosting (which objects a
// connection replicates, and how updates are written) builds on it.

#include <cstdint>
#include <functional>

#include "net/Object.h"

namespace HNet {

class BitStream;
class GhostConnection;
struct GhostInfo;

class NetObject : public Object {
public:
    enum NetFlag : std::uint32_t {
        IsGhost = 2,     // a ghost: the local copy of an object of the peer
        ScopeLocal = 4,  // ghosted only to a connection with a local peer
        Ghostable = 8,   // the object may be ghosted to connections
    };

    NetObject() = default;
    // Leaves the dirty-object list; each connection's record of the object is marked for a kill.
    ~NetObject() override;

    // ORs bits into the dirty mask; an object whose mask was 0 joins the head of the list of
    // objects with changes.
    void markDirtyBits(std::uint32_t bits);
    std::uint32_t getDirtyMask() const { return dirtyMask_; }

    // Once per packet round: for each object with changes, hands its mask to `toGhosts` (which
    // ORs it into the ghost records of the connections that ghost the object), clears the mask
    // and empties the list.
    static void collapseDirtyList(const std::function<void(NetObject& object, std::uint32_t mask)>& toGhosts);
    // The head of the list of objects with changes (null when empty), and the next one.
    static NetObject* firstDirty();
    NetObject* nextDirty() const { return nextDirty_; }

    std::uint32_t getNetFlags() const { return netFlags_; }
    void setNetFlags(std::uint32_t flags) { netFlags_ = flags; }
    bool isGhostable() const { return (netFlags_ & Ghostable) != 0; }

    // The server-side object of a ghost (null for a server object, or once it is gone).
    NetObject* getServerObject() const { return serverObject_.get(); }
    void setServerObject(NetObject* object) { serverObject_ = object; }
    // The first of the connections' ghost records of this object (kept by ghosting).
    GhostInfo* getFirstGhostRef() const { return firstGhostRef_; }
    void setFirstGhostRef(GhostInfo* ref) { firstGhostRef_ = ref; }

    // --- Ghosting notifications and update packing (defaults do nothing) ----------------------
    // A ghost of this object was made on this side; false refuses it. True by default.
    virtual bool onGhostAdd(GhostConnection* connection) { return true; }
    virtual void onGhostRemove() {}
    virtual void onGhostAvailable(GhostConnection* connection) {}
    // How urgently an update should be sent: by default the number of skipped updates x 0.1.
    virtual float getUpdatePriority(NetObject* scopeObject, std::uint32_t updateMask, std::int32_t updateSkips) {
        return static_cast<float>(updateSkips) * 0.1f;
    }
    // Writes the state of the bits in updateMask; answers the bits to send again later.
    virtual std::uint32_t packUpdate(GhostConnection* connection, std::uint32_t updateMask, BitStream* stream) {
        return 0;
    }
    virtual void unpackUpdate(GhostConnection* connection, BitStream* stream) {}
    // Run for a connection's scope object before each packet: calls objectInScope on the
    // connection for what the object sees. By default the object itself.
    virtual void performScopeQuery(GhostConnection* connection);
    bool isGhost() const { return (netFlags_ & IsGhost) != 0; }

private:
    void leaveDirtyList();

    std::uint32_t dirtyMask_ = 0;
    NetObject* prevDirty_ = nullptr;
    NetObject* nextDirty_ = nullptr;
    GhostInfo* firstGhostRef_ = nullptr;
    WeakPtr<NetObject> serverObject_;
    std::uint32_t netFlags_ = 0;
};

}  // namespace HNet
