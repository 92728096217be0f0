#pragma once
// Time controller that samples keyframe data at its key time and writes the result into its
// target's local rotation, translation and uniform scale.

#include <cstdint>

#include "engine/animation/SgKeyframeData.h"
#include "engine/animation/SgTimeController.h"

class SgKeyframeController : public SgTimeController {
    SG_DECLARE_CLASS(SgKeyframeController, SgTimeController)

public:
    // Holds `data` (may be null) and takes its key range.
    explicit SgKeyframeController(SgKeyframeData* data = nullptr);

    SgKeyframeData* GetKeyframeData() const { return data_.Get(); }
    // Replaces the data, resets the last used key indices and recomputes the key range.
    void SetKeyframeData(SgKeyframeData* data);
    // The data's position keys; null without data.
    const SgKeyArray* GetPositionKeys() const { return data_ ? &data_->GetPositionKeys() : nullptr; }
    // The data's rotation keys; null without data.
    const SgKeyArray* GetRotationKeys() const { return data_ ? &data_->GetRotationKeys() : nullptr; }
    // The index of the key at or before the last sampled key time, per channel (0 before any
    // sampling and after the data is replaced).
    std::uint32_t GetLastPositionIndex() const { return lastPosition_; }
    std::uint32_t GetLastRotationIndex() const { return lastRotation_; }

    // Unless inactive, or at the last time without a forced update: samples the channels that have
    // keys at the key time and writes rotation, translation and scale (negative scale as 0) into
    // the target, which must be a scene-graph object.
    void Update(float time) override;
    bool TargetIsRequiredType() const override;

    SgObject* CreateClone() override;
    // The SgTimeController record, then the data's link id. The link keeps the stored key range.
    void LoadFromStream(SgStream& stream) override;
    void LinkFromStream(SgStream& stream) override;
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgTimeController test, and data on both (equal) or neither.
    bool IsEqualTo(const SgObject* other) const override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    std::uint32_t lastRotation_ = 0;
    std::uint32_t lastPosition_ = 0;
    std::uint32_t lastScale_ = 0;
    SgPointer<SgKeyframeData> data_;
};
