#pragma once
// Object replication over an event connection. The side that ghosts *from* keeps a ghost record
// for each of up to 16 objects its scope object declares in scope and writes their changed state
// into data packets, highest priority first; the side that ghosts *to* creates local copies (ghosts)
// from the class ids it receives and applies their updates. A round opens with rpcStartGhosting,
// updates flow once the peer answers rpcReadyForNormalGhosts with the same sequence, and
// rpcEndGhosting removes the peer's ghosts. Main thread only.

#include <cstdint>

#include "net/EventConnection.h"
#include "net/NetObject.h"
#include "net/RPCEvent.h"

namespace HNet {

struct GhostRef;

// A connection's record of one object it ghosts.
struct GhostInfo {
    enum Flags : std::uint32_t {
        InScope = 1u << 0,
        ScopeAlways = 1u << 1,
        NotYetGhosted = 1u << 2,
        Ghosting = 1u << 3,
        KillGhost = 1u << 4,
        KillingGhost = 1u << 5,
    };
    NetObject* object = nullptr;
    std::uint32_t updateMask = 0;
    GhostRef* oldestRef = nullptr;  // the packets in flight that carry it, oldest first
    GhostRef* latestRef = nullptr;
    GhostConnection* connection = nullptr;
    GhostInfo* prevObjectRef = nullptr;  // the object's list of records on every connection
    GhostInfo* nextObjectRef = nullptr;
    GhostInfo* nextHash = nullptr;
    std::uint32_t updateSkipCount = 0;
    std::uint32_t flags = 0;
    float priority = 0.0f;
    std::uint32_t index = 0;       // the ghost index on the wire (0..15), fixed per record
    std::uint32_t arrayIndex = 0;  // the current place in the connection's ghost array
};

class GhostConnection : public EventConnection {
public:
    static constexpr std::uint32_t kMaxGhostCount = 16;
    // The ghost index on the wire takes (3 bits + 3) bits, so at most 10.
    static constexpr std::uint32_t kGhostIndexBitSizeMin = 3;

    // Registers the three ghosting RPC classes (once; later calls change nothing) and numbers the
    // class tables.
    static void registerClasses();

    GhostConnection();

    // With true, makes the tables of this direction once: the 16 local ghosts (to), or the 16
    // records, the array and the hash (from).
    void enableGhostTo(bool enable);
    void enableGhostFrom(bool enable);
    bool doesGhostTo() const { return ghostTo_; }
    bool doesGhostFrom() const { return ghostFrom_; }

    // The object whose scope query decides what is ghosted (a weak reference).
    void setScopeObject(NetObject* object);
    NetObject* getScopeObject() const { return scopeObject_.get(); }
    // Puts the object in scope and keeps it there whatever later scope queries say.
    void setScopeAlways(NetObject* object);

    // Opens a round (ghosting from this side only): sequence + 1, every record free, and
    // rpcStartGhosting(sequence) to the peer. Updates flow once the peer answers.
    void activateGhosting();
    // Closes the round (ghosting from this side only): rpcEndGhosting to the peer, sequence + 1,
    // every record released.
    void resetGhosting();
    bool isGhosting() const { return ghosting_; }
    bool isReadyForNormalGhosts() const { return readyForNormalGhosts_; }
    std::uint32_t getGhostingSequence() const { return ghostingSequence_; }

    // Called by scope queries: puts a ghostable object in scope while a round is open. An object
    // already recorded keeps its record; a new one takes a free record, and is not ghosted when
    // all 16 are in use.
    void objectInScope(NetObject* object);
    // Marks the record for a kill and unlinks it from its object.
    void detachObject(GhostInfo* info);

    // The local ghost at a ghost index (null when none), and how many there are.
    NetObject* getLocalGhost(std::uint32_t index) const;
    std::uint32_t getLocalGhostCount() const;
    // True while a new ghost reads its first update.
    bool isInitialUpdate() const { return initialUpdate_; }
    // Records in use (ghosted or about to be).
    std::uint32_t getGhostRecordsInUse() const { return ghostFreeIndex_; }
    // The record of the object on this connection, or null.
    GhostInfo* findGhostInfo(const NetObject* object) const;

    // ORs an object's changed bits into its records on every connection (the dirty-list collapse).
    static void markObjectRecordsDirty(NetObject& object, std::uint32_t mask);

    // The ghosting RPCs' handlers, run when the RPC arrives.
    void rpcStartGhostingReceived(std::uint32_t sequence);
    void rpcReadyForNormalGhostsReceived(std::uint32_t sequence);
    void rpcEndGhostingReceived();

protected:
    ~GhostConnection() override;

    virtual void onStartGhosting() {}
    virtual void onEndGhosting() {}

    struct GhostPacketNotify : EventPacketNotify {
        GhostRef* ghostList = nullptr;
    };
    PacketNotify* newNotifyRecord() override { return new GhostPacketNotify(); }
    void prepareToSend() override;
    bool hasDataToSend() override;
    void writePayload(BitStream& stream, PacketNotify* notify) override;
    void readPayload(BitStream& stream) override;
    void onPacketDelivered(PacketNotify* notify) override;
    void onPacketLost(PacketNotify* notify) override;

private:
    // Moves between the zones of the ghost array: updating | in use, nothing pending | free.
    void swapArray(std::uint32_t a, std::uint32_t b);
    void pushNonZero(GhostInfo* info);
    void pushToZero(GhostInfo* info);
    void pushZeroToFree(GhostInfo* info);
    // Returns a record to the free zone: unlinked from its object and the hash, and every packet
    // reference to it forgotten.
    void freeGhostInfo(GhostInfo* info);
    void releaseAllRecords();
    void unlinkFromObject(GhostInfo* info);
    void clearLocalGhosts();
    void readGhostSection(BitStream& stream);
    void writeGhostSection(BitStream& stream, GhostPacketNotify* notify);
    // Takes the oldest packet reference off its record.
    void retireRef(GhostRef* ref);

    bool ghostTo_ = false;
    bool ghostFrom_ = false;
    bool ghosting_ = false;
    bool readyForNormalGhosts_ = false;
    bool initialUpdate_ = false;
    std::uint32_t ghostingSequence_ = 0;
    GhostInfo records_[kMaxGhostCount];
    GhostInfo* ghostArray_[kMaxGhostCount] = {};
    GhostInfo* hash_[kMaxGhostCount] = {};
    std::uint32_t ghostZeroUpdateIndex_ = 0;
    std::uint32_t ghostFreeIndex_ = 0;
    RefPtr<NetObject> localGhosts_[kMaxGhostCount];
    WeakPtr<NetObject> scopeObject_;
};

// The three ghosting RPCs: guaranteed and ordered, either direction.
class RPC_GhostConnection_rpcStartGhosting : public RPCEvent {
public:
    static const RPCMethodDescriptor& descriptor();
    RPC_GhostConnection_rpcStartGhosting() : RPCEvent(descriptor(), GuaranteedOrdered, DirAny) {}
    NetClassRep* getClassRep() const override;

protected:
    bool checkTarget(EventConnection* connection) const override;
    void invoke(EventConnection* connection, const RPCArguments& arguments) override;
};

class RPC_GhostConnection_rpcReadyForNormalGhosts : public RPCEvent {
public:
    static const RPCMethodDescriptor& descriptor();
    RPC_GhostConnection_rpcReadyForNormalGhosts() : RPCEvent(descriptor(), GuaranteedOrdered, DirAny) {}
    NetClassRep* getClassRep() const override;

protected:
    bool checkTarget(EventConnection* connection) const override;
    void invoke(EventConnection* connection, const RPCArguments& arguments) override;
};

class RPC_GhostConnection_rpcEndGhosting : public RPCEvent {
public:
    static const RPCMethodDescriptor& descriptor();
    RPC_GhostConnection_rpcEndGhosting() : RPCEvent(descriptor(), GuaranteedOrdered, DirAny) {}
    NetClassRep* getClassRep() const override;

protected:
    bool checkTarget(EventConnection* connection) const override;
    void invoke(EventConnection* connection, const RPCArguments& arguments) override;
};

}  // namespace HNet
