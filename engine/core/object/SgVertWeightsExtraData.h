#pragma once
// Extra-data record carrying one weight per vertex.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/object/SgExtraData.h"

class SgVertWeightsExtraData : public SgExtraData {
    SG_DECLARE_CLASS(SgVertWeightsExtraData, SgExtraData)

public:
    SgVertWeightsExtraData() = default;

    std::uint16_t GetCount() const { return static_cast<std::uint16_t>(weights_.size()); }
    std::span<const float> GetWeights() const { return weights_; }
    // Replaces the weights; at most 65535 are kept (the count is 16 bits wide).
    void SetWeights(std::span<const float> weights);

    SgObject* CreateClone() override;
    // The SgExtraData part (no block), the 16-bit count, then that many floats.
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgExtraData test, equal counts and equal weights at every position.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgExtraData lines and "--- SgVertWeightsExtraData ---".
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    std::vector<float> weights_;
};
