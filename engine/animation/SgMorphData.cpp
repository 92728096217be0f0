#include "engine/animation/SgMorphData.h"

void SgMorphData::ReplaceTargetKeys(std::uint32_t index, SgKeyArray keys) {
    if (index < targets_.size() && keys.GetContent() == FLOAT_KEY) {
        targets_[index].weights = std::move(keys);
        targets_[index].lastIndex = 0;
    }
}

void SgMorphData::ReplaceTargetVertices(std::uint32_t index, std::vector<SgVector3> vertices) {
    if (index < targets_.size()) {
        targets_[index].vertices = std::move(vertices);
        targets_[index].lastIndex = 0;
    }
}

bool SgMorphData::IsEqualTo(const SgObject* other) const {
    if (!SgObject::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgMorphData*>(other);
    if (vertsPerTarget_ != o->vertsPerTarget_ || relativeTargets_ != o->relativeTargets_ ||
        targets_.size() != o->targets_.size()) {
        return false;
    }
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        if (targets_[i].vertices != o->targets_[i].vertices || !targets_[i].weights.IsEqualTo(o->targets_[i].weights)) {
            return false;
        }
    }
    return true;
}
