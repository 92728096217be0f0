/*
 * Clones the sequence top object, leaving all copying to the inherited CopyMembersTo.
 */
#include "engine/animation/SgSequenceStreamHelper.h"

SgObject* SgSequenceStreamHelper::CreateClone() {
    auto* copy = new SgSequenceStreamHelper;
    CopyMembersTo(copy);
    return copy;
}
