/*
 * Implements the scene-graph object with local and world transforms, velocities, a property list,
 * a collision volume and a 16-bit flag word. Update runs controllers, composes the world transform
 * from the parent's and then asks the parent to update upward. Property and effect states are
 * gathered by recursing up the parent chain and applying each ancestor's contribution from the
 * root down before a downward pass. Culling tests the world bound sphere against the camera's
 * planes and marks planes the bound lies wholly inside for the subtree. Collision goes through the
 * SgABV dispatch when both sides have world volumes and through the moving bound spheres
 * otherwise; stream loading stores property ids that linking later resolves and attaches in file
 * order.
 */
#include "engine/core/scene/SgAVObject.h"

#include <cstring>
#include <utility>
#include <vector>

#include "engine/animation/SgLookAtController.h"
#include "engine/animation/SgTimeController.h"
#include "engine/core/math/SgVec3.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/properties/SgEffectState.h"
#include "engine/core/properties/SgProperty.h"
#include "engine/core/properties/SgPropertyBundle.h"
#include "engine/core/scene/SgABV.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/skin/SgSkinInstance.h"

namespace {

// Indexed by the propagation value taken from the flags; four names, matching the count passed in
// AddViewerStrings.
constexpr const char* kPropagationNames[] = {"NONE", "USE_TRIANGLES", "USE_OBBS", "CONTINUE"};

// Exchanges every paired field so side 1 becomes side 0; applying it twice restores the record.
void SwapSides(SgCollisionRecord& record) {
    std::swap(record.object0, record.object1);
    std::swap(record.geometry0, record.geometry1);
    std::swap(record.normal0, record.normal1);
}

}  // namespace

SgAVObject::SgAVObject() = default;

// Skin instances name their nodes without counting them, and look-at controllers their look-at
// objects; they forget a node that goes away.
SgAVObject::~SgAVObject() {
    SgSkinInstance::ForgetNode(this);
    SgLookAtController::ForgetLookAtObject(this);
}

void SgAVObject::SetAppCulled(bool culled) {
    // The cast back to 16 bits is needed because the bitwise operations promote to int; every
    // other flag bit is kept.
    flags_ = static_cast<std::uint16_t>(culled ? (flags_ | kAppCulledBit) : (flags_ & ~kAppCulledBit));
}

bool SgAVObject::GetAppCulled() const { return (flags_ & kAppCulledBit) != 0; }

void SgAVObject::SetCollisionPropagation(CollisionPropagation mode) {
    // The old propagation bits are cleared before the new ones are or-ed in, and masking after the
    // shift drops any bits of mode that would reach outside the field.
    flags_ =
        static_cast<std::uint16_t>((flags_ & ~kPropagationMask) | ((mode << kPropagationShift) & kPropagationMask));
}

void SgAVObject::SetParent(SgNode* node) {
    if (parent_ != nullptr) {
        // The old parent's reference goes with the returned pointer.
        parent_->DetachChild(this);
    }
    // Only the back pointer is set here; the new node's child list is not changed by this call.
    parent_ = node;
}

// A negative scale is stored as zero, e.g. -2 becomes 0; other values are stored as given.
void SgAVObject::SetLocalScale(float scale) { local_.scale = scale < 0.0f ? 0.0f : scale; }

// New properties go to the head, so the last attached is walked first; LinkFromStream and
// CopyMembersTo attach in reverse to keep their source order.
void SgAVObject::AttachProperty(SgProperty* property) { properties_.AddHead(property); }

bool SgAVObject::DetachProperty(SgProperty* property) { return properties_.Remove(property); }

void SgAVObject::DetachAllProperties() { properties_.RemoveAll(); }

void SgAVObject::SetModelABV(SgABV* volume) {
    // The world volume is dropped before the model volume changes; with a null volume both stay
    // empty, since UpdateWorldABV then does nothing.
    worldABV_.reset();
    modelABV_.reset(volume);
    // This object's own world volume only; a node's children keep theirs.
    SgAVObject::UpdateWorldABV();
}

// --- Update ----------------------------------------------------------------------------------------

void SgAVObject::Update(float time, bool updateControllers) {
    // The subtree is brought up to date first, so the parent's upward update sees this object's
    // new state.
    UpdateDownward(time, updateControllers);
    if (parent_ != nullptr) {
        parent_->UpdateUpward();
    }
}

void SgAVObject::UpdateControllers(float time) {
    // Properties are animated before the object's own controllers.
    for (SgProperty* property : properties_) {
        property->UpdateControllers(time);
    }
    // Walks the controller chain through GetNext until a null pointer ends it.
    for (SgPointer<SgTimeController> controller = GetControllers(); controller; controller = controller->GetNext()) {
        controller->Update(time);
    }
}

// Controllers run before ComputeWorldTransform so values they set this frame reach the world
// transform, and the bound is updated after the transform it depends on.
void SgAVObject::UpdateDownward(float time, bool updateControllers) {
    if (updateControllers) {
        UpdateControllers(time);
    }
    ComputeWorldTransform();
    UpdateWorldBound();
}

void SgAVObject::ComputeWorldTransform() {
    // A root's world transform and velocity equal its local ones.
    if (parent_ == nullptr) {
        world_ = local_;
        worldVelocity_ = localVelocity_;
        return;
    }
    const SgXform& parentWorld = parent_->GetWorldTransform();
    // The world velocity adds the parent's world velocity to the local velocity rotated into the
    // parent's frame: a parent turned 90 degrees about z with velocity (1,0,0) and a local
    // velocity (1,0,0) gives (1,1,0).
    parentWorld.Compose(local_, world_);
    worldVelocity_ = parent_->GetWorldVelocity() + parentWorld.rotation * localVelocity_;
}

SgAVObject* SgAVObject::GetObjectByName(const char* name) {
    const char* own = GetName();
    // Exact, case-sensitive match on this object's own name; a null on either side gives null.
    return name != nullptr && own != nullptr && std::strcmp(own, name) == 0 ? this : nullptr;
}

// --- Property and effect states -------------------------------------------------------------------

SgPointer<SgPropertyBundle> SgAVObject::GetPropertyState() const { return nullptr; }

SgPointer<SgEffectState> SgAVObject::GetEffectState() const { return nullptr; }

void SgAVObject::UpdateProperties() {
    // A root starts from a default bundle; otherwise the state is rebuilt from the ancestors, then
    // handed to the downward pass.
    const SgPointer<SgPropertyBundle> state =
        parent_ != nullptr ? parent_->BuildPropertyState() : SgPointer<SgPropertyBundle>(new SgPropertyBundle);
    UpdatePropertiesDownward(state);
}

// The recursion ends at the root, and on return each ancestor applies its properties from the root
// downward, so a nearer object's property is applied later.
SgPointer<SgPropertyBundle> SgAVObject::BuildPropertyState() const {
    const SgPointer<SgPropertyBundle> state =
        parent_ != nullptr ? parent_->BuildPropertyState() : SgPointer<SgPropertyBundle>(new SgPropertyBundle);
    // The bundle is private to this gathering, so it is changed in place.
    return PushLocalProperties(state, false);
}

SgPointer<SgPropertyBundle> SgAVObject::PushLocalProperties(SgPropertyBundle* state, bool copy) const {
    // With no properties the incoming state passes through unchanged, possibly null, and no bundle
    // is created.
    if (properties_.IsEmpty()) {
        return state;
    }
    // Without a state to start from, the defaults hold.
    SgPointer<SgPropertyBundle> result = state == nullptr ? new SgPropertyBundle
                                         : copy           ? new SgPropertyBundle(*state)
                                                          : state;
    // Properties are applied in list order, head first.
    for (SgProperty* property : properties_) {
        result->ApplyProperty(property);
    }
    return result;
}

// Function-local static shared by every object; UpdateEffects clears it before and after each
// pass.
SgPointer<SgEffectState>& SgAVObject::LastEffectState() {
    static SgPointer<SgEffectState> last;
    return last;
}

void SgAVObject::UpdateEffects() {
    LastEffectState() = nullptr;
    {
        // A root passes no effect state; the inner scope releases the gathered state before the
        // closing clear.
        const SgPointer<SgEffectState> state = parent_ != nullptr ? parent_->BuildEffectState() : nullptr;
        UpdateEffectsDownward(state);
    }
    // Sharing never crosses two passes.
    LastEffectState() = nullptr;
}

SgPointer<SgEffectState> SgAVObject::BuildEffectState() const {
    const SgPointer<SgEffectState> state = parent_ != nullptr ? parent_->BuildEffectState() : nullptr;
    return PushLocalEffects(state, false);
}

// The base object adds no effects: it returns the incoming state and ignores copy.
SgPointer<SgEffectState> SgAVObject::PushLocalEffects(SgEffectState* state, bool copy) const { return state; }

// --- Culling --------------------------------------------------------------------------------------

void SgAVObject::Cull(SgCamera& camera) {
    // An app-culled object skips its whole subtree and changes no plane bits.
    if (GetAppCulled()) {
        return;
    }
    // Planes this bound lies wholly inside need no test for the subtree; the bits set here hold
    // only while the subtree is culled.
    PlaneMask setHere{};
    bool culled = false;
    const SgSphereBound& bound = GetWorldBound();
    // Active planes are walked from the last to the first; plane i maps to word i / 32, bit i %
    // 32, so plane 5 is bit 5 of word 0 and plane 33 bit 1 of word 1.
    for (std::uint32_t i = camera.GetActivePlaneCount(); i-- > 0;) {
        // A plane that an ancestor's bound already lies wholly inside is skipped.
        if (camera.IsPlaneInside(i)) {
            continue;
        }
        const int side = bound.WhichSide(camera.GetCullingPlane(i));
        // Lying wholly outside a single plane culls the object; the break leaves the planes not
        // yet tested unmarked.
        if (side == SgSphereBound::SIDE_NEGATIVE) {
            culled = true;
            break;
        }
        if (side == SgSphereBound::SIDE_POSITIVE) {
            // A bound that straddles the plane leaves it unmarked, so the children test it
            // themselves.
            camera.SetPlaneInside(i);
            setHere[i / 32] |= 1u << (i % 32);
        }
    }
    if (!culled) {
        OnVisible(camera);
    }
    // Only the bits set in this call are cleared, whether culled or not, so planes an ancestor
    // marked stay marked for its remaining children.
    camera.ClearPlaneBits(setHere);
}

// --- Collision and picking ------------------------------------------------------------------------

void SgAVObject::UpdateWorldABV() {
    // Without a model volume the world volume stays as it is; with no world-volume hook installed
    // it becomes null.
    if (modelABV_) {
        worldABV_.reset(SgABV::CreateWorldVolume(*modelABV_, world_));
    }
}

// The volumes answer only when both sides have a world volume: this program has no spherical
// volume kind to stand in for a side without one, so the bound spheres answer then.
bool SgAVObject::TestCollision(float timeStep, const SgAVObject& other) const {
    if (worldABV_ && other.worldABV_) {
        return SgABV::TestVolumes(timeStep, *worldABV_, worldVelocity_, *other.worldABV_, other.worldVelocity_);
    }
    return SgSphereBound::TestMovingContact(timeStep, GetWorldBound(), worldVelocity_, other.GetWorldBound(),
                                            other.worldVelocity_);
}

bool SgAVObject::FindCollision(float timeStep, const SgAVObject& other, float& time, SgVector3& point, bool wantNormals,
                               SgVector3& normal0, SgVector3& normal1) const {
    if (worldABV_ && other.worldABV_) {
        return SgABV::FindVolumeIntersection(timeStep, *worldABV_, worldVelocity_, *other.worldABV_,
                                             other.worldVelocity_, time, point, wantNormals, normal0, normal1);
    }
    return SgSphereBound::FindMovingContact(timeStep, GetWorldBound(), worldVelocity_, other.GetWorldBound(),
                                            other.worldVelocity_, time, point, wantNormals, normal0, normal1);
}

bool SgAVObject::InvokeCollisionCallbacks(SgCollisionRecord& record) {
    std::uint32_t first = 0;
    if (record.object0 != nullptr && record.object0->collisionCallback_ != nullptr) {
        // Each side's callback runs only when that object is present and has one; the result is
        // true when either returned nonzero and false when none ran.
        first = record.object0->collisionCallback_(record);
    }
    std::uint32_t second = 0;
    if (record.object1 != nullptr && record.object1->collisionCallback_ != nullptr) {
        // Each callback sees itself as object 0; the record is put back completely afterwards.
        SwapSides(record);
        // After the swap object0 is the former object1, already checked for null.
        second = record.object0->collisionCallback_(record);
        SwapSides(record);
    }
    return first != 0 || second != 0;
}

// Decides whether origin + t * direction meets the sphere for some t >= 0 without a square root;
// direction need not be unit length.
bool SgAVObject::RayHitsWorldBound(const SgVector3& origin, const SgVector3& direction) const {
    const SgSphereBound& bound = GetWorldBound();
    const SgVector3 w = origin - bound.center;
    const float c = SgVec3::SquaredLength(w) - bound.radius * bound.radius;
    // c <= 0: the origin is inside or on the sphere.
    if (c <= 0.0f) {
        return true;
    }
    const float b = SgVec3::Dot(direction, w);
    // Outside and pointing away or sideways: no hit.
    if (b >= 0.0f) {
        return false;
    }
    // Discriminant test: centre 0, radius 1, origin (0,0,-5), direction (0,0,1) gives c = 24, b =
    // -5, and 25 >= 24, a hit.
    return b * b >= SgVec3::SquaredLength(direction) * c;
}

// --- Engine object operations ---------------------------------------------------------------------

void SgAVObject::LoadFromStream(SgStream& stream) {
    // The read order matches SaveToStream field for field.
    SgObjectNET::LoadFromStream(stream);
    // The raw flag word restores both the app-culled bit and the propagation field.
    stream.ReadUInt16(flags_);
    local_.translation.LoadFromStream(stream);
    local_.rotation.LoadFromStream(stream);
    stream.ReadFloat(local_.scale);
    localVelocity_.LoadFromStream(stream);
    std::uint32_t count = 0;
    // The count is checked against the element size before any id is read; a failure ends the load
    // before any link record is pushed.
    if (!stream.ReadUInt32(count) || !stream.CheckCount(count, sizeof(std::uint32_t))) {
        return;
    }
    // The count travels with the ids, so that linking knows how many are properties.
    stream.GetLinkRecord().AddLinkId(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Reading stops at the first id that fails.
        if (!stream.ReadLinkId()) {
            return;
        }
    }
    std::uint32_t hasVolume = 0;
    // A zero flag means no volume; a failed read ends the load here as well.
    if (!stream.ReadUInt32(hasVolume) || hasVolume == 0) {
        return;
    }
    // A volume that fails to load has already failed the stream, and nothing is set.
    if (SgABV* volume = SgABV::LoadFromStream(stream)) {
        SetModelABV(volume);
    }
}

void SgAVObject::LinkFromStream(SgStream& stream) {
    SgObjectNET::LinkFromStream(stream);
    // Takes the count that LoadFromStream pushed ahead of the ids, so it must be taken before the
    // ids are resolved.
    const std::uint32_t count = stream.GetLinkRecord().TakeLinkId();
    if (stream.HasFailed() || count == SgLinkIdNone) {
        return;
    }
    // All ids are resolved before any is attached, so a failure part-way attaches nothing.
    std::vector<SgProperty*> linked;
    linked.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        linked.push_back(stream.ResolveNextLink<SgProperty>());
        if (stream.HasFailed()) {
            return;
        }
    }
    // Attached from the last to the first, so the list ends in file order.
    for (auto it = linked.rbegin(); it != linked.rend(); ++it) {
        AttachProperty(*it);
    }
}

bool SgAVObject::RegisterForSave(SgStream& stream) {
    // When the base registration reports false, the properties are not walked and false is
    // returned.
    if (!SgObjectNET::RegisterForSave(stream)) {
        return false;
    }
    for (SgProperty* property : properties_) {
        property->RegisterForSave(stream);
    }
    return true;
}

void SgAVObject::SaveToStream(SgStream& stream) {
    SgObjectNET::SaveToStream(stream);
    // The field order here is what LoadFromStream reads back.
    stream.WriteUInt16(flags_);
    local_.translation.SaveToStream(stream);
    local_.rotation.SaveToStream(stream);
    stream.WriteFloat(local_.scale);
    localVelocity_.SaveToStream(stream);
    // The count, then one link id per property from the head; loading reattaches them in reverse
    // to restore this order.
    stream.WriteUInt32(static_cast<std::uint32_t>(properties_.GetCount()));
    for (SgProperty* property : properties_) {
        stream.WriteLinkId(property);
    }
    // A one-word flag, 1 or 0, tells the loader whether a volume record follows.
    stream.WriteUInt32(modelABV_ ? 1u : 0u);
    if (modelABV_) {
        // The volume's own record starts with its kind; the kinds' data belong to the collision
        // code, which has no writer yet.
        stream.WriteUInt32(modelABV_->GetKind());
    }
}

bool SgAVObject::IsEqualTo(const SgObject* other) const {
    if (!SgObjectNET::IsEqualTo(other)) {
        return false;
    }
    // Equal class names: the other object is of this object's class.
    const auto* o = static_cast<const SgAVObject*>(other);
    // Of the flag word only the app-culled bit and, further down, the propagation field are
    // compared.
    if (GetAppCulled() != o->GetAppCulled() || local_ != o->local_ || localVelocity_ != o->localVelocity_) {
        return false;
    }
    // Properties are compared pairwise in list order; a difference in length is caught after the
    // loop.
    auto a = properties_.begin();
    auto b = o->properties_.begin();
    for (; a != properties_.end() && b != o->properties_.end(); ++a, ++b) {
        if (!(*a)->IsEqualTo(*b)) {
            return false;
        }
    }
    if (a != properties_.end() || b != o->properties_.end()) {
        return false;
    }
    if (GetCollisionPropagation() != o->GetCollisionPropagation()) {
        return false;
    }
    // Volumes match when both are absent, or both present with the same kind; their contents are
    // not compared.
    if (!modelABV_ || !o->modelABV_) {
        return !modelABV_ && !o->modelABV_;
    }
    return modelABV_->GetKind() == o->modelABV_->GetKind();
}

void SgAVObject::AddViewerStrings(SgViewerStrings& lines) const {
    SgObjectNET::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringBool("m_bAppCulled", GetAppCulled()));
    lines.push_back(SgViewerStringVector3("m_localTranslate", local_.translation));
    lines.push_back(local_.rotation.ViewerString("m_localRotate"));
    lines.push_back(SgViewerStringFloat("m_fLocalScale", local_.scale));
    lines.push_back(SgViewerStringVector3("m_kLocalVelocity", localVelocity_));
    lines.push_back(SgViewerStringVector3("m_worldTranslate", world_.translation));
    lines.push_back(world_.rotation.ViewerString("m_worldRotate"));
    lines.push_back(SgViewerStringFloat("m_worldScale", world_.scale));
    lines.push_back(SgViewerStringVector3("m_kWorldVelocity", worldVelocity_));
    lines.push_back(GetWorldBound().ViewerString("m_kWorldBound"));
    // The propagation value is looked up in kPropagationNames with a bound of 4.
    lines.push_back(SgViewerStringEnum("m_ePropagate", GetCollisionPropagation(), kPropagationNames, 4));
    if (modelABV_) {
        lines.push_back(SgViewerStringU32("m_pkModelABV->Type", modelABV_->GetKind()));
    }
    for (const SgProperty* property : properties_) {
        // One line per property naming its class, in list order.
        lines.push_back(SgViewerStringText("property", property->GetClassInfo().GetName()));
    }
}

void SgAVObject::CopyMembersTo(SgAVObject* copy) {
    SgObjectNET::CopyMembersTo(copy);
    copy->flags_ = flags_;
    copy->local_ = local_;
    copy->localVelocity_ = localVelocity_;
    std::vector<SgProperty*> copied;
    for (SgProperty* property : properties_) {
        // A property already cloned in the same cloning pass is replaced by its clone; otherwise
        // the copy shares the original property.
        auto* clone = static_cast<SgProperty*>(FindClone(property));
        copied.push_back(clone != nullptr ? clone : property);
    }
    // The copy's list is emptied first so earlier properties do not remain, and reverse attachment
    // keeps the source order.
    copy->properties_.RemoveAll();
    for (auto it = copied.rbegin(); it != copied.rend(); ++it) {
        copy->AttachProperty(*it);
    }
    // The volume kinds of the collision code have no copy operation yet, so a copy carries no
    // model volume.
}
