#pragma once
// Shows and hides a scene-graph object over time by visibility keys: sets the target's app-culled
// flag while the key in force says hidden.

#include <cstdint>

#include "engine/animation/SgTimeController.h"
#include "engine/animation/SgVisData.h"

class SgVisController : public SgTimeController {
    SG_DECLARE_CLASS(SgVisController, SgTimeController)

public:
    // Holds `data` (may be null).
    explicit SgVisController(SgVisData* data = nullptr);

    SgVisData* GetVisData() const { return data_.Get(); }
    // Replaces the data (counted) and restarts the key search. The key range stays as it is.
    void SetVisData(SgVisData* data);

    // Unless inactive, at the last time without a forced update, or without keys: looks up the key
    // in force at the key time and sets the target's app-culled flag when it says hidden, clears
    // it otherwise.
    void Update(float time) override;
    // The target must be a scene-graph object.
    bool TargetIsRequiredType() const override;

    SgObject* CreateClone() override;
    // The SgTimeController record, then the data's link id.
    void LoadFromStream(SgStream& stream) override;
    void LinkFromStream(SgStream& stream) override;
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgTimeController test, and data on both (equal) or neither.
    bool IsEqualTo(const SgObject* other) const override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    SgPointer<SgVisData> data_;
    std::uint32_t lastIndex_ = 0;
};
