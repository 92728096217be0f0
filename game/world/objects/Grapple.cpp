/*
 * A grapple made of a hook, the object's root node, and a textured billboard strip, the wire, hung
 * under the owner's world root. Owner and grabbed object are held as object ids and looked up on
 * each use, so a vanished object reads as null. Attach takes the owner's world and builds the
 * wire. Fire records a target object or point and activates. Update then lengthens the wire over
 * extensionTime_, grabs and switches texture at full length, shortens it over retractionTime_ and
 * calls EndGrab once retracted, which collects a pick-up for a player owner. Release lets go of
 * the held object mid-flight.
 */
#include "game/world/objects/Grapple.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "engine/core/math/SgMatrix3x3.h"
#include "engine/core/math/SgVec3.h"
#include "engine/core/properties/SgAlphaProperty.h"
#include "engine/core/properties/SgTexturingProperty.h"
#include "engine/core/scene/SgBillboardNode.h"
#include "engine/geometry/image/SgPixelData.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "engine/geometry/shape/SgTexCoord.h"
#include "engine/geometry/shape/SgTriShape.h"
#include "engine/geometry/shape/SgTriShapeData.h"
#include "game/world/Globals.h"
#include "game/world/library/Model.h"
#include "game/world/mission/Region.h"
#include "game/world/mission/WorldServices.h"
#include "game/world/objects/ComponentObj.h"
#include "game/world/objects/GrabbableObj.h"
#include "game/world/objects/PlayerObj.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
// Below this the wire is too short to turn the hook along.
constexpr float kMinLength = 1e-7f;
// A length no real wire reaches; starting from it makes the first retraction test, new length
// below current length, pass.
constexpr float kRestLength = 1e10f;
// Retraction ends once the wire fraction drops below this; it also keeps the endpoint rescaling in
// Update from dividing by a near-zero fraction.
constexpr float kRetractedFraction = 0.001f;

// The width over height of a loaded source texture, e.g. 64 by 256 gives 0.25; 1 when the texture
// is not a source texture, has no pixels or has zero height.
float AspectOf(const SgTexture* texture) {
    const auto* source = dynamic_cast<const SgSourceTexture*>(texture);
    const SgPixelData* pixels = source != nullptr ? source->GetPixelData() : nullptr;
    if (pixels == nullptr || pixels->GetHeight() == 0) {
        return 1.0f;
    }
    return static_cast<float>(pixels->GetWidth()) / static_cast<float>(pixels->GetHeight());
}

// The node objects of the owner's world hang under: the mission's scene root, else the node for
// free effects.
SgNode* WorldRootOf(const BaseObj& owner) {
    WorldServices* world = owner.GetWorld();
    if (const auto* region = dynamic_cast<const Region*>(world); region != nullptr && region->GetSceneRoot()) {
        return region->GetSceneRoot();
    }
    return world != nullptr ? world->GetDynamicRoot() : nullptr;
}

// Removing a node from its parent is skipped when it has none, so calling this again, or before
// anything was attached, does nothing.
void Detach(SgAVObject* node) {
    if (node != nullptr && node->GetParent() != nullptr) {
        node->GetParent()->DetachChild(node);
    }
}

}  // namespace

Grapple::Grapple(std::uint32_t objectId) : BaseObj(objectId) { Construct(); }

Grapple::Grapple(ObjStats* stats) : BaseObj(stats) { Construct(); }

void Grapple::Construct() {
    char name[32];
    std::snprintf(name, sizeof name, "Grapple: %u", static_cast<unsigned>(GetObjectId()));
    SetName(name);
}

Grapple::~Grapple() {
    // Both scene nodes are unhooked from the world root so the scene no longer draws them after
    // the grapple is gone.
    Detach(wireNode_.Get());
    Detach(GetRootNode());
}

BaseObj* Grapple::GetOwner() const { return ownerId_ != 0 ? TGObjectCast<BaseObj>(FindObjectById(ownerId_)) : nullptr; }

BaseObj* Grapple::GetGrabbedObject() const {
    return grabbedId_ != 0 ? TGObjectCast<BaseObj>(FindObjectById(grabbedId_)) : nullptr;
}

// Without a live owner the call is ignored, so the grapple cannot be switched on or off until
// Attach has set an owner that still exists.
void Grapple::SetActive(bool active) {
    if (GetOwner() == nullptr) {
        return;
    }
    BaseObj::SetActive(active);
    if (wireNode_) {
        // The wire is hidden whenever the grapple is inactive and shown while it is active.
        wireNode_->SetAppCulled(!active);
    }
}

bool Grapple::ShowsCurveTexture() const {
    const SgTexturingProperty::Map* map = wireTexturing_ != nullptr ? wireTexturing_->GetBaseMap() : nullptr;
    // True only when the base map shows the curve texture and that texture loaded; with both null
    // it is false.
    return map != nullptr && map->GetTexture() == curveTexture_.Get() && curveTexture_;
}

// The four strip corners that Update rewrites; null before BuildWire has made the shape.
const SgVector3* Grapple::GetWireCorners() const {
    return wire_ && wire_->GetShapeData() != nullptr ? wire_->GetShapeData()->GetVertices() : nullptr;
}

void Grapple::Attach(BaseObj* owner) {
    if (owner == nullptr) {
        // A null owner clears only the id; the wire and the world stay as they were.
        ownerId_ = 0;
        return;
    }
    ownerId_ = owner->GetObjectId();
    SetWorld(owner->GetWorld());
    BuildWire();
    // The extension time is read from the globals at attach time, so later changes to them do not
    // reach an attached grapple.
    extensionTime_ = Globals::Instance().grappleTime;
}

void Grapple::BuildWire() {
    // Any wire from an earlier call is removed first so two strips never hang under the world
    // root.
    Detach(wireNode_.Get());
    auto vertices = std::make_unique<SgVector3[]>(4);
    // The corners and the tenfold v repeat are a first shape only; Update replaces both each frame
    // the wire has length.
    vertices[0] = {-100000.0f, 0.0f, 0.0f};
    vertices[1] = {100000.0f, 0.0f, 0.0f};
    vertices[2] = {100000.0f, 400000.0f, 0.0f};
    vertices[3] = {-100000.0f, 400000.0f, 0.0f};
    auto coordinates = std::make_unique<SgTexCoord[]>(4);
    coordinates[0] = {0.0f, 0.0f};
    coordinates[1] = {1.0f, 0.0f};
    coordinates[2] = {1.0f, 10.0f};
    coordinates[3] = {0.0f, 10.0f};
    auto triangles = std::make_unique<std::uint16_t[]>(6);
    // Two triangles, 0-1-2 and 0-2-3, cover the quad.
    const std::uint16_t corners[6] = {0, 1, 2, 0, 2, 3};
    std::copy(corners, corners + 6, triangles.get());

    curveTexture_ = SgSourceTexture::CreateFromFile(kCurveTexture, SgTextureDefaultPrefs).Get();
    straightTexture_ = SgSourceTexture::CreateFromFile(kStraightTexture, SgTextureDefaultPrefs).Get();
    curveAspect_ = AspectOf(curveTexture_.Get());
    straightAspect_ = AspectOf(straightTexture_.Get());

    wire_ = new SgTriShape(4, std::move(vertices), nullptr, nullptr, std::move(coordinates), 2, std::move(triangles));
    wire_->SetName("Grapple wire");
    wireTexturing_ = new SgTexturingProperty;
    wire_->AttachProperty(wireTexturing_);
    // The straight texture is the default; Fire switches to the curve texture and Update switches
    // back once the hook reaches its target.
    UseTexture(straightTexture_.Get());
    auto* alpha = new SgAlphaProperty;
    alpha->SetAlphaBlending(true);
    alpha->SetAlphaTesting(true);
    // Blended and alpha-tested at 128, so texels below that alpha are not drawn at all.
    alpha->SetTestRef(128);
    wire_->AttachProperty(alpha);

    auto* billboard = new SgBillboardNode;
    // The billboard turns only about its up axis, so the strip faces the viewer while keeping its
    // direction.
    billboard->SetMode(SgBillboardNode::ROTATE_ABOUT_UP);
    billboard->SetName("Grapple wire node");
    billboard->AttachChild(wire_.Get());
    wireNode_ = billboard;

    const BaseObj* owner = GetOwner();
    SgNode* worldRoot = owner != nullptr ? WorldRootOf(*owner) : nullptr;
    if (worldRoot != nullptr) {
        worldRoot->AttachChild(wireNode_.Get());
    }
    // The hook is moved under the same world root as the wire, scaled and brought up to date
    // straight away.
    if (SgNode* hook = GetRootNode()) {
        Detach(hook);
        if (worldRoot != nullptr) {
            worldRoot->AttachChild(hook);
        }
        hook->SetLocalScale(kHookScale);
        hook->Update(0.0f, true);
        hook->UpdateProperties();
        hook->UpdateEffects();
    }
    wireNode_->Update(0.0f, true);
    wireNode_->UpdateProperties();
    wireNode_->UpdateEffects();
    // The wire starts hidden; SetActive shows it when the grapple goes out.
    wireNode_->SetAppCulled(true);
}

void Grapple::UseTexture(SgTexture* texture) {
    if (wireTexturing_ == nullptr) {
        return;
    }
    // The new map wraps in both directions, which lets Update repeat the texture along the wire by
    // scaling v; a null texture clears the map.
    wireTexturing_->SetMap(SgTexturingProperty::BASE_MAP,
                           texture != nullptr
                               ? std::make_unique<SgTexturingProperty::Map>(
                                     texture, 0, SgTexturingProperty::WRAP_S_WRAP_T, SgTexturingProperty::FILTER_BILERP)
                               : nullptr);
    if (wireNode_) {
        wireNode_->UpdateProperties();
    }
}

bool Grapple::Fire(bool launch, BaseObj* target, const SgVector3* point, bool quiet) {
    // An active grapple is already out, so a second shot is refused with false.
    if (IsActive()) {
        return false;
    }
    // A quiet shot still grabs but skips the AnnounceGrab to the server when the hook arrives.
    quiet_ = quiet;
    BaseObj* owner = GetOwner();
    WorldServices* world = owner != nullptr ? owner->GetWorld() : GetWorld();
    const float time = world != nullptr ? world->GetTime() : 0.0f;
    extending_ = launch;
    // Without a launch it only runs an Update and reports success.
    if (!launch) {
        Update(time);
        return true;
    }
    // With neither a target nor a point there is nothing to aim at: the grab is cleared and false
    // returned, leaving the grapple inactive.
    if (target == nullptr) {
        if (point == nullptr) {
            grabbedId_ = 0;
            extending_ = false;
            return false;
        }
        endPoint_ = *point;
    } else {
        grabbedId_ = target->GetObjectId();
        const auto* pickUp = TGObjectCast<GrabbableObj>(target);
        WorldServices* targetWorld = target->GetWorld();
        // Aiming at a villain wins the mission at launch, before the hook arrives, and only where
        // the world spawns locally.
        if (pickUp != nullptr && pickUp->GetKind() == GrabbableObj::VILLAIN && targetWorld != nullptr &&
            targetWorld->IsLocalSpawnAllowed()) {
            if (auto* region = dynamic_cast<Region*>(targetWorld)) {
                region->WinMission();
            }
        }
    }
    startTime_ = time;
    fraction_ = 0.0f;
    // The start values let the first Update compute the extension from zero elapsed time and let
    // the first retraction test pass.
    currentLength_ = kRestLength;
    SetActive(true);
    UseTexture(curveTexture_.Get());
    Update(time);
    return true;
}

void Grapple::Release() {
    // The pick-up is freed only if this grapple still holds it, so a pick-up taken by another
    // grabber keeps its holder.
    if (auto* held = TGObjectCast<GrabbableObj>(GetGrabbedObject());
        held != nullptr && held->GetGrabberId() == GetObjectId()) {
        held->SetGrabber(nullptr);
    }
    if (const SgNode* hook = GetRootNode()) {
        // The hook's current place becomes the endpoint, which Update then uses for a wire with no
        // target.
        endPoint_ = hook->GetWorldTranslation();
    }
    grabbedId_ = 0;
}

void Grapple::EndGrab(BaseObj* held) {
    SetActive(false);
    grabbedId_ = 0;
    auto* pickUp = TGObjectCast<GrabbableObj>(held);
    if (pickUp == nullptr) {
        return;
    }
    pickUp->SetRemoved(true);
    WorldServices* world = pickUp->GetWorld();
    // The pick-up is always marked removed, but only a world that decides locally applies its
    // effect, and only a PlayerObj owner collects it.
    if (world != nullptr && world->IsLocalSpawnAllowed()) {
        pickUp->Collect(TGObjectCast<PlayerObj>(GetOwner()));
    }
}

void Grapple::Update(float time) {
    BaseObj::Update(time);
    BaseObj* owner = GetOwner();
    SgNode* hook = GetRootNode();
    // Nothing moves without a live owner with a root node, or while the grapple is inactive.
    if (owner == nullptr || !IsActive() || owner->GetRootNode() == nullptr) {
        return;
    }
    const SgVector3 origin = owner->GetRootNode()->GetWorldTranslation();

    BaseObj* target = GetGrabbedObject();
    auto* pickUp = TGObjectCast<GrabbableObj>(target);
    if (pickUp != nullptr && pickUp->GetGrabberId() != 0 && pickUp->GetGrabberId() != GetObjectId()) {
        target = nullptr;  // someone else holds it
        pickUp = nullptr;
    }
    SgVector3 end;
    if (target != nullptr && target->GetRootNode() != nullptr) {
        // A villain being reeled in is carried at the offset fixed when it was caught, so it
        // follows the owner at that distance.
        if (pickUp != nullptr && pickUp->GetKind() == GrabbableObj::VILLAIN && !extending_) {
            end = origin + heldOffset_;
            target->GetRootNode()->SetLocalTranslation(end);
        } else {
            end = target->GetRootNode()->GetWorldTranslation();
        }
    } else {
        target = nullptr;
        grabbedId_ = 0;
        // With no target the wire runs to the hook's current place, and the grab id is dropped so
        // later frames stay on this path.
        endPoint_ = hook != nullptr ? hook->GetWorldTranslation() : endPoint_;
        if (extending_) {
            // Pushing the start back a whole extension time makes the extension fraction at least
            // 1 this frame, so the hook turns back at once.
            startTime_ -= extensionTime_;
        } else {
            const float fraction = 1.0f - (time - startTime_ - extensionTime_) / retractionTime_;
            if (fraction > kRetractedFraction) {
                // Dividing by the fraction that is multiplied back in below keeps the hook where
                // it is; e.g. fraction 0.5 with the hook 30 away puts the endpoint 60 away, and 60
                // times 0.5 is 30 again.
                endPoint_ = origin + (endPoint_ - origin) * (1.0f / fraction);
            }
        }
        end = endPoint_;
    }

    const SgVector3 span = end - origin;
    const float length = SgVec3::Length(span);
    SgVector3 direction = span;
    if (length > 0.0f) {
        direction = span * (1.0f / length);
    }

    if (extending_) {
        // The fraction is elapsed time over extension time; a zero extension time completes at
        // once.
        fraction_ = extensionTime_ > 0.0f ? (time - startTime_) / extensionTime_ : 1.0f;
        if (fraction_ >= 1.0f) {
            fraction_ = 1.0f;
            currentLength_ = kRestLength;
            if (target != nullptr) {
                if (pickUp != nullptr) {
                    pickUp->SetGrabber(this);
                }
                if (auto* armed = TGObjectCast<ComponentObj>(owner); armed != nullptr && !quiet_) {
                    armed->AnnounceGrab(*target);
                }
                // The offset from the owner is fixed at the catch and used while reeling a villain
                // in.
                heldOffset_ = target->GetRootNode()->GetWorldTranslation() - origin;
            }
            extending_ = false;
            if (pickUp != nullptr) {
                // A villain is stopped and reeled in over its own time; other pick-ups retract as
                // long as they took to extend, and other targets keep the retraction time they
                // had.
                if (pickUp->GetKind() == GrabbableObj::VILLAIN) {
                    retractionTime_ = kVillainRetractionTime;
                    pickUp->SetVelocity({});
                } else {
                    retractionTime_ = extensionTime_;
                }
            }
            UseTexture(straightTexture_.Get());
        }
    }
    if (!extending_) {
        // Retraction runs the fraction from 1 down to 0 over retractionTime_, counted from the end
        // of the extension; a zero retraction time gives 0 and ends the grab.
        fraction_ = retractionTime_ > 0.0f ? 1.0f - (time - startTime_ - extensionTime_) / retractionTime_ : 0.0f;
        // The grab also ends when the wire would not get shorter, e.g. a target now 120 away at
        // fraction 0.6 gives 72, which does not beat a current 70.
        if (fraction_ < kRetractedFraction || !(length * fraction_ < currentLength_)) {
            EndGrab(target);
        }
    }

    // The hook sits this far along the line from the owner to the end, so both ends follow their
    // objects every frame.
    currentLength_ = length * fraction_;
    if (hook != nullptr) {
        hook->SetLocalTranslation(origin + direction * currentLength_);
    }
    if (currentLength_ > kMinLength) {
        // The hook's z axis turns onto the wire's direction (the engine's rotations turn the
        // other way round their axis, hence direction x z).
        const SgVector3 z{0.0f, 0.0f, 1.0f};
        SgVector3 axis = SgVec3::Cross(direction, z);
        SgMatrix3x3 turn = SgMatrix3x3::IDENTITY;
        if (SgVec3::Length(axis) > kMinLength) {
            SgVec3::Normalize(axis);
            // Pi/2 minus the arcsine of the dot product is the angle between the wire and z; the
            // clamp keeps rounding from taking asin outside its domain.
            turn.MakeRotationAboutVector(kHalfPi - std::asin(std::clamp(SgVec3::Dot(direction, z), -1.0f, 1.0f)), axis);
        } else if (direction.z < 0.0f) {
            turn.MakeXRotation(2.0f * kHalfPi);
        }
        if (hook != nullptr) {
            hook->SetLocalRotation(turn);
        }
        if (SgTriShapeData* data = wire_ ? wire_->GetShapeData() : nullptr) {
            SgVector3* corners = data->GetVertices();
            corners[0] = {-kWireHalfWidth, 0.0f, 0.0f};
            corners[1] = {kWireHalfWidth, 0.0f, 0.0f};
            corners[2] = {kWireHalfWidth, currentLength_, 0.0f};
            corners[3] = {-kWireHalfWidth, currentLength_, 0.0f};
            // The texture repeats in proportion to the wire's length and the shown texture's
            // aspect; e.g. length 200 and aspect 0.25 give v running over 5 repeats.
            const float repeat = currentLength_ * (extending_ ? curveAspect_ : straightAspect_) * 0.1f;
            SgTexCoord* coordinates = data->GetTextures();
            coordinates[0] = {0.0f, repeat};
            coordinates[1] = {1.0f, repeat};
            coordinates[2] = {1.0f, 0.0f};
            coordinates[3] = {0.0f, 0.0f};
            // The bound is a sphere round the strip's midpoint, reaching both ends and the
            // half-width.
            data->SetBound(SgSphereBound{{0.0f, currentLength_ * 0.5f, 0.0f}, currentLength_ * 0.5f + kWireHalfWidth});
            // The revision bump marks the rewritten corners and coordinates as changed so the
            // renderer picks them up.
            data->IncrementRevision();
        }
        if (wireNode_) {
            // The strip runs along its y axis: a quarter turn about x lays it onto the hook's z.
            SgMatrix3x3 quarter;
            quarter.MakeXRotation(-kHalfPi);
            wireNode_->SetLocalRotation(turn * quarter);
            wireNode_->SetLocalTranslation(origin);
            wireNode_->Update(time, true);
        }
    }
    if (hook != nullptr) {
        hook->Update(time, true);
    }
}
