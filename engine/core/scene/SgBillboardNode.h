#pragma once
// A node that turns its subtree toward the camera when drawn: about its own up axis, wholly toward
// the camera with its up kept as near the node's own as the view allows, or rigidly with the
// camera's axes. Its bound is kept valid for any turn it may take.

#include "engine/core/scene/SgNode.h"

class SgBillboardNode : public SgNode {
    SG_DECLARE_CLASS(SgBillboardNode, SgNode)

public:
    // Flag bits 5-6.
    enum FaceMode : std::uint16_t {
        ALWAYS_FACE_CAMERA = 0,
        ROTATE_ABOUT_UP = 1,
        RIGID_FACE_CAMERA = 2,
    };
    static constexpr std::uint16_t kModeMask = 0x0060;
    static constexpr std::uint16_t kModeShift = 5;

    // Mode ROTATE_ABOUT_UP.
    SgBillboardNode();

    // The mode value 0-3 (3 turns nothing).
    std::uint16_t GetMode() const { return static_cast<std::uint16_t>((GetFlags() & kModeMask) >> kModeShift); }
    void SetMode(std::uint16_t mode);

    // The turn (in the node's own frame) that faces a camera at `location` with the given world
    // axes, for a node whose world transform is `world`. Every result is a rotation (determinant
    // +1); identity when the view gives no direction to turn to.
    SgMatrix3x3 FacingRotation(const SgXform& world, const SgVector3& location, const SgVector3& direction,
                               const SgVector3& up, const SgVector3& right) const;

    // Remembers time and flag, the node's downward update, then UpdateWorldBound.
    void UpdateDownward(float time, bool updateControllers) override;
    // Re-centres the merged bound on the node's world translation, large enough for any turn;
    // nothing without a child.
    void UpdateWorldBound() override;
    // Turns toward the camera (world transform recomputed, then the turn applied, then the
    // children updated with the last update's time and flag), then culls the children.
    void OnVisible(SgCamera& camera) override;

    SgObject* CreateClone() override;
    // The SgNode test and equal modes.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgNode lines, "--- SgBillboardNode ---" and "m_eMode".
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    void FaceCamera(const SgCamera& camera);
    bool HasAnyChild() const;

    float lastTime_ = 0.0f;
    bool lastUpdateControllers_ = true;
};
