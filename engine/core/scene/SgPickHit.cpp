/*
 * Keeps the hit object alive as long as the record exists: the constructor counts a reference on a
 * non-null object and the destructor releases it.
 */
#include "engine/core/scene/SgPickHit.h"

#include "engine/core/scene/SgAVObject.h"

SgPickHit::SgPickHit(SgAVObject* object) : object_(object) {
    if (object_ != nullptr) {
        object_->IncRefCount();
    }
}

SgPickHit::~SgPickHit() {
    if (object_ != nullptr) {
        object_->DecRefCount();
    }
}

SgAVObject* SgPickHit::GetObject() const { return static_cast<SgAVObject*>(object_); }
