/*
 * Keeps the objects with changes in an intrusive doubly linked list, threaded through each
 * object's prev and next fields and headed by one file-level pointer. A nonzero dirty mask marks
 * membership. markDirtyBits links an object in when its mask leaves 0, leaveDirtyList unlinks it
 * and zeroes the mask, and collapseDirtyList drains the whole list at once.
 */
#include "net/NetObject.h"

#include "net/GhostConnection.h"

namespace HNet {

namespace {
NetObject* g_dirtyHead = nullptr;
}

NetObject::~NetObject() {
    leaveDirtyList();
    // The loop runs until the object has no ghost records left, with detachObject moving
    // firstGhostRef_ on to the next record.
    while (firstGhostRef_ != nullptr) {
        GhostInfo* info = firstGhostRef_;
        info->connection->detachObject(info);
        if (firstGhostRef_ == info) {
            firstGhostRef_ = info->nextObjectRef;  // never left here by detachObject; a guard only
        }
    }
}

void NetObject::performScopeQuery(GhostConnection* connection) { connection->objectInScope(this); }

void NetObject::leaveDirtyList() {
    // A zero mask means the object is not linked, so its prev and next fields are left untouched.
    if (dirtyMask_ == 0) {
        return;
    }
    if (prevDirty_ != nullptr) {
        prevDirty_->nextDirty_ = nextDirty_;
    } else {
        g_dirtyHead = nextDirty_;
    }
    if (nextDirty_ != nullptr) {
        nextDirty_->prevDirty_ = prevDirty_;
    }
    prevDirty_ = nullptr;
    nextDirty_ = nullptr;
    dirtyMask_ = 0;
}

void NetObject::markDirtyBits(std::uint32_t bits) {
    // Zero bits return early, so an object never sits in the list with a mask of 0; leaveDirtyList
    // relies on that.
    if (bits == 0) {
        return;
    }
    if (dirtyMask_ == 0) {
        prevDirty_ = nullptr;
        nextDirty_ = g_dirtyHead;
        if (g_dirtyHead != nullptr) {
            g_dirtyHead->prevDirty_ = this;
        }
        g_dirtyHead = this;
    }
    // Marks made between collapses accumulate: 0x1 then 0x4 leave 0x5, which is handed to toGhosts
    // once.
    dirtyMask_ |= bits;
}

void NetObject::collapseDirtyList(const std::function<void(NetObject& object, std::uint32_t mask)>& toGhosts) {
    // The list is detached first, so a callback that marks bits starts the next round's list.
    NetObject* object = g_dirtyHead;
    g_dirtyHead = nullptr;
    while (object != nullptr) {
        NetObject* next = object->nextDirty_;
        const std::uint32_t mask = object->dirtyMask_;
        // The mask and links are cleared before the callback, so a mark made inside it relinks the
        // object into the fresh list.
        object->dirtyMask_ = 0;
        object->prevDirty_ = nullptr;
        object->nextDirty_ = nullptr;
        if (toGhosts) {
            toGhosts(*object, mask);
        }
        object = next;
    }
}

NetObject* NetObject::firstDirty() { return g_dirtyHead; }

}  // namespace HNet
