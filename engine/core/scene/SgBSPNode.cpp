/*
 * Splits a node's subtree by one plane, held in model space and copied into world space.
 * ComputeWorldTransform turns the model plane into the world plane after the node step. CameraSide
 * reads the world plane, and OnVisible uses its answer to choose which of the two children is
 * culled first. ApplyTransform moves the model plane with the transform the children receive.
 * Linking uses the slotRefused_ flag that SetAt raises to fail records that list more than two
 * slots.
 */
#include "engine/core/scene/SgBSPNode.h"

#include <string>

#include "engine/core/math/SgVec3.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/object/SgViewerStrings.h"
#include "engine/core/scene/SgCamera.h"

namespace {

// Prints the normal and the constant with %g into a fixed buffer, which snprintf cuts at 159
// characters.
std::string PlaneText(const SgPlaneEq& plane) {
    char text[160];
    std::snprintf(text, sizeof(text), "(%g, %g, %g) %g", plane.normal.x, plane.normal.y, plane.normal.z,
                  plane.constant);
    return text;
}

}  // namespace

SgBSPNode::SgBSPNode() = default;

// Takes the lowest empty slot of the two. CanAttach is asked only once an empty slot is found, so
// a node with both slots full returns false without asking it.
bool SgBSPNode::AttachChild(SgAVObject* child, bool useFirstFreeSlot) {
    // Only an empty one of the two slots may take it.
    for (std::uint32_t i = 0; i < kSlotCount; ++i) {
        if (GetAt(i) == nullptr) {
            if (!CanAttach(child)) {
                return false;
            }
            SetAt(i, child);
            return true;
        }
    }
    return false;
}

// An index of 2 or more only raises slotRefused_ and returns null, leaving the children untouched.
SgPointer<SgAVObject> SgBSPNode::SetAt(std::uint32_t index, SgAVObject* child) {
    if (index >= kSlotCount) {
        slotRefused_ = true;
        return nullptr;
    }
    return SgNode::SetAt(index, child);
}

int SgBSPNode::CameraSide(const SgCamera& camera) const {
    // The signed distance of the camera location from the world plane, location · normal −
    // constant; its sign alone picks the side.
    const float d = SgVec3::Dot(camera.GetWorldLocation(), worldPlane_.normal) - worldPlane_.constant;
    if (d < 0.0f) {
        return 2;
    }
    if (d > 0.0f) {
        return 1;
    }
    // On the plane: the direction vector decides, compared as if it were a point (stored files and
    // scenes are tuned to this).
    const float e = worldPlane_.Distance(camera.GetWorldDirection());
    return e < 0.0f ? 2 : (e > 0.0f ? 1 : 0);
}

// A model point x goes to s R x + t, so the plane n · x = c becomes (R n) · y = c s + (R n) · t.
// For example, identity rotation, scale 3, translation (0, 5, 0) and model plane y = 2 give the
// world plane y = 11. The node step must run first because the world rotation, scale and
// translation are read from it.
void SgBSPNode::ComputeWorldTransform() {
    SgNode::ComputeWorldTransform();
    worldPlane_.normal = GetWorldRotation() * modelPlane_.normal;
    worldPlane_.constant =
        modelPlane_.constant * GetWorldScale() + SgVec3::Dot(worldPlane_.normal, GetWorldTranslation());
}

void SgBSPNode::OnVisible(SgCamera& camera) {
    // Held: drawing may run game code that detaches children.
    const SgPointer<SgAVObject> front = GetAt(0);
    const SgPointer<SgAVObject> back = GetAt(1);
    // Slot 1 is culled before slot 0 only when CameraSide returns 2; for 1 and for 0, slot 0 goes
    // first. Empty slots are skipped.
    const bool behind = CameraSide(camera) == 2;
    const SgPointer<SgAVObject>& first = behind ? back : front;
    const SgPointer<SgAVObject>& second = behind ? front : back;
    if (first) {
        first->Cull(camera);
    }
    if (second) {
        second->Cull(camera);
    }
}

// Points move as x' = M x + t, so the plane n · x = c becomes (M⁻ᵀ n) · x' = c + (M⁻ᵀ n) · t,
// which the last two lines compute. In the local frame, M and t are first rewritten into the
// node's model space using its local rotation, translation and scale.
void SgBSPNode::ApplyTransform(const SgMatrix3x3& rotation, const SgVector3& translation, bool inLocalFrame) {
    SgNode::ApplyTransform(rotation, translation, inLocalFrame);
    // The same transform the node hands its children.
    SgMatrix3x3 m = rotation;
    SgVector3 t = translation;
    if (inLocalFrame) {
        const SgMatrix3x3& r = GetLocalRotation();
        const SgVector3& localT = GetLocalTranslation();
        m = r.TransposeTimes(rotation * r);
        t = SgVectorTimesMatrix(rotation * localT + translation - localT, r) * (1.0f / GetLocalScale());
    }
    SgMatrix3x3 inverse;
    // When M has no inverse, the node step has already run but the plane keeps its old value.
    if (!m.Invert(inverse)) {
        return;  // a singular transform leaves no plane to move
    }
    modelPlane_.normal = inverse.Transpose() * modelPlane_.normal;
    modelPlane_.constant += SgVec3::Dot(modelPlane_.normal, t);
}

SgObject* SgBSPNode::CreateClone() {
    auto* copy = new SgBSPNode;
    CopyMembersTo(copy);
    return copy;
}

// Only the model plane is copied; the copy's world plane is filled by its next
// ComputeWorldTransform.
void SgBSPNode::CopyMembersTo(SgBSPNode* copy) {
    SgNode::CopyMembersTo(copy);
    copy->modelPlane_ = modelPlane_;
}

void SgBSPNode::LoadFromStream(SgStream& stream) {
    SgNode::LoadFromStream(stream);
    modelPlane_.LoadFromStream(stream);
}

// The flag is cleared first so that only a refusal during this link counts. A stream that has
// already failed is not failed a second time.
void SgBSPNode::LinkFromStream(SgStream& stream) {
    // The node part puts every listed slot through SetAt, which refuses slots beyond the two.
    slotRefused_ = false;
    SgNode::LinkFromStream(stream);
    if (slotRefused_ && !stream.HasFailed()) {
        stream.Fail("a BSP node lists more than two child slots");
    }
}

void SgBSPNode::SaveToStream(SgStream& stream) {
    SgNode::SaveToStream(stream);
    modelPlane_.SaveToStream(stream);
}

bool SgBSPNode::IsEqualTo(const SgObject* other) const {
    // The cast runs only after the node test has passed, because && stops at the first false
    // operand.
    return SgNode::IsEqualTo(other) && modelPlane_ == static_cast<const SgBSPNode*>(other)->modelPlane_;
}

void SgBSPNode::AddViewerStrings(SgViewerStrings& lines) const {
    SgNode::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringText("m_kModelPlane", PlaneText(modelPlane_).c_str()));
    lines.push_back(SgViewerStringText("m_kWorldPlane", PlaneText(worldPlane_).c_str()));
}
