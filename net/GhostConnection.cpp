/*
 * Sends copies ("ghosts") of in-scope objects to the peer and keeps the peer's copies up to date
 * from what it receives. On the sending side, a fixed table of records is kept in one array split
 * into three bands: records with work pending (below ghostZeroUpdateIndex_), records in use
 * without work (up to ghostFreeIndex_), and free records. Each packet, prepareToSend refreshes
 * update masks and scope. writeGhostSection then kills records that are out of scope, ranks the
 * rest by priority and writes them. Each write leaves a GhostRef in the packet's notify record, so
 * delivery or loss can settle that state. A ghosting round is opened, confirmed and closed by
 * three RPCs carrying a round sequence; on the receiving side ghosts live in localGhosts_, indexed
 * by the sender's record index.
 */
#include "net/GhostConnection.h"

#include <algorithm>

#include "net/BitStream.h"
#include "net/NetClassRep.h"
#include "net/NetLog.h"

namespace HNet {

// One packet's word on one ghost record: what it carried, so that a loss can put it back.
struct GhostRef {
    // Update bits this packet actually carried for the record; for a kill, the record's whole mask
    // when the kill was written.
    std::uint32_t mask = 0;
    std::uint32_t flags = 0;       // GhostInfo::Ghosting or GhostInfo::KillingGhost
    GhostInfo* ghost = nullptr;    // null once the record was released
    GhostRef* nextRef = nullptr;   // next in the packet
    // A record's references form a chain oldestRef → newerRef … → latestRef in sending order,
    // which loss handling walks to see what newer packets carry again.
    GhostRef* newerRef = nullptr;  // the next newer packet's reference to the same record
};

namespace {

// Names under which the three ghosting RPC classes are registered, and by which their getClassRep
// looks them up.
constexpr const char* kStartGhostingName = "RPC_GhostConnection_rpcStartGhosting";
constexpr const char* kReadyName = "RPC_GhostConnection_rpcReadyForNormalGhosts";
constexpr const char* kEndGhostingName = "RPC_GhostConnection_rpcEndGhosting";

const RPCMethodDescriptor& ParseOnce(const char* signature) {
    // Each RPC class keeps its own static copy; a signature of ours that does not parse is a
    // programming mistake caught by the tests, and gives an RPC without arguments.
    auto* descriptor = new RPCMethodDescriptor();
    std::string error;
    RPCMethodDescriptor::parse(signature, descriptor, &error);
    return *descriptor;
}

// Smallest bit count whose range covers the highest index, raised to at least
// kGhostIndexBitSizeMin: highest 5 gives 3 bits (8 > 5), highest 8 gives 4, highest 0 gives the
// minimum.
std::uint32_t BitsForIndex(std::uint32_t highest) {
    std::uint32_t bits = 0;
    while ((1u << bits) <= highest) {
        ++bits;
    }
    return std::max(bits, GhostConnection::kGhostIndexBitSizeMin);
}

}  // namespace

// Finding the first name already registered makes later calls do nothing; the three RPCs become
// event classes of the game group, and NetClassRep::initialize runs once they are all added.
void GhostConnection::registerClasses() {
    if (NetClassRep::findClass(kStartGhostingName) != nullptr) {
        return;
    }
    NetClassRep::registerClass<RPC_GhostConnection_rpcStartGhosting>(kStartGhostingName, NetClassGroupGameMask,
                                                                     NetClassTypeEvent, 0);
    NetClassRep::registerClass<RPC_GhostConnection_rpcReadyForNormalGhosts>(kReadyName, NetClassGroupGameMask,
                                                                            NetClassTypeEvent, 0);
    NetClassRep::registerClass<RPC_GhostConnection_rpcEndGhosting>(kEndGhostingName, NetClassGroupGameMask,
                                                                   NetClassTypeEvent, 0);
    NetClassRep::initialize();
}

GhostConnection::GhostConnection() = default;

// Outstanding packet records are flushed before the ghost records are released, and received
// ghosts hear of their removal last.
GhostConnection::~GhostConnection() {
    flushNotifiesAsDropped();
    if (ghostFrom_) {
        releaseAllRecords();
    }
    clearLocalGhosts();
}

// --- Tables and zones -------------------------------------------------------------------------

void GhostConnection::enableGhostTo(bool enable) { ghostTo_ = ghostTo_ || enable; }

// One-way: a disable or a second enable does nothing. Each record starts free, with index and
// arrayIndex equal to its slot, and both band borders at zero mean that no record is in use.
void GhostConnection::enableGhostFrom(bool enable) {
    if (!enable || ghostFrom_) {
        return;
    }
    ghostFrom_ = true;
    for (std::uint32_t i = 0; i < kMaxGhostCount; ++i) {
        records_[i] = GhostInfo();
        records_[i].index = i;
        records_[i].arrayIndex = i;
        records_[i].connection = this;
        ghostArray_[i] = &records_[i];
    }
    ghostZeroUpdateIndex_ = 0;
    ghostFreeIndex_ = 0;
}

// Keeps the invariant ghostArray_[r->arrayIndex] == r that every band move relies on.
void GhostConnection::swapArray(std::uint32_t a, std::uint32_t b) {
    std::swap(ghostArray_[a], ghostArray_[b]);
    ghostArray_[a]->arrayIndex = a;
    ghostArray_[b]->arrayIndex = b;
}

// Moves an idle record into the work band by swapping it with the first idle slot: with zero=3,
// free=7 and the record at 5, it swaps with slot 3 and zero becomes 4. Records already in the work
// band or free are left alone.
void GhostConnection::pushNonZero(GhostInfo* info) {
    if (info->arrayIndex >= ghostZeroUpdateIndex_ && info->arrayIndex < ghostFreeIndex_) {
        swapArray(info->arrayIndex, ghostZeroUpdateIndex_++);
    }
}

// Reverse move: a record in the work band swaps with the last work slot and the border shrinks
// (zero=4, record at 1: swaps with 3, zero becomes 3).
void GhostConnection::pushToZero(GhostInfo* info) {
    if (info->arrayIndex < ghostZeroUpdateIndex_) {
        swapArray(info->arrayIndex, --ghostZeroUpdateIndex_);
    }
}

// Only an idle record can become free, so freeGhostInfo calls pushToZero first; it swaps with the
// last used slot and the free border shrinks.
void GhostConnection::pushZeroToFree(GhostInfo* info) {
    if (info->arrayIndex >= ghostZeroUpdateIndex_ && info->arrayIndex < ghostFreeIndex_) {
        swapArray(info->arrayIndex, --ghostFreeIndex_);
    }
}

// Removes the record from the object's doubly linked record list, whose head the object stores,
// and from its hash bucket chain, then clears every link; a record without an object is left as it
// is.
void GhostConnection::unlinkFromObject(GhostInfo* info) {
    if (info->object == nullptr) {
        return;
    }
    if (info->prevObjectRef != nullptr) {
        info->prevObjectRef->nextObjectRef = info->nextObjectRef;
    } else {
        info->object->setFirstGhostRef(info->nextObjectRef);
    }
    if (info->nextObjectRef != nullptr) {
        info->nextObjectRef->prevObjectRef = info->prevObjectRef;
    }
    // The bucket must be computed exactly as in objectInScope and findGhostInfo (object address
    // modulo kMaxGhostCount).
    GhostInfo** link = &hash_[reinterpret_cast<std::uintptr_t>(info->object) % kMaxGhostCount];
    while (*link != nullptr && *link != info) {
        link = &(*link)->nextHash;
    }
    if (*link == info) {
        *link = info->nextHash;
    }
    info->object = nullptr;
    info->prevObjectRef = nullptr;
    info->nextObjectRef = nullptr;
    info->nextHash = nullptr;
}

// A record already in the free band is ignored, so freeing twice does nothing. Clearing each
// reference's ghost pointer makes later delivery or loss of those packets skip the record.
void GhostConnection::freeGhostInfo(GhostInfo* info) {
    if (info->arrayIndex >= ghostFreeIndex_) {
        return;
    }
    pushToZero(info);
    pushZeroToFree(info);
    unlinkFromObject(info);
    for (GhostRef* ref = info->oldestRef; ref != nullptr; ref = ref->newerRef) {
        ref->ghost = nullptr;
    }
    info->oldestRef = nullptr;
    info->latestRef = nullptr;
    info->flags = 0;
    info->updateMask = 0;
    info->updateSkipCount = 0;
}

// The last used slot is always in use, and freeing it lowers ghostFreeIndex_ by exactly one, so
// the loop runs once per record in use.
void GhostConnection::releaseAllRecords() {
    while (ghostFreeIndex_ > 0) {
        freeGhostInfo(ghostArray_[ghostFreeIndex_ - 1]);
    }
}

// Null when this side does not ghost or the object is null; otherwise the bucket chain is searched
// for the record of this object.
GhostInfo* GhostConnection::findGhostInfo(const NetObject* object) const {
    if (!ghostFrom_ || object == nullptr) {
        return nullptr;
    }
    for (GhostInfo* info = hash_[reinterpret_cast<std::uintptr_t>(object) % kMaxGhostCount]; info != nullptr;
         info = info->nextHash) {
        if (info->object == object) {
            return info;
        }
    }
    return nullptr;
}

// Walks every record of the object, across all connections, because each connection links its
// records onto the object's list. Masks are ORed in, and a record that had no work moves into its
// own connection's work band.
void GhostConnection::markObjectRecordsDirty(NetObject& object, std::uint32_t mask) {
    for (GhostInfo* info = object.getFirstGhostRef(); info != nullptr; info = info->nextObjectRef) {
        if (info->updateMask == 0) {
            info->updateMask = mask;
            info->connection->pushNonZero(info);
        } else {
            info->updateMask |= mask;
        }
    }
}

// --- Scope and rounds -------------------------------------------------------------------------

void GhostConnection::setScopeObject(NetObject* object) {
    // While no scope object is set, writeGhostSection writes no ghosts and prepareToSend runs no
    // scope query.
    if (scopeObject_.get() != object) {
        scopeObject_ = object;
    }
}

// ScopeAlways keeps InScope from being cleared in prepareToSend and keeps the record from being
// killed; it is set only if objectInScope created or found a record.
void GhostConnection::setScopeAlways(NetObject* object) {
    objectInScope(object);
    if (GhostInfo* info = findGhostInfo(object); info != nullptr) {
        info->flags |= GhostInfo::ScopeAlways;
    }
}

// A known object only gets InScope again. A new one takes the first free slot with NotYetGhosted,
// is linked at the head of the object's list and of its bucket, and joins the work band; when
// every record is in use the object is skipped.
void GhostConnection::objectInScope(NetObject* object) {
    if (!ghosting_ || !ghostFrom_ || object == nullptr || !object->isGhostable()) {
        return;
    }
    // Scope-local objects would go only to a local peer, which connections here never have.
    if ((object->getNetFlags() & NetObject::ScopeLocal) != 0) {
        return;
    }
    if (GhostInfo* info = findGhostInfo(object); info != nullptr) {
        info->flags |= GhostInfo::InScope;
        return;
    }
    if (ghostFreeIndex_ >= kMaxGhostCount) {
        return;  // all records in use: the object is not ghosted
    }
    GhostInfo* info = ghostArray_[ghostFreeIndex_++];
    info->object = object;
    info->flags = GhostInfo::InScope | GhostInfo::NotYetGhosted;
    // A full mask makes the first write carry the object's whole state.
    info->updateMask = 0xFFFFFFFFu;
    info->updateSkipCount = 0;
    info->oldestRef = nullptr;
    info->latestRef = nullptr;
    info->prevObjectRef = nullptr;
    info->nextObjectRef = object->getFirstGhostRef();
    if (info->nextObjectRef != nullptr) {
        info->nextObjectRef->prevObjectRef = info;
    }
    object->setFirstGhostRef(info);
    GhostInfo*& bucket = hash_[reinterpret_cast<std::uintptr_t>(object) % kMaxGhostCount];
    info->nextHash = bucket;
    bucket = info;
    pushNonZero(info);
}

// A record the peer has or may have gets KillGhost and work, so that a kill goes out. Unlinking
// ends the link to the object, so findGhostInfo no longer finds the record and a later scope of
// the object makes a new one.
void GhostConnection::detachObject(GhostInfo* info) {
    if (info == nullptr || info->object == nullptr) {
        return;
    }
    // NotYetGhosted set and Ghosting clear means no packet ever carried it.
    if ((info->flags & (GhostInfo::NotYetGhosted | GhostInfo::Ghosting)) == GhostInfo::NotYetGhosted) {
        // Never sent: the peer has nothing to remove.
        freeGhostInfo(info);
        return;
    }
    info->flags |= GhostInfo::KillGhost;
    if (info->updateMask == 0) {
        info->updateMask = 0xFFFFFFFFu;
        pushNonZero(info);
    }
    unlinkFromObject(info);
}

// Each round gets a new sequence, so a ready reply from an older round fails the sequence check.
// No ghost is written until the peer answers with this sequence, because writeGhostSection
// requires readyForNormalGhosts_.
void GhostConnection::activateGhosting() {
    if (!ghostFrom_) {
        return;
    }
    ++ghostingSequence_;
    HNET_LOG("LogGhostConnection", "Ghosting activated - %d", static_cast<int>(ghostingSequence_));
    // A round opened over another starts from nothing, so no record of the old one is orphaned.
    releaseAllRecords();
    for (std::uint32_t i = 0; i < kMaxGhostCount; ++i) {
        records_[i].index = i;
        ghostArray_[i] = &records_[i];
        records_[i].arrayIndex = i;
    }
    ghostZeroUpdateIndex_ = 0;
    ghostFreeIndex_ = 0;
    ghosting_ = true;
    readyForNormalGhosts_ = false;
    RefPtr<RPCEvent> rpc = new RPC_GhostConnection_rpcStartGhosting();
    rpc->marshal({static_cast<std::int64_t>(ghostingSequence_)});
    postNetEvent(rpc.get());
}

// The sequence is raised after the end RPC is queued, so a ready reply to the round just closed no
// longer matches.
void GhostConnection::resetGhosting() {
    if (!ghostFrom_) {
        return;
    }
    readyForNormalGhosts_ = false;
    ghosting_ = false;
    RefPtr<RPCEvent> rpc = new RPC_GhostConnection_rpcEndGhosting();
    rpc->marshal(RPCArguments());
    postNetEvent(rpc.get());
    ++ghostingSequence_;
    releaseAllRecords();
}

// Only a connection that accepts ghosts may be told to start; the reply echoes the sequence so the
// sender can match it to its round.
void GhostConnection::rpcStartGhostingReceived(std::uint32_t sequence) {
    HNET_LOG("LogGhostConnection", "Got GhostingStarting %d", static_cast<int>(sequence));
    if (!ghostTo_) {
        setPacketError("Invalid packet.");
        return;
    }
    onStartGhosting();
    RefPtr<RPCEvent> rpc = new RPC_GhostConnection_rpcReadyForNormalGhosts();
    rpc->marshal({static_cast<std::int64_t>(sequence)});
    postNetEvent(rpc.get());
}

// With round 3 started and then reset (sequence 4), a late reply carrying 3 is ignored; a reply
// also counts only while ghosting is on.
void GhostConnection::rpcReadyForNormalGhostsReceived(std::uint32_t sequence) {
    HNET_LOG("LogGhostConnection", "Got ready for normal ghosts %d %d", static_cast<int>(sequence),
             static_cast<int>(ghostingSequence_));
    if (!ghostFrom_) {
        setPacketError("Invalid packet.");
        return;
    }
    if (sequence == ghostingSequence_ && ghosting_) {
        readyForNormalGhosts_ = true;
    }
}

void GhostConnection::rpcEndGhostingReceived() {
    if (!ghostTo_) {
        setPacketError("Invalid packet.");
        return;
    }
    clearLocalGhosts();
    onEndGhosting();
}

// Each slot is emptied before onGhostRemove, while a local reference keeps the object alive, so
// the callback sees the slot empty and the object outlives the call.
void GhostConnection::clearLocalGhosts() {
    for (RefPtr<NetObject>& ghost : localGhosts_) {
        if (ghost) {
            const RefPtr<NetObject> gone = std::move(ghost);
            ghost = nullptr;
            gone->onGhostRemove();
        }
    }
}

// An index outside the table gives null rather than a read past the array.
NetObject* GhostConnection::getLocalGhost(std::uint32_t index) const {
    return index < kMaxGhostCount ? localGhosts_[index].get() : nullptr;
}

std::uint32_t GhostConnection::getLocalGhostCount() const {
    return static_cast<std::uint32_t>(std::count_if(std::begin(localGhosts_), std::end(localGhosts_),
                                                    [](const RefPtr<NetObject>& g) { return bool(g); }));
}

// --- Packets ----------------------------------------------------------------------------------

void GhostConnection::prepareToSend() {
    // Dirty objects are folded into the records first, so masks are current before the scope pass.
    EventConnection::prepareToSend();
    if (NetObject::firstDirty() != nullptr) {
        NetObject::collapseDirtyList(&GhostConnection::markObjectRecordsDirty);
    }
    if (!ghostFrom_ || !readyForNormalGhosts_) {
        return;
    }
    // Each record used ages one round and loses InScope unless ScopeAlways; the scope query marks
    // again, through objectInScope, what is still in scope, and writeGhostSection kills the rest.
    for (std::uint32_t i = 0; i < ghostFreeIndex_; ++i) {
        GhostInfo* info = ghostArray_[i];
        ++info->updateSkipCount;
        if ((info->flags & GhostInfo::ScopeAlways) == 0) {
            info->flags &= ~GhostInfo::InScope;
        }
    }
    if (NetObject* scope = scopeObject_.get(); scope != nullptr) {
        // Holds the scope object alive for the length of its own query.
        const RefPtr<NetObject> keep = scope;
        scope->performScopeQuery(this);
    }
}

// Ghost work counts only for records that are not waiting on a ghost or kill in flight, since
// those get priority -1 and are never written.
bool GhostConnection::hasDataToSend() {
    if (EventConnection::hasDataToSend()) {
        return true;
    }
    if (!ghostFrom_ || !readyForNormalGhosts_ || !scopeObject_.get()) {
        return false;
    }
    for (std::uint32_t i = 0; i < ghostZeroUpdateIndex_; ++i) {
        if ((ghostArray_[i]->flags & (GhostInfo::Ghosting | GhostInfo::KillingGhost)) == 0) {
            return true;
        }
    }
    return false;
}

// The reader takes the ghost section only when ghostTo_ is set, so the sender's ghostFrom_ and the
// receiver's ghostTo_ must match or the rest of the packet is misread.
void GhostConnection::writePayload(BitStream& stream, PacketNotify* notify) {
    EventConnection::writePayload(stream, notify);
    if (getConnectionParameters().debugObjectSizes) {
        stream.putInt(kDiagnosticsMarker, 32);
    }
    if (ghostFrom_) {
        writeGhostSection(stream, static_cast<GhostPacketNotify*>(notify));
    }
}

// Layout: a flag; 3 bits of index width above the minimum; then per record a true flag, the index,
// a kill flag, for a live ghost the 16-bit size mark when diagnostics are on, and the class id
// when new plus packUpdate; a false flag ends the list.
void GhostConnection::writeGhostSection(BitStream& stream, GhostPacketNotify* notify) {
    const bool sending = readyForNormalGhosts_ && scopeObject_.get() != nullptr;
    // The flag is written either way; false ends the section right after it.
    if (!stream.putFlag(sending) || !sending) {
        return;
    }
    // Records that dropped out of scope are killed (collected first: detaching moves records).
    GhostInfo* outOfScope[kMaxGhostCount];
    std::uint32_t outCount = 0;
    for (std::uint32_t i = 0; i < ghostFreeIndex_; ++i) {
        GhostInfo* info = ghostArray_[i];
        if (info->object != nullptr && (info->flags & (GhostInfo::InScope | GhostInfo::ScopeAlways)) == 0) {
            outOfScope[outCount++] = info;
        }
    }
    for (std::uint32_t i = 0; i < outCount; ++i) {
        detachObject(outOfScope[i]);
    }
    // Priorities of the records with work; a record in flight as a new ghost or a kill waits for
    // its packet's fate, so no update can reach the peer before the ghost itself.
    NetObject* scope = scopeObject_.get();
    // Runs top down, so a record without work that pushToZero swaps out exchanges places with one
    // that has already got its priority.
    for (std::uint32_t i = ghostZeroUpdateIndex_; i-- > 0;) {
        GhostInfo* info = ghostArray_[i];
        if ((info->flags & (GhostInfo::Ghosting | GhostInfo::KillingGhost)) != 0) {
            // Negative priority sorts these records to the bottom and the write loop skips them.
            info->priority = -1.0f;
        } else if ((info->flags & GhostInfo::KillGhost) != 0) {
            // A fixed 10000, so a kill is written before any update whose priority is lower.
            info->priority = 10000.0f;
        } else if (info->updateMask != 0) {
            info->priority = info->object->getUpdatePriority(scope, info->updateMask,
                                                             static_cast<std::int32_t>(info->updateSkipCount));
        } else {
            pushToZero(info);
        }
    }
    // Ascending, so the highest priority is written first from the top down and a record that
    // leaves the updating part swaps only with records already written.
    std::stable_sort(ghostArray_, ghostArray_ + ghostZeroUpdateIndex_,
                     [](const GhostInfo* a, const GhostInfo* b) { return a->priority < b->priority; });
    // Waiting records count too, so the width covers every index in the work band.
    std::uint32_t highestIndex = 0;
    for (std::uint32_t i = 0; i < ghostZeroUpdateIndex_; ++i) {
        ghostArray_[i]->arrayIndex = i;
        highestIndex = std::max(highestIndex, ghostArray_[i]->index);
    }
    const std::uint32_t indexBits = BitsForIndex(highestIndex);
    // For a highest index of 300 the width is 9 bits (256 ≤ 300 < 512), and 9 −
    // kGhostIndexBitSizeMin goes out in 3 bits.
    stream.putInt(indexBits - kGhostIndexBitSizeMin, 3);

    // Highest priority first, until the stream passes the packet's size.
    for (std::uint32_t i = ghostZeroUpdateIndex_; i-- > 0 && !isFull(stream);) {
        GhostInfo* info = ghostArray_[i];
        if (info->priority < 0.0f) {
            continue;
        }
        const std::uint32_t start = stream.getBitPosition();
        const bool kill = (info->flags & GhostInfo::KillGhost) != 0;
        stream.putFlag(true);
        stream.putInt(info->index, indexBits);
        stream.putFlag(kill);
        std::uint32_t resend = 0;
        const bool diagnostics = getConnectionParameters().debugObjectSizes;
        // Position of the size mark, kept so it can be rewritten once the update's end is known.
        const std::uint32_t sizeAt = stream.getBitPosition();
        if (!kill && diagnostics) {
            stream.putInt(0, 16);  // filled in below
        }
        if (!kill) {
            if ((info->flags & GhostInfo::NotYetGhosted) != 0) {
                const NetClassRep* rep = info->object->getClassRep();
                // The class id goes out only with a new ghost; the reader expects it only when its
                // slot is empty. A missing class record gives id 0.
                NetClassRep::writeClassId(
                    stream, classGroup(), NetClassTypeObject,
                    static_cast<std::uint32_t>(rep != nullptr ? rep->getClassId(classGroup()) : 0));
            }
            // Bits packUpdate returns stay pending for a later packet.
            resend = info->object->packUpdate(this, info->updateMask, &stream);
            HNET_LOG("LogGhostConnection", "GhostConnection %s GHOST %d",
                     info->object->getClassRep() != nullptr ? info->object->getClassRep()->getClassName() : "NetObject",
                     static_cast<int>(stream.getBitPosition() - start));
            if (diagnostics) {
                const std::uint32_t end = stream.getBitPosition();
                stream.setBitPosition(sizeAt);
                // Only the low 16 bits of the end position fit; the reader skips them.
                stream.putInt(end & 0xFFFF, 16);
                stream.setBitPosition(end);
            }
        }
        // Less than 128 bits of room, or a failed stream, rolls the write back and ends the list;
        // the record keeps its mask and place for a later packet.
        if (roomLeft(stream) < kMinimumPaddingBits || !stream.isValid()) {
            stream.setBitPosition(start);
            stream.clearError();
            break;
        }
        auto* ref = new GhostRef();
        ref->ghost = info;
        ref->nextRef = notify->ghostList;
        notify->ghostList = ref;
        (info->latestRef != nullptr ? info->latestRef->newerRef : info->oldestRef) = ref;
        info->latestRef = ref;
        if (kill) {
            // The mask is saved in the reference so a loss can restore it; the record leaves the
            // work band until its packet's fate is known.
            info->flags = (info->flags & ~GhostInfo::KillGhost) | GhostInfo::KillingGhost;
            ref->flags = GhostInfo::KillingGhost;
            ref->mask = info->updateMask;
            info->updateMask = 0;
            pushToZero(info);
        } else {
            if ((info->flags & GhostInfo::NotYetGhosted) != 0) {
                info->flags = (info->flags & ~GhostInfo::NotYetGhosted) | GhostInfo::Ghosting;
                ref->flags = GhostInfo::Ghosting;
            }
            // With mask 0b1011 and resend 0b0010, the reference holds 0b1001 and the record keeps
            // 0b0010, so it stays in the work band.
            ref->mask = info->updateMask & ~resend;
            info->updateMask = resend;
            if (resend == 0) {
                pushToZero(info);
            }
            // The skip count is the number of prepareToSend rounds since the last write.
            info->updateSkipCount = 0;
        }
    }
    // Also reached after a rollback, which left at least 128 bits free for this terminator.
    stream.putFlag(false);
}

void GhostConnection::readPayload(BitStream& stream) {
    // The interface is kept to see whether event handling moved the connection.
    NetInterface* const before = getInterface();
    EventConnection::readPayload(stream);
    // An event may have ended the connection; its packet is then read no further.
    if (!getErrorText().empty() || !stream.isValid() || getInterface() != before) {
        return;
    }
    if (getConnectionParameters().debugObjectSizes) {
        stream.getInt(32);  // the marker, not checked
    }
    if (ghostTo_) {
        readGhostSection(stream);
    }
}

// Mirrors writeGhostSection; any index outside the table, a kill of an empty slot or a malformed
// new ghost sets the packet error and stops reading.
void GhostConnection::readGhostSection(BitStream& stream) {
    if (!stream.getFlag()) {
        return;
    }
    // The same 3-bit offset the writer put above kGhostIndexBitSizeMin.
    const std::uint32_t indexBits = stream.getInt(3) + kGhostIndexBitSizeMin;
    while (stream.isValid() && stream.getFlag()) {
        const std::uint32_t index = stream.getInt(indexBits);
        const bool kill = stream.getFlag();
        if (!stream.isValid() || index >= kMaxGhostCount) {
            setPacketError("Invalid packet.");
            return;
        }
        if (kill) {
            if (!localGhosts_[index]) {
                setPacketError("Invalid packet.");
                return;
            }
            // As in clearLocalGhosts: slot emptied first, object held across onGhostRemove.
            const RefPtr<NetObject> gone = std::move(localGhosts_[index]);
            localGhosts_[index] = nullptr;
            gone->onGhostRemove();
            continue;
        }
        if (getConnectionParameters().debugObjectSizes) {
            stream.getInt(16);  // the writer's size mark
        }
        if (NetObject* ghost = localGhosts_[index].get(); ghost != nullptr) {
            // Holds the ghost alive while it unpacks.
            const RefPtr<NetObject> keep = ghost;
            ghost->unpackUpdate(this, &stream);
        } else {
            // A new ghost: anything but a known object class, or an object that refuses to be
            // added, is a broken packet.
            const std::int32_t classId = NetClassRep::readClassId(stream, classGroup(), NetClassTypeObject);
            // A negative id means no valid class was read, and nothing is created.
            Object* made = classId >= 0 ? NetClassRep::create(classGroup(), NetClassTypeObject,
                                                              static_cast<std::uint32_t>(classId))
                                        : nullptr;
            // hold owns whatever was made, so a rejected object is released on return; the cast
            // rejects classes that are not NetObjects.
            RefPtr<Object> hold = made;
            auto* object = dynamic_cast<NetObject*>(made);
            if (object == nullptr) {
                setPacketError("Invalid packet.");
                return;
            }
            // IsGhost is set before the first unpack, and initialUpdate_ is true only around that
            // first unpack.
            object->setNetFlags(object->getNetFlags() | NetObject::IsGhost);
            initialUpdate_ = true;
            object->unpackUpdate(this, &stream);
            initialUpdate_ = false;
            if (!stream.isValid()) {
                setPacketError("Invalid packet.");
                return;
            }
            // Stored before onGhostAdd so the ghost is found at its index during the callback; a
            // refusal empties the slot again.
            localGhosts_[index] = object;
            if (!object->onGhostAdd(this)) {
                localGhosts_[index] = nullptr;
                setPacketError("Invalid packet.");
                return;
            }
        }
        // A callback may have set an error; the rest of the packet is not read.
        if (!getErrorText().empty()) {
            return;
        }
    }
    // The loop also stops when the stream runs out, which counts as malformed.
    if (!stream.isValid()) {
        setPacketError("Invalid packet.");
    }
}

// A record already released (null ghost) has no chain to update; if this was also the newest
// reference, the chain is now empty.
void GhostConnection::retireRef(GhostRef* ref) {
    GhostInfo* info = ref->ghost;
    if (info == nullptr) {
        return;
    }
    // Notifications come in sending order, so this is the record's oldest reference.
    if (info->oldestRef == ref) {
        info->oldestRef = ref->newerRef;
    }
    if (info->latestRef == ref) {
        info->latestRef = nullptr;
    }
}

// Event results are settled first. A delivered new ghost is confirmed to its object; a delivered
// kill frees the record, so its index can be reused. Delivered updates need no further work.
void GhostConnection::onPacketDelivered(PacketNotify* notify) {
    EventConnection::onPacketDelivered(notify);
    auto* record = static_cast<GhostPacketNotify*>(notify);
    // Detaches the list, so the notify record no longer holds the references being deleted.
    GhostRef* ref = std::exchange(record->ghostList, nullptr);
    while (ref != nullptr) {
        GhostRef* next = ref->nextRef;
        GhostInfo* info = ref->ghost;
        retireRef(ref);
        if (info != nullptr) {
            if ((ref->flags & GhostInfo::Ghosting) != 0) {
                info->flags &= ~GhostInfo::Ghosting;
                if (info->object != nullptr) {
                    info->object->onGhostAvailable(this);
                }
            }
            if ((ref->flags & GhostInfo::KillingGhost) != 0) {
                freeGhostInfo(info);
            }
        }
        delete ref;
        ref = next;
    }
}

// Restores only bits that no newer packet carries again: if the lost packet carried 0b0110 and a
// newer one 0b0100, 0b0010 comes back. A lost new ghost is freed if a kill is pending, otherwise
// it is sent again whole; a lost kill becomes pending again.
void GhostConnection::onPacketLost(PacketNotify* notify) {
    EventConnection::onPacketLost(notify);
    auto* record = static_cast<GhostPacketNotify*>(notify);
    GhostRef* ref = std::exchange(record->ghostList, nullptr);
    while (ref != nullptr) {
        GhostRef* next = ref->nextRef;
        GhostInfo* info = ref->ghost;
        if (info != nullptr) {
            // What newer packets carry again need not come back.
            std::uint32_t bits = ref->mask;
            // Stops early once every lost bit is covered by newer packets.
            for (const GhostRef* newer = ref->newerRef; newer != nullptr && bits != 0; newer = newer->newerRef) {
                bits &= ~newer->mask;
            }
            retireRef(ref);
            if (bits != 0) {
                if (info->updateMask == 0) {
                    info->updateMask = bits;
                    pushNonZero(info);
                } else {
                    info->updateMask |= bits;
                }
            }
            if ((ref->flags & GhostInfo::Ghosting) != 0) {
                if ((info->flags & GhostInfo::KillGhost) != 0) {
                    // The peer never had this ghost, so there is nothing to kill.
                    freeGhostInfo(info);
                    delete ref;
                    ref = next;
                    continue;
                }
                // A ghost made again carries its whole state.
                info->flags = (info->flags & ~GhostInfo::Ghosting) | GhostInfo::NotYetGhosted;
                // The record moves into the work band only if it had no work; if it had, it is
                // there already.
                if (info->updateMask == 0) {
                    pushNonZero(info);
                }
                info->updateMask = 0xFFFFFFFFu;
            }
            if ((ref->flags & GhostInfo::KillingGhost) != 0) {
                info->flags = (info->flags & ~GhostInfo::KillingGhost) | GhostInfo::KillGhost;
                if (info->updateMask == 0) {
                    info->updateMask = 0xFFFFFFFFu;
                }
                // pushNonZero leaves a record already in the work band where it is, so calling it
                // unconditionally here is harmless.
                pushNonZero(info);
            }
        }
        delete ref;
        ref = next;
    }
}

// --- The ghosting RPCs ------------------------------------------------------------------------

const RPCMethodDescriptor& RPC_GhostConnection_rpcStartGhosting::descriptor() {
    // Parsed on first use and shared by every later call through the function-local static; the
    // one argument is the round sequence.
    static const RPCMethodDescriptor& d = ParseOnce("(U32 sequence)");
    return d;
}
NetClassRep* RPC_GhostConnection_rpcStartGhosting::getClassRep() const {
    return NetClassRep::findClass(kStartGhostingName);
}
// Any GhostConnection is a target, which is what lets invoke cast it with static_cast.
bool RPC_GhostConnection_rpcStartGhosting::checkTarget(EventConnection* connection) const {
    return dynamic_cast<GhostConnection*>(connection) != nullptr;
}
void RPC_GhostConnection_rpcStartGhosting::invoke(EventConnection* connection, const RPCArguments& arguments) {
    // Argument 0 is the round sequence, read as U32.
    static_cast<GhostConnection*>(connection)->rpcStartGhostingReceived(arguments.u32(0));
}

const RPCMethodDescriptor& RPC_GhostConnection_rpcReadyForNormalGhosts::descriptor() {
    static const RPCMethodDescriptor& d = ParseOnce("(U32 sequence)");
    return d;
}
NetClassRep* RPC_GhostConnection_rpcReadyForNormalGhosts::getClassRep() const {
    return NetClassRep::findClass(kReadyName);
}
bool RPC_GhostConnection_rpcReadyForNormalGhosts::checkTarget(EventConnection* connection) const {
    return dynamic_cast<GhostConnection*>(connection) != nullptr;
}
void RPC_GhostConnection_rpcReadyForNormalGhosts::invoke(EventConnection* connection, const RPCArguments& arguments) {
    static_cast<GhostConnection*>(connection)->rpcReadyForNormalGhostsReceived(arguments.u32(0));
}

const RPCMethodDescriptor& RPC_GhostConnection_rpcEndGhosting::descriptor() {
    // The end RPC carries no arguments.
    static const RPCMethodDescriptor& d = ParseOnce("()");
    return d;
}
NetClassRep* RPC_GhostConnection_rpcEndGhosting::getClassRep() const {
    return NetClassRep::findClass(kEndGhostingName);
}
bool RPC_GhostConnection_rpcEndGhosting::checkTarget(EventConnection* connection) const {
    return dynamic_cast<GhostConnection*>(connection) != nullptr;
}
void RPC_GhostConnection_rpcEndGhosting::invoke(EventConnection* connection, const RPCArguments& arguments) {
    static_cast<GhostConnection*>(connection)->rpcEndGhostingReceived();
}

}  // namespace HNet
