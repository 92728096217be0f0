/*
 * Points one axis of a scene object at another object by rewriting its local rotation on each
 * update. Every live controller is kept in a static doubly linked list, so ForgetLookAtObject can
 * clear any controller whose look-at object is being destroyed. The look-at pointer is not
 * counted, and it is streamed as an uncounted link. A clone fix-up moves a copied controller onto
 * the copy of its look-at object. Comparisons go through the look-at objects under a depth guard,
 * so mutual look-ats do not recurse without end.
 */
#include "engine/animation/SgLookAtController.h"

#include <cmath>

#include "engine/core/math/SgVec3.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/scene/SgAVObject.h"
#include "engine/core/scene/SgNode.h"

SgLookAtController* SgLookAtController::firstLive_ = nullptr;

namespace {

// Depth of look-at comparisons in progress.
int g_comparingLookAt = 0;

}  // namespace

// New controllers are pushed at the head of the list; the constructor and destructor are the only
// places the list changes.
SgLookAtController::SgLookAtController(SgAVObject* lookAt) : lookAt_(lookAt), nextLive_(firstLive_) {
    if (firstLive_ != nullptr) {
        firstLive_->previousLive_ = this;
    }
    firstLive_ = this;
}

// Unlinks this controller from its neighbours. The head pointer moves on when it was the first.
SgLookAtController::~SgLookAtController() {
    if (previousLive_ != nullptr) {
        previousLive_->nextLive_ = nextLive_;
    } else {
        firstLive_ = nextLive_;
    }
    if (nextLive_ != nullptr) {
        nextLive_->previousLive_ = previousLive_;
    }
}

void SgLookAtController::ForgetLookAtObject(const SgAVObject* object) {
    for (SgLookAtController* c = firstLive_; c != nullptr; c = c->nextLive_) {
        if (c->lookAt_ == object) {
            c->lookAt_ = nullptr;
        }
    }
}

void SgLookAtController::SetFlip(bool flip) {
    SetFlags(static_cast<std::uint16_t>(flip ? GetFlags() | kFlipBit : GetFlags() & ~kFlipBit));
}

void SgLookAtController::SetAxis(std::uint16_t axis) {
    // The axis is shifted into bits 5-6 and masked. Axis 2 gives 0x40, while axis 4 would give
    // 0x80 and is masked to 0 (X).
    SetFlags(static_cast<std::uint16_t>((GetFlags() & ~kAxisMask) | ((axis << kAxisShift) & kAxisMask)));
}

void SgLookAtController::Update(float time) {
    if (lookAt_ == nullptr || !IsActive() || (!IsUpdateForced() && time == GetLastTime())) {
        return;
    }
    ComputeScaledTime(time);
    auto* object = SgDynamicCast<SgAVObject>(GetTarget());
    if (object == nullptr) {
        return;
    }
    // The target's own world transform may be a frame old; its parent's is current.
    SgMatrix3x3 parentRotation = SgMatrix3x3::IDENTITY;
    SgVector3 position = object->GetLocalTranslation();
    if (const SgNode* parent = object->GetParent()) {
        parentRotation = parent->GetWorldRotation();
        // Example: a parent at (10,0,0) with scale 2 and identity rotation, and a local
        // translation of (1,0,0), give a position of (12,0,0).
        position = parent->GetWorldTranslation() + parent->GetWorldScale() * (parentRotation * position);
    }
    SgVector3 d = lookAt_->GetWorldTranslation() - position;
    // A squared distance of 0.001 is a distance of about 0.0316.
    if (SgVec3::SquaredLength(d) < kMinSquaredDistance) {
        object->SetLocalRotation(SgMatrix3x3::IDENTITY);
        return;
    }
    SgVec3::Normalize(d);
    // World Z is no up direction for a line along it, up or down.
    const SgVector3 reference = std::fabs(d.z) > 0.999f ? SgVector3(0.0f, 1.0f, 0.0f) : SgVector3(0.0f, 0.0f, 1.0f);
    // The part of the reference along d is removed, which leaves an up vector perpendicular to the
    // line.
    SgVector3 up = reference - SgVec3::Dot(reference, d) * d;
    SgVec3::Normalize(up);
    // Without flip the direction is reversed, so the chosen axis points away from the look-at
    // object.
    if (!GetFlip()) {
        d = -d;
    }
    const SgVector3 right = SgVec3::Cross(up, d);
    SgMatrix3x3 m;
    // Axis 2, and the unused value 3, both aim Z.
    switch (GetAxis()) {
        case 0:
            m.SetColumns(d, up, -right);
            break;
        case 1:
            m.SetColumns(right, d, -up);
            break;
        default:
            m.SetColumns(right, up, d);
            break;
    }
    // Since world = parent * local for an orthonormal parent, local = parent^T * desired world.
    object->SetLocalRotation(parentRotation.TransposeTimes(m));
}

bool SgLookAtController::TargetIsRequiredType() const { return SgDynamicCast<SgAVObject>(GetTarget()) != nullptr; }

SgObject* SgLookAtController::CreateClone() {
    auto* copy = new SgLookAtController(lookAt_);
    CopyMembersTo(copy);
    return copy;
}

void SgLookAtController::FixupClone() {
    SgTimeController::FixupClone();
    auto* copy = static_cast<SgLookAtController*>(FindClone(this));
    // A look-at object that was not copied in the same operation leaves the copy aiming at the
    // original.
    if (copy != nullptr && lookAt_ != nullptr) {
        if (auto* lookAtCopy = SgDynamicCast<SgAVObject>(FindClone(lookAt_))) {
            copy->lookAt_ = lookAtCopy;
        }
    }
}

void SgLookAtController::LoadFromStream(SgStream& stream) {
    SgTimeController::LoadFromStream(stream);
    // The link is uncounted, which matches the look-at pointer holding no reference.
    stream.ReadUncountedLinkId();
}

void SgLookAtController::LinkFromStream(SgStream& stream) {
    SgTimeController::LinkFromStream(stream);
    lookAt_ = stream.ResolveNextLink<SgAVObject>();
}

bool SgLookAtController::RegisterForSave(SgStream& stream) {
    if (!SgTimeController::RegisterForSave(stream)) {
        return false;
    }
    if (lookAt_ != nullptr) {
        lookAt_->RegisterForSave(stream);
    }
    return true;
}

void SgLookAtController::SaveToStream(SgStream& stream) {
    SgTimeController::SaveToStream(stream);
    stream.WriteLinkId(lookAt_);
}

bool SgLookAtController::IsEqualTo(const SgObject* other) const {
    if (!SgTimeController::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgLookAtController*>(other);
    if (lookAt_ == nullptr || o->lookAt_ == nullptr) {
        return lookAt_ == o->lookAt_;
    }
    // Objects that look at each other would compare each other without end.
    if (g_comparingLookAt > 0) {
        return true;
    }
    ++g_comparingLookAt;
    const bool equal = lookAt_->IsEqualTo(o->lookAt_);
    --g_comparingLookAt;
    return equal;
}
