#include "engine/core/scene/SgBillboardNode.h"

#include <cmath>

#include "engine/core/math/SgVec3.h"
#include "engine/core/object/SgViewerStrings.h"
#include "engine/core/scene/SgCamera.h"

namespace {

constexpr const char* kBillboardModeNames[] = {"ALWAYS_FACE_CAMERA", "ROTATE_ABOUT_UP", "RIGID_FACE_CAMERA"};

}  // namespace

SgBillboardNode::SgBillboardNode() { SetMode(ROTATE_ABOUT_UP); }

void SgBillboardNode::SetMode(std::uint16_t mode) {
    SetFlags(static_cast<std::uint16_t>((GetFlags() & ~kModeMask) | ((mode << kModeShift) & kModeMask)));
}

bool SgBillboardNode::HasAnyChild() const { return GetChildCount() != 0; }

SgMatrix3x3 SgBillboardNode::FacingRotation(const SgXform& world, const SgVector3& location, const SgVector3& direction,
                                            const SgVector3& up, const SgVector3& right) const {
    SgMatrix3x3 turn = SgMatrix3x3::IDENTITY;
    const SgMatrix3x3& r = world.rotation;
    switch (GetMode()) {
        case ROTATE_ABOUT_UP: {
            if (!(world.scale > 0.0f)) {
                break;  // a node shrunk to a point has no direction to the camera
            }
            // The camera in the node's frame; only its direction matters.
            const SgVector3 v = r.Transpose() * (location - world.translation) * (1.0f / world.scale);
            const float h = std::sqrt(v.x * v.x + v.z * v.z);
            if (h >= 1e-12f) {
                const float c = v.z / h;
                const float s = v.x / h;
                // Turns local +Z toward the camera about local Y.
                turn = SgMatrix3x3(c, 0.0f, s, 0.0f, 1.0f, 0.0f, -s, 0.0f, c);
            }
            break;
        }
        case ALWAYS_FACE_CAMERA: {
            const SgMatrix3x3 toLocal = r.Transpose();
            const SgVector3 d = toLocal * direction;
            const SgVector3 u = toLocal * up;
            const SgVector3 rt = toLocal * right;
            const float h = std::sqrt(u.y * u.y + rt.y * rt.y);
            if (h > 1e-6f) {
                const float c = u.y / h;
                const float s = -rt.y / h;
                // Z points back at the camera; Y is the camera's up rolled about the view line
                // toward the node's own up.
                turn.SetColumns(u * s + rt * c, u * c - rt * s, -d);
            }
            break;
        }
        case RIGID_FACE_CAMERA: {
            // The camera's own axes with Z pointing back at it, as in the other modes: with the
            // direction itself as Z the matrix would be a mirror image and flip the subtree's
            // winding.
            const SgMatrix3x3 toLocal = r.Transpose();
            turn.SetColumns(toLocal * right, toLocal * up, -(toLocal * direction));
            break;
        }
        default:
            break;
    }
    return turn;
}

void SgBillboardNode::FaceCamera(const SgCamera& camera) {
    // The world transform is recomputed here because only now is the camera known.
    ComputeWorldTransform();
    const SgMatrix3x3 turn = FacingRotation(GetWorldTransform(), camera.GetWorldLocation(), camera.GetWorldDirection(),
                                            camera.GetWorldUp(), camera.GetWorldRight());
    WorldTransform().rotation = GetWorldRotation() * turn;
    for (std::uint32_t i = 0; i < GetArrayCount(); ++i) {
        if (const SgPointer<SgAVObject> child = GetAt(i)) {
            child->UpdateDownward(lastTime_, lastUpdateControllers_);
        }
    }
}

void SgBillboardNode::UpdateDownward(float time, bool updateControllers) {
    lastTime_ = time;
    lastUpdateControllers_ = updateControllers;
    SgNode::UpdateDownward(time, updateControllers);
    UpdateWorldBound();
}

void SgBillboardNode::UpdateWorldBound() {
    if (!HasAnyChild()) {
        return;
    }
    SgSphereBound& bound = WorldBound();
    const SgVector3& t = GetWorldTranslation();
    bound.radius = SgVec3::Length(bound.center - t) + bound.radius;
    bound.center = t;
}

void SgBillboardNode::OnVisible(SgCamera& camera) {
    FaceCamera(camera);
    SgNode::OnVisible(camera);
}

SgObject* SgBillboardNode::CreateClone() {
    auto* copy = new SgBillboardNode;
    CopyMembersTo(copy);
    return copy;
}

bool SgBillboardNode::IsEqualTo(const SgObject* other) const {
    return SgNode::IsEqualTo(other) && GetMode() == static_cast<const SgBillboardNode*>(other)->GetMode();
}

void SgBillboardNode::AddViewerStrings(SgViewerStrings& lines) const {
    SgNode::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringEnum("m_eMode", GetMode(), kBillboardModeNames, 3));
}
