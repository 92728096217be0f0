#pragma once
// Morph targets of a shape: per target a full vertex array and the float keys of its weight over
// time. Shared by a morpher controller and its clones.

#include <cstdint>
#include <vector>

#include "engine/animation/SgAnimationKeys.h"
#include "engine/core/math/SgVector3.h"
#include "engine/core/object/SgObject.h"

class SgMorphData : public SgObject {
    SG_DECLARE_CLASS(SgMorphData, SgObject)

public:
    struct MorphTarget {
        std::vector<SgVector3> vertices;
        SgKeyArray weights{FLOAT_KEY};
        // Sampling state of the weight keys; reset when keys or vertices are replaced.
        std::uint32_t lastIndex = 0;
    };

    SgMorphData() = default;

    std::uint32_t GetNumTargets() const { return static_cast<std::uint32_t>(targets_.size()); }
    std::uint32_t GetNumVertsPerTarget() const { return vertsPerTarget_; }
    void SetNumVertsPerTarget(std::uint32_t count) { vertsPerTarget_ = count; }
    // When set, target 0 is the base shape and the others are offsets added to it.
    bool GetRelativeTargets() const { return relativeTargets_; }
    void SetRelativeTargets(bool relative) { relativeTargets_ = relative; }
    MorphTarget& GetTarget(std::uint32_t index) { return targets_[index]; }
    const MorphTarget& GetTarget(std::uint32_t index) const { return targets_[index]; }
    // Makes `count` empty targets (the old ones freed).
    void SetNumTargets(std::uint32_t count) { targets_ = std::vector<MorphTarget>(count); }
    void ReplaceTargetKeys(std::uint32_t index, SgKeyArray keys);
    void ReplaceTargetVertices(std::uint32_t index, std::vector<SgVector3> vertices);

    // Record after the SgObject part: target count, vertices per target, relative flag (a byte;
    // only 1 counts as set), then per target the weight key count and type (both always there),
    // the keys when the count is non-zero (filled after reading) and vertices-per-target points
    // (three floats each). Counts the rest of the file cannot hold, and unknown key types, fail
    // the load.
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // Equal target and vertex counts, relative flag, vertices and weight keys.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgObject lines, "--- SgMorphData ---", "m_uiNumTargets" and "m_uiNumVertsPerTarget".
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    std::uint32_t vertsPerTarget_ = 0;
    std::vector<MorphTarget> targets_;
    bool relativeTargets_ = false;
};
