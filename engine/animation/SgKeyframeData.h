#pragma once
// The rotation, position and uniform-scale key arrays of one animated scene-graph object; shared
// by a keyframe controller and its clones (a clone returns the object itself).

#include "engine/animation/SgAnimationKeys.h"
#include "engine/core/object/SgObject.h"

class SgKeyframeData : public SgObject {
    SG_DECLARE_CLASS(SgKeyframeData, SgObject)

public:
    SgKeyframeData() = default;

    // Rotation keys: content rotation, types 0-4 (4: one Euler key holding three axis channels).
    const SgKeyArray& GetRotationKeys() const { return rotations_; }
    // Position keys: content position, types 0-3.
    const SgKeyArray& GetPositionKeys() const { return positions_; }
    // Uniform scale keys: content float, types 0-3.
    const SgKeyArray& GetScaleKeys() const { return scales_; }
    std::uint32_t GetNumRotKeys() const { return rotations_.GetCount(); }
    std::uint32_t GetNumPosKeys() const { return positions_.GetCount(); }
    std::uint32_t GetNumScaleKeys() const { return scales_.GetCount(); }

    // Each replaces its channel (the old keys freed); an array of the wrong content is ignored.
    void ReplaceRotationKeys(SgKeyArray keys);
    void ReplacePositionKeys(SgKeyArray keys);
    void ReplaceScaleKeys(SgKeyArray keys);

    // Record after the SgObject part: the rotation, position and scale key arrays (count, type when
    // the count is non-zero, keys), each filled after reading. An unknown key type fails the load.
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgObject part and every channel's count, type and keys.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgObject lines, "--- SgKeyframeData ---" and the three key counts.
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    SgKeyArray rotations_{ROTATION_KEY};
    SgKeyArray positions_{POSITION_KEY};
    SgKeyArray scales_{FLOAT_KEY};
};
