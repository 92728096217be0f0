/*
 * Tracks how many engine objects exist and deletes each object when its last counted reference
 * goes.
 */
#include "engine/core/object/SgRefObject.h"

constinit std::uint32_t SgRefObject::liveObjectCount_ = 0;

SgRefObject::SgRefObject() { ++liveObjectCount_; }

SgRefObject::~SgRefObject() { --liveObjectCount_; }

void SgRefObject::DecRefCount() {
    if (--refCount_ == 0) {
        delete this;
    }
}
