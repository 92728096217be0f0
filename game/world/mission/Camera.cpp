/*
 * Drives the mission camera that rides a keyframed path: the camera's parent is the mount, and the
 * mount's parent is the ride node that carries the path controller. Initialize, run by SetCamera,
 * sets up ride and mount from the path's first rotation, reads the frustum and hangs a fresh aim
 * node on the mount. Each Update advances the scene; after the first frame it derives the path
 * velocity, chases an aim point toward the player and turns the camera to it. It then moves the
 * sound listener. IsSpawnAllowed looks ahead along the rotation keys for sharp turns.
 */
#include "game/world/mission/Camera.h"

#include <cmath>

#include "audio/sound/TGSoundRegion.h"
#include "engine/animation/SgAnimationKeys.h"
#include "engine/animation/SgKeyframeController.h"
#include "engine/core/math/SgQuat.h"
#include "engine/core/math/SgVec3.h"
#include "game/world/Globals.h"
#include "game/world/mission/Region.h"
#include "game/world/objects/PlayerObj.h"

namespace {

constexpr float kCameraPi = 3.1415927f;
// About 57.3; turns radians from atan into degrees.
constexpr float kDegreesPerRadian = 360.0f / (2.0f * kCameraPi);
// Path velocities shorter than this leave the view direction as it is.
constexpr float kMinDirectionLength = 1e-9f;

// The rotated x axis, which this file takes as the view direction.
SgVector3 XAxisOf(const SgQuat& rotation) {
    SgMatrix3x3 m;
    rotation.ToMatrix(m);
    return m.GetColumn(0);
}

}  // namespace

// Takes the aim node off the mount, so the mount no longer has it as a child once the camera is
// gone.
Camera::~Camera() {
    if (aimNode_ && aimNode_->GetParent() != nullptr) {
        aimNode_->GetParent()->DetachChild(aimNode_.Get());
    }
}

// Every camera set, null included, runs Initialize again; with null the other fields keep their
// values.
void Camera::SetCamera(SgCamera* camera) {
    camera_ = camera;
    Initialize();
}

// The camera's grandparent; null when the camera or its parent is missing.
SgNode* Camera::GetRideNode() const {
    SgNode* mount = camera_ ? camera_->GetParent() : nullptr;
    return mount != nullptr ? mount->GetParent() : nullptr;
}

// Null without a ride, or when the ride's controllers are not a keyframe controller.
SgKeyframeController* Camera::PathController() const {
    const SgNode* ride = GetRideNode();
    return ride != nullptr ? SgDynamicCast<SgKeyframeController>(ride->GetControllers()) : nullptr;
}

void Camera::Initialize() {
    if (!camera_) {
        return;
    }
    SgMatrix3x3 start;
    if (const SgKeyframeController* path = PathController()) {
        const SgKeyArray* turns = path->GetRotationKeys();
        // Euler key arrays are not read as RotationKey; the ride then takes the
        // default-constructed start matrix.
        if (turns != nullptr && !turns->IsEmpty() && turns->GetType() != EULERKEY) {
            turns->At<RotationKey>(0).value.ToMatrix(start);
        }
    }
    SgNode* mount = camera_->GetParent();
    if (SgNode* ride = GetRideNode()) {
        ride->SetLocalRotation(start);
        mount->SetLocalRotation(SgMatrix3x3());
        camera_->SetLocalRotation(SgMatrix3x3());
        // Refreshes the world transforms of the ride and everything below it before the mount is
        // turned.
        ride->Update(0.0f, false);
    }
    if (mount != nullptr) {
        SgMatrix3x3 quarter;
        // The mount gets a quarter turn about y on top of its own rotation and the camera's.
        quarter.MakeYRotation(kCameraPi / 2.0f);
        mount->SetLocalRotation(mount->GetLocalRotation() * camera_->GetLocalRotation() * quarter);
    }
    const SgViewFrustum& frustum = camera_->GetFrustum();
    viewWidth_ = frustum.right - frustum.left;
    viewHeight_ = frustum.top - frustum.bottom;
    near_ = frustum.nearDistance;
    far_ = frustum.farDistance;
    if (near_ > 0.0f) {
        // Half the view angle in degrees: width 2 at near distance 1 gives atan(1) = 45. A near
        // distance of 0 or less leaves both angles as they were.
        horizontalFov_ = std::atan(viewWidth_ * 0.5f / near_) * kDegreesPerRadian;
        verticalFov_ = std::atan(viewHeight_ * 0.5f / near_) * kDegreesPerRadian;
    }
    // A repeated Initialize first detaches the earlier aim node, so the mount never holds two.
    if (aimNode_ && aimNode_->GetParent() != nullptr) {
        aimNode_->GetParent()->DetachChild(aimNode_.Get());
    }
    aimNode_ = new SgNode;
    aimNode_->SetName(kAimNodeName);
    // Placed aimDistance_ along the mount's x axis, the node marks where the ride looks, for the
    // player without an aim node.
    aimNode_->SetLocalTranslation({aimDistance_, 0.0f, 0.0f});
    if (mount != nullptr) {
        mount->AttachChild(aimNode_.Get());
        mount->Update(0.0f, false);
    } else {
        camera_->Update(0.0f, false);
    }
    viewDirection_ = camera_->GetWorldRotation().GetColumn(0);
    // Makes the next Update take start positions instead of deriving velocities from stale ones.
    firstUpdate_ = true;
}

void Camera::Update(float time) {
    if (!camera_) {
        return;
    }
    // Advances the scene from the ride down, so path motion, mount, camera and aim node move
    // together.
    if (SgNode* ride = GetRideNode()) {
        ride->Update(time, true);
    } else {
        camera_->Update(time, true);
    }
    // Without a world or local player, only the scene moves and the listener stays where it was.
    if (world_ == nullptr || world_->GetLocalPlayer() == nullptr) {
        return;
    }
    // The world's frame time, not `time`, drives the velocities; a frame of 0 or less skips them
    // but still moves the listener.
    const float dt = world_->GetFrameTime();
    if (firstUpdate_) {
        firstUpdate_ = false;
        TakeStartPositions();
    } else if (dt > 0.0f) {
        UpdatePathVelocity(dt);
        UpdateAimPoint(dt);
        camera_->LookAtWorldPoint(aimPoint_, {0.0f, 0.0f, 1.0f});
    }
    MoveListener();
}

// Seeds the aim point at the player and the last positions at the current ones, so the first
// velocities span one real frame.
void Camera::TakeStartPositions() {
    if (const SgNode* root = world_->GetLocalPlayer()->GetRootNode()) {
        aimPoint_ = root->GetWorldTranslation();
    }
    if (const SgNode* ride = GetRideNode()) {
        pathLastPosition_ = ride->GetWorldTranslation();
    }
    if (aimNode_) {
        aimNodeLastPosition_ = aimNode_->GetWorldTranslation();
    }
}

// Prefers the slope of the current key segment: keys (0,0,0) at 0 and (10,0,0) at 2 give (5,0,0).
// Without keys, it differentiates the ride's world position over dt.
void Camera::UpdatePathVelocity(float dt) {
    const SgNode* ride = GetRideNode();
    const SgKeyframeController* path = PathController();
    const SgKeyArray* keys = path != nullptr ? path->GetPositionKeys() : nullptr;
    if (keys != nullptr && !keys->IsEmpty()) {
        const std::uint32_t count = keys->GetCount();
        std::uint32_t i = path->GetLastPositionIndex();
        if (i + 1 >= count) {
            // The ride has reached its last key: the mission is over, at every frame from now on.
            world_->SetMissionOver();
            // Past the end, the last segment is used again; a single key leaves i at 0, and no
            // velocity is taken from it.
            i = count >= 2 ? count - 2 : 0;
        }
        if (count >= 2) {
            const auto& from = keys->At<PositionKey>(i);
            const auto& to = keys->At<PositionKey>(i + 1);
            const float span = to.time - from.time;
            // Two keys at one time (or out of order) keep the velocity of the last good segment.
            if (span > 0.0f) {
                const SgVector3 velocity = (to.value - from.value) * (1.0f / span);
                if (std::isfinite(velocity.x) && std::isfinite(velocity.y) && std::isfinite(velocity.z)) {
                    pathVelocity_ = velocity;
                }
            }
        }
    } else if (ride != nullptr) {
        pathVelocity_ = (ride->GetWorldTranslation() - pathLastPosition_) * (1.0f / dt);
    }
    if (ride != nullptr) {
        pathLastPosition_ = ride->GetWorldTranslation();
    }
    // A near-zero velocity keeps the previous view direction instead of normalizing a zero vector.
    if (SgVec3::Length(pathVelocity_) > kMinDirectionLength) {
        SgVector3 direction = pathVelocity_;
        SgVec3::Normalize(direction);
        viewDirection_ = direction;
    }
}

SgVector3 Camera::AimTarget() const {
    const PlayerObj* player = world_->GetLocalPlayer();
    if (const SgNode* aim = player != nullptr ? player->GetCameraAimNode() : nullptr) {
        return aim->GetWorldTranslation();
    }
    // A craft without its aim node yet: the camera looks ahead along the ride.
    return aimNode_ ? aimNode_->GetWorldTranslation() : camera_->GetWorldTranslation();
}

// The aim point first moves with the aim node's own velocity, then closes kAimRate · dt of the
// remaining gap; with a fraction of 0.1 and a gap of 20, it moves 2. A step at least as long as
// the gap lands on the target.
void Camera::UpdateAimPoint(float dt) {
    if (aimNode_) {
        const SgVector3 position = aimNode_->GetWorldTranslation();
        aimNodeVelocity_ = (position - aimNodeLastPosition_) * (1.0f / dt);
        aimNodeLastPosition_ = position;
    }
    aimPoint_ = aimPoint_ + aimNodeVelocity_ * dt;
    const SgVector3 target = AimTarget();
    const SgVector3 toTarget = target - aimPoint_;
    const float d = SgVec3::Length(toTarget);
    const float step = kAimRate * d * world_->GetFrameTime();
    if (d < step) {
        aimPoint_ = target;
    } else if (d > 0.0f) {
        aimPoint_ = aimPoint_ + toTarget * (step / d);
    }
}

void Camera::MoveListener() {
    // Looked up by name each frame; without that region nothing moves. The listener takes the
    // camera's position and columns 0 and 1 of its world rotation.
    TGSoundRegion* listener = TGSoundRegion::FindRegion(kListenerRegion);
    if (listener == nullptr) {
        return;
    }
    const SgMatrix3x3& rotation = camera_->GetWorldRotation();
    listener->SetTransform(camera_->GetWorldTranslation(), rotation.GetColumn(0), rotation.GetColumn(1));
}

// Refuses spawning when the ride's direction, sampled at each rotation key up to kLookAhead after
// `time`, turns from the direction at `time` beyond kSpawnTurnFraction of π. Without a path, with
// fewer than two keys, or with Euler keys, spawning is allowed.
bool Camera::IsSpawnAllowed(float time) const {
    const SgNode* ride = GetRideNode();
    if (ride == nullptr || ride->GetControllers() == nullptr) {
        return true;
    }
    const SgKeyframeController* path = PathController();
    const SgKeyArray* keys = path != nullptr ? path->GetRotationKeys() : nullptr;
    if (keys == nullptr || keys->GetCount() < 2 || keys->GetType() == EULERKEY) {
        return true;
    }
    const std::uint32_t count = keys->GetCount();
    std::uint32_t i = path->GetLastRotationIndex();
    while (i + 1 < count && keys->GetKey(i).time > time) {
        ++i;
    }
    // Samples take a copy of the index as their starting hint, so the walk visits every key.
    const auto sample = [&keys](float at, std::uint32_t hint) {
        SgQuat rotation;
        InterpolateRotationKeys(rotation, at, *keys, hint);
        return XAxisOf(rotation);
    };
    const SgVector3 start = sample(time, i);
    // Unit directions are compared by dot product against the cosine from FastCosine; a fraction
    // of 0.25 would give cos 45° ≈ 0.707.
    const float limit = Globals::FastCosine(kCameraPi * kSpawnTurnFraction);
    const float end = time + kLookAhead;
    while (i + 1 < count) {
        float at = keys->GetKey(i + 1).time;
        // The last sample is cut at the look-ahead end, so keys beyond it are never checked.
        const bool last = at >= end;
        if (last) {
            at = end;
        }
        const SgVector3 ahead = sample(at, i);
        ++i;
        if (SgVec3::Dot(ahead, start) < limit) {
            return false;
        }
        if (last) {
            break;
        }
    }
    return true;
}

// The mount's position when there is a mount, else the camera's; a default vector without a
// camera.
SgVector3 Camera::GetWorldPosition() const {
    if (!camera_) {
        return {};
    }
    const SgNode* mount = camera_->GetParent();
    return mount != nullptr ? mount->GetWorldTranslation() : camera_->GetWorldTranslation();
}

// The mount's rotation when there is a mount, else the camera's; a default matrix without a
// camera.
SgMatrix3x3 Camera::GetWorldRotation() const {
    if (!camera_) {
        return {};
    }
    const SgNode* mount = camera_->GetParent();
    return mount != nullptr ? mount->GetWorldRotation() : camera_->GetWorldRotation();
}
