/*
 * When a clone is destroyed, this detaches its scene copy from whatever parent holds it, so the
 * copy stops being drawn.
 */
#include "game/world/library/EffectClone.h"

#include "engine/core/scene/SgNode.h"

EffectClone::EffectClone(SgNode* root) : root_(root) {}

EffectClone::~EffectClone() {
    if (root_ != nullptr && root_->GetParent() != nullptr) {
        root_->GetParent()->DetachChild(root_.Get());
    }
}
