/*
 * Maintains each object's chain of weak references: set links one at the head, and unlink splices
 * one out and clears it.
 */
#include "net/Object.h"

namespace HNet {

Object::~Object() {
    // Each unlink moves firstWeakRef_ on to the next reference, so this loop ends once the chain
    // is empty.
    while (firstWeakRef_ != nullptr) {
        firstWeakRef_->unlink();
    }
}

void WeakRef::unlink() {
    if (object_ == nullptr) {
        return;
    }
    if (prev_ != nullptr) {
        prev_->next_ = next_;
    } else {
        object_->firstWeakRef_ = next_;
    }
    if (next_ != nullptr) {
        next_->prev_ = prev_;
    }
    object_ = nullptr;
    prev_ = nullptr;
    next_ = nullptr;
}

void WeakRef::set(Object* object) {
    unlink();
    if (object == nullptr) {
        return;
    }
    object_ = object;
    next_ = object->firstWeakRef_;
    if (next_ != nullptr) {
        next_->prev_ = this;
    }
    object->firstWeakRef_ = this;
}

}  // namespace HNet
