#pragma once
// Scrolls and scales one texture-coordinate set of a shape's model data over time from the four
// key groups of an SgUVData: U and V offset, U and V tiling. Each update writes
// u = tiling_u * (u0 - 0.5) + 0.5 - offset_u and v = tiling_v * (v0 - 0.5) + 0.5 + offset_v from the
// coordinates u0, v0 the data held when a controller first animated it, so tiling scales about the
// texture centre, U offset moves the coordinates down and V offset up. Those first coordinates are
// kept once per data object and shared by every controller on it (clones of a shape share their
// data), so controllers never compound each other's changes and a tiling of 0 loses nothing.

#include <cstdint>
#include <memory>

#include "engine/animation/SgTimeController.h"
#include "engine/animation/SgUVData.h"

class SgGeometryData;

class SgUVController : public SgTimeController {
    SG_DECLARE_CLASS(SgUVController, SgTimeController)

public:
    // Holds `data` (may be null) and takes the key range of its groups; set 0.
    explicit SgUVController(SgUVData* data = nullptr);
    ~SgUVController() override;

    SgUVData* GetUVData() const { return data_.Get(); }
    // Replaces the data (counted), restarts the key searches and takes its key range: the earliest
    // first key and the latest last key of the four groups (FLT_MAX and -FLT_MAX without keys).
    void SetUVData(SgUVData* data);
    std::uint16_t GetTextureSet() const { return textureSet_; }
    void SetTextureSet(std::uint16_t set) { textureSet_ = set; }
    // The offsets and tilings last written: (0, 0, 1, 1) before the first update and after every
    // change of target.
    float GetAppliedUOffset() const { return applied_[0]; }
    float GetAppliedVOffset() const { return applied_[1]; }
    float GetAppliedUTiling() const { return applied_[2]; }
    float GetAppliedVTiling() const { return applied_[3]; }

    // Resets the applied values, then moves to the target as every controller does.
    void SetTarget(SgObjectNET* target) override;
    // Unless inactive, or at the last time without a forced update: samples the four groups at
    // the key time (offsets 0 and tilings 1 where a group has no keys), rewrites the coordinates
    // of the texture set of the target's model data and raises its revision. A set at or beyond
    // the data's set count changes nothing.
    void Update(float time) override;
    // The target must be a shape.
    bool TargetIsRequiredType() const override;

    SgObject* CreateClone() override;
    // Record after the SgTimeController part: texture set (16 bits), the data's link id.
    void LoadFromStream(SgStream& stream) override;
    void LinkFromStream(SgStream& stream) override;
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgTimeController test, the same set, and data on both (equal) or neither.
    bool IsEqualTo(const SgObject* other) const override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

    // The coordinates of one data object as they were before any controller animated them.
    struct Originals;

private:
    float Sample(SgUVData::Group group, std::uint32_t& lastIndex, float time, float none);

    // Search starts of the U offset, U tiling, V offset and V tiling keys.
    std::uint32_t lastIndex_[4] = {0, 0, 0, 0};
    std::uint16_t textureSet_ = 0;
    SgPointer<SgUVData> data_;
    // U offset, V offset, U tiling, V tiling.
    float applied_[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    std::shared_ptr<Originals> originals_;
};
