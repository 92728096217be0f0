#pragma once
// Abstract base of the controllers that sample one float key array (SgFloatData) at their key
// time and write the value into one field of their target.

#include <cstdint>

#include "engine/animation/SgFloatData.h"
#include "engine/animation/SgTimeController.h"

class SgFloatController : public SgTimeController {
    SG_DECLARE_CLASS(SgFloatController, SgTimeController)

public:
    SgFloatData* GetFloatData() const { return data_.Get(); }
    // Replaces the data (counted) and restarts the key search. The key range stays as it is.
    void SetFloatData(SgFloatData* data);
    // The data's keys with their count and type; without data null, and both outputs 0.
    const SgKeyArray* GetKeys(std::uint32_t& count, std::uint32_t& type) const;

    // The SgTimeController record, then the data's link id.
    void LoadFromStream(SgStream& stream) override;
    void LinkFromStream(SgStream& stream) override;
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgTimeController test, and data on both (equal) or neither.
    bool IsEqualTo(const SgObject* other) const override;

protected:
    SgFloatController() = default;
    // Unless inactive, without a target, at the last time without a forced update, or without keys
    // (nothing to write then): the keys sampled at the key time.
    bool Sample(float time, float& value);
    // The SgTimeController copy and the same data (shared); the key search starts afresh.
    void CopyMembersTo(SgFloatController* copy);

private:
    std::uint32_t lastIndex_ = 0;
    SgPointer<SgFloatData> data_;
};
