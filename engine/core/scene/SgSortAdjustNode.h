#pragma once
// A node that changes how the renderer's accumulator treats its subtree: left as it is, switched
// off (the subtree is drawn at once), or replaced by the node's own accumulator, which draws what
// it collected when the subtree is done. The renderer's accumulator is put back afterwards.

#include <cstdint>

#include "engine/core/object/SgPointer.h"
#include "engine/core/scene/SgNode.h"
#include "engine/core/sorting/SgAccumulator.h"

class SgSortAdjustNode : public SgNode {
    SG_DECLARE_CLASS(SgSortAdjustNode, SgNode)

public:
    // Stored as a signed 32-bit number; other values act as SORTING_INHERIT.
    enum SortingMode : std::int32_t {
        SORTING_INHERIT = 0,  // the renderer's accumulator as it is
        SORTING_OFF = 1,      // no accumulator: the subtree is drawn at once
        SORTING_SUBSORT = 2,  // the node's own accumulator sorts the subtree
    };

    // Mode SORTING_INHERIT, no accumulator.
    SgSortAdjustNode();
    // Releases the accumulator.
    ~SgSortAdjustNode() override;

    std::int32_t GetSortingMode() const { return mode_; }
    void SetSortingMode(std::int32_t mode) { mode_ = mode; }
    SgAccumulator* GetAccumulator() const { return accumulator_.Get(); }
    void SetAccumulator(SgAccumulator* accumulator) { accumulator_ = accumulator; }

    // Culls the children under the accumulator the mode asks for.
    void OnVisible(SgCamera& camera) override;

    // The copy gets the mode and a clone of the accumulator.
    SgObject* CreateClone() override;
    // Record after the SgNode part: sorting mode (signed 32 bits), accumulator link id.
    void LoadFromStream(SgStream& stream) override;
    // The node's links, then the accumulator (an SgAccumulator, or the load fails).
    void LinkFromStream(SgStream& stream) override;
    // The node part, then the accumulator.
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgNode test, equal modes and accumulators both null or equal.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgNode lines, "--- SgSortAdjustNode ---", "m_eSortingMode" and "m_spAccum".
    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    void CopyMembersTo(SgSortAdjustNode* copy);

private:
    std::int32_t mode_ = SORTING_INHERIT;
    SgPointer<SgAccumulator> accumulator_;
};
