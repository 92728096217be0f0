#pragma once
// The accumulator the game gives its renderer: it keeps only alpha-blended geometry, so opaque
// geometry is drawn at once while the scene is culled and blended geometry afterwards, far to near.

#include "engine/core/sorting/SgClusterAccumulator.h"

class SgAlphaAccumulator : public SgClusterAccumulator {
    SG_DECLARE_CLASS(SgAlphaAccumulator, SgClusterAccumulator)

public:
    // Bit of the alpha property's flags that asks for blended geometry to be drawn unsorted.
    static constexpr std::uint16_t kNoSortBit = 0x2000;

    // Bounds sorted with their radii; no-sort requests honoured.
    SgAlphaAccumulator();

    // Whether geometry whose alpha property has the no-sort bit is refused (drawn at once).
    bool GetObserveNoSort() const { return observeNoSort_; }
    void SetObserveNoSort(bool observe) { observeNoSort_ = observe; }

    // Keeps the geometry when the renderer's current alpha property blends (and, when observed,
    // does not ask for no sorting); false otherwise, and outside a frame.
    bool RegisterObject(SgGeometry* geometry) override;

    // A new accumulator with the same no-sort setting.
    SgObject* CreateClone() override;

private:
    bool observeNoSort_ = true;
};
