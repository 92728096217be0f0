#pragma once
// A node split by a plane: child 0 and child 1 are the two half-spaces, drawn back to front as
// seen from the camera. It has two child slots and no more.

#include "engine/core/math/SgPlaneEq.h"
#include "engine/core/scene/SgNode.h"

class SgBSPNode : public SgNode {
    SG_DECLARE_CLASS(SgBSPNode, SgNode)

public:
    // The two half-space slots.
    static constexpr std::uint32_t kSlotCount = 2;

    SgBSPNode();

    // The splitting plane in the node's model space, and in the world (after the next update).
    const SgPlaneEq& GetModelPlane() const { return modelPlane_; }
    void SetModelPlane(const SgPlaneEq& plane) { modelPlane_ = plane; }
    const SgPlaneEq& GetWorldPlane() const { return worldPlane_; }

    // The side of the plane a camera stands on: 1 in front (positive distance), 2 behind, 0 when
    // the camera and its direction both lie on the plane. A camera exactly on the plane is placed
    // by its direction vector taken as a point.
    int CameraSide(const SgCamera& camera) const;

    // Children go to slot 0 or 1 only: attaching to a node whose two slots are full, or setting a
    // slot beyond 1, is refused (false / null, nothing changes).
    bool AttachChild(SgAVObject* child, bool useFirstFreeSlot = false) override;
    SgPointer<SgAVObject> SetAt(std::uint32_t index, SgAVObject* child) override;

    // The scene-graph object step, then the world plane.
    void ComputeWorldTransform() override;
    // Culls the child on the far side of the plane first, then the near one.
    void OnVisible(SgCamera& camera) override;
    // The node's step, and the model plane moved with the transform the children receive.
    void ApplyTransform(const SgMatrix3x3& rotation, const SgVector3& translation, bool inLocalFrame) override;

    SgObject* CreateClone() override;
    // Record after the SgNode part: model plane (normal x, y, z, constant). A record with more
    // than two child slots fails the load.
    void LoadFromStream(SgStream& stream) override;
    void LinkFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgNode test and equal model planes.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgNode lines, "--- SgBSPNode ---", "m_kModelPlane" and "m_kWorldPlane".
    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    void CopyMembersTo(SgBSPNode* copy);

private:
    SgPlaneEq modelPlane_;
    SgPlaneEq worldPlane_;
    // Set when SetAt refused a slot beyond the two (checked after linking).
    bool slotRefused_ = false;
};
