#pragma once
// Abstract controller base that samples the weight keys of morph data and blends its targets'
// vertices into an output vertex array that the derived controller names.

#include <cstdint>
#include <span>

#include "engine/animation/SgMorphData.h"
#include "engine/animation/SgTimeController.h"

class SgMorpherController : public SgTimeController {
    SG_DECLARE_CLASS(SgMorpherController, SgTimeController)

public:
    // Streams of this version and later store the always-update byte.
    static constexpr std::uint32_t kAlwaysUpdateVersion = 0x04000002;

    // Holds `data` (may be null) and, with data, takes the weight keys' time range.
    explicit SgMorpherController(SgMorphData* data = nullptr);

    SgMorphData* GetMorphData() const { return data_.Get(); }
    bool NeedsUpdate() const { return needsUpdate_; }
    float GetUpdateTime() const { return updateTime_; }
    bool GetAccumulate() const { return accumulate_; }
    void SetAccumulate(bool accumulate) { accumulate_ = accumulate; }
    bool GetAlwaysUpdate() const { return alwaysUpdate_; }
    void SetAlwaysUpdate(bool always) { alwaysUpdate_ = always; }

    // Without data nothing; otherwise records the time and whether a blend is due (always update,
    // or active and forced or at a new time). It samples nothing itself.
    void Update(float time) override;
    // Blends the targets at `keyTime` into the output vertices: cleared first unless accumulating;
    // target 0 of relative data weighs 1 (0 when accumulating), the others their sampled weight;
    // targets without keys (other than that base) and targets without vertices are skipped. Only
    // as many vertices as both the output and the targets hold are written.
    void BlendTargets(float keyTime);
    bool TargetIsRequiredType() const override;

    // The SgTimeController record, the data's link id and, from version 4.0.0.2, always update.
    void LoadFromStream(SgStream& stream) override;
    void LinkFromStream(SgStream& stream) override;
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgTimeController test, then data on both (equal) or neither.
    bool IsEqualTo(const SgObject* other) const override;

protected:
    // The vertex array that receives the blend.
    virtual std::span<SgVector3> GetOutputVertices() = 0;
    // Called when the morph data was replaced.
    virtual void DataChanged() = 0;
    // A blend was done; the next one waits for the next due update.
    void ClearNeedsUpdate() { needsUpdate_ = false; }
    // The base copy, then the same data (counted) and the copy's DataChanged.
    void CopyMembersTo(SgMorpherController* copy);

private:
    void ComputeKeyRange();

    SgPointer<SgMorphData> data_;
    bool needsUpdate_ = false;
    bool accumulate_ = false;
    float updateTime_ = 0.0f;
    bool alwaysUpdate_ = false;
};
