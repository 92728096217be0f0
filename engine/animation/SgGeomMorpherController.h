#pragma once
// Morpher whose target is a shape: blends the morph targets into the shape's model vertices. The
// blend waits for drawing: Update only records the time and whether a blend is due, and the shape's
// draw runs UpdateBeforeDraw, so shapes that are not drawn are not morphed.

#include <cstdint>

#include "engine/animation/SgMorpherController.h"

class SgGeomMorpherController : public SgMorpherController {
    SG_DECLARE_CLASS(SgGeomMorpherController, SgMorpherController)

public:
    // Flag bit 4: the shape's normals are rebuilt after each blend.
    static constexpr std::uint16_t kRecomputeNormalsBit = 0x0010;

    // Holds `data` (may be null); with data and a target the target's bound covers every target.
    explicit SgGeomMorpherController(SgMorphData* data = nullptr);

    // Only a shape is taken as target; anything else leaves the controller without one. Either
    // way the data-changed step runs.
    void SetTarget(SgObjectNET* target) override;
    // The target must be a shape.
    bool TargetIsRequiredType() const override;
    // Runs the data-changed step once every object is linked (the shape's data included).
    void PostLinkObject() override;
    // When a blend is due: blends at the key time of the recorded update, rebuilds the normals
    // (flag bit 4, data with normals), raises the model data's revision and clears the due flag.
    void UpdateBeforeDraw() override;

    // Shares the data; with the program-wide always-update switch on, both the source and the
    // copy update always.
    SgObject* CreateClone() override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

    // Program-wide switch that clones copy into always-update controllers.
    static void SetCloneAlwaysUpdate(bool on) { cloneAlwaysUpdate_ = on; }
    static bool GetCloneAlwaysUpdate() { return cloneAlwaysUpdate_; }

protected:
    // The target's model vertices (empty without a shape or data).
    std::span<SgVector3> GetOutputVertices() override;
    // The bound around every target's vertices becomes the bound of the target's model data.
    void DataChanged() override;

private:
    static bool cloneAlwaysUpdate_;
};
