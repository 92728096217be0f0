// PlayerObj's per-frame control: aim, chase, bank, spin, shield, grab.
#include <algorithm>
#include <cmath>

#include "app/DataHelpers.h"
#include "engine/animation/SgLookAtController.h"
#include "engine/core/math/SgVec3.h"
#include "engine/core/scene/SgCamera.h"
#include "game/world/Globals.h"
#include "game/world/library/Model.h"
#include "game/world/library/ObjStats.h"
#include "game/world/mission/Camera.h"
#include "game/world/mission/Region.h"
#include "game/world/mission/SpaceDust.h"
#include "game/world/objects/ComponentObj.h"
#include "game/world/objects/GrabbableObj.h"
#include "game/world/objects/Grapple.h"
#include "game/world/objects/PlayerObj.h"

namespace {

// Single-precision pi for the angle conversions below.
constexpr float kControlPi = 3.1415927f;
// The fields of view a craft aims within without a camera rig.
constexpr float kDefaultFov = 60.0f;

// Turns `node` so that its first axis (x, the way a craft model faces) points along `direction`
// and its third (z, a craft model's up) toward `up`; the second completes a right-handed frame.
void FaceAlong(SgAVObject& node, const SgVector3& direction, const SgVector3& up) {
    SgVector3 forward = direction;
    // A zero direction gives no frame, so the node keeps its rotation.
    if (SgVec3::Length(forward) <= 0.0f) {
        return;
    }
    SgVec3::Normalize(forward);
    SgVector3 left = SgVec3::Cross(up, forward);
    // An `up` parallel to the direction leaves the side axis undefined, so the node is again left
    // as it is.
    if (SgVec3::Length(left) <= 1e-6f) {
        return;
    }
    SgVec3::Normalize(left);
    // Forward and left are unit length and perpendicular, so their cross product is already unit
    // length and no normalize is needed.
    const SgVector3 lift = SgVec3::Cross(forward, left);
    SgMatrix3x3 rotation;
    rotation.SetColumn(0, forward);
    rotation.SetColumn(1, left);
    rotation.SetColumn(2, lift);
    if (const SgNode* parent = node.GetParent()) {
        // The transposed parent rotation times the wanted world frame gives the local rotation
        // that yields that frame under the parent.
        rotation = parent->GetWorldRotation().TransposeTimes(rotation);
    }
    node.SetLocalRotation(rotation);
}

// A world point in the frame of `node`.
SgVector3 IntoNode(const SgNode& node, const SgVector3& point) {
    // A world scale of 0 is treated as 1 so the division below stays finite.
    const float scale = node.GetWorldScale() != 0.0f ? node.GetWorldScale() : 1.0f;
    // Inverts the world transform: subtract the translation, rotate back by the transpose, then
    // undo the scale.
    return node.GetWorldRotation().Transpose() * (point - node.GetWorldTranslation()) * (1.0f / scale);
}

// A turn about z, used to spin the dizzy model.
SgMatrix3x3 ZRotation(float angle) {
    SgMatrix3x3 rotation;
    rotation.MakeZRotation(angle);
    return rotation;
}

// A roll about the craft's forward axis (x: the models are built facing x with z up).
SgMatrix3x3 Roll(float angle) {
    SgMatrix3x3 rotation;
    rotation.MakeXRotation(angle);
    return rotation;
}

}  // namespace

// Null when the world is not a Region; callers then skip their work or fall back to defaults.
Region* PlayerObj::GetRegion() const { return dynamic_cast<Region*>(GetWorld()); }

Camera* PlayerObj::GetRig() const {
    const Region* region = GetRegion();
    return region != nullptr ? region->GetCameraRig() : nullptr;
}

// Without a Region the craft counts as the local player.
bool PlayerObj::IsLocalPlayer() const {
    const Region* region = GetRegion();
    return region == nullptr || region->GetLocalPlayer() == this;
}

// A fixed value from Camera, the same for every rig.
float PlayerObj::GetAimDistance() const { return Camera::kAimDistance; }

// The camera's frustum gives its sides as slopes (at unit distance, whatever the near plane), so
// the view's whole angles are twice the angles of the half sides; the aim then reaches the edge.
float PlayerObj::GetHorizontalFov() const {
    const Camera* rig = GetRig();
    const float half = rig != nullptr ? rig->GetViewWidth() * 0.5f : 0.0f;
    // Example: a view width of 2 gives a half slope of 1, atan(1) = 45°, so the view is 90°; with
    // no rig or a zero width it is 60°.
    return half > 0.0f ? 2.0f * std::atan(half) * 180.0f / kControlPi : kDefaultFov;
}

float PlayerObj::GetVerticalFov() const {
    const Camera* rig = GetRig();
    const float half = rig != nullptr ? rig->GetViewHeight() * 0.5f : 0.0f;
    // The vertical default is 45° (60 × 0.75).
    return half > 0.0f ? 2.0f * std::atan(half) * 180.0f / kControlPi : kDefaultFov * 0.75f;
}

// --- Aim -----------------------------------------------------------------------------------------

void PlayerObj::StepAim(float& h, float& v, float dx, float dy, float distance, float horizontalFov,
                        float verticalFov) {
    // A zero vertical field of view gives a ratio of 1.
    const float ratio = verticalFov > 0.0f ? horizontalFov / verticalFov : 1.0f;
    h += 112.5f * dx;
    // The vertical gain is divided by the aspect ratio: a 90° by 67.5° view has a ratio of 1.333,
    // so both axes move 112.5 per unit of mouse step.
    v += (150.0f / ratio) * dy;
    // Multiplying by 0.0027777778 (1/360) turns the whole angle into half of it in radians, so the
    // limit is distance × tan(half view), the view's edge at that distance; for 90° it equals the
    // distance.
    const float hLimit = distance * std::tan(kControlPi * horizontalFov * 0.0027777778f);
    const float vLimit = distance * std::tan(kControlPi * verticalFov * 0.0027777778f);
    h = std::clamp(h, -hLimit, hLimit);
    v = std::clamp(v, -vLimit, vLimit);
}

void PlayerObj::MoveAim(float dx, float dy) {
    // Non-finite steps are dropped, so the offsets never become NaN and aimMoved_ is not set.
    if (!std::isfinite(dx) || !std::isfinite(dy)) {
        return;
    }
    StepAim(aimH_, aimV_, dx, dy, GetAimDistance(), GetHorizontalFov(), GetVerticalFov());
    // Set only until the next Update, which clears it after the cross-hair is placed.
    aimMoved_ = true;
}

bool PlayerObj::GrabObject(BaseObj* target, const SgVector3* point, bool quiet) {
    // The grapple is made on the first grab; without a "Grapple" type nothing fires.
    if (grapple_ == nullptr && !CreateGrapple()) {
        return false;
    }
    return grapple_->Fire(true, target, point, quiet);
}

std::int32_t PlayerObj::SelectAimedComponent(const ComponentObj& target, std::int32_t& index) const {
    const WorldServices* world = GetWorld();
    ViewFrame view;
    AimRay aim;
    const AimRay* ray = nullptr;
    // The ray runs from the view position through the cross-hair's world position; with no
    // cross-hair node, no world or no view frame, the ray stays null.
    if (crossHairNode_ && world != nullptr && world->GetViewFrame(view)) {
        aim.origin = view.position;
        aim.direction = crossHairNode_->GetWorldTranslation() - view.position;
        // A cross-hair sitting on the view position gives a zero direction, which also leaves the
        // ray null.
        if (SgVec3::Normalize(aim.direction) > 0.0f) {
            ray = &aim;
        }
    }
    return target.SelectComponent(ray, &index, nullptr);
}

bool PlayerObj::TryGrab() {
    // While spinning, a grab fails without playing any sound.
    if (spinning_) {
        return false;
    }
    const Region* region = GetRegion();
    BaseObj* target = region != nullptr ? region->GetAimTarget() : nullptr;
    // Only a GrabbableObj aim target is reached for; any other target, or a grapple that refuses,
    // plays the fail sound.
    if (TGObjectCast<GrabbableObj>(target) != nullptr && GrabObject(target, nullptr)) {
        PlaySound(SOUND_GRAPPLE_EXTEND, nullptr);
        return true;
    }
    PlaySound(SOUND_GRAPPLE_FAIL, nullptr);
    return false;
}

// --- The frame -----------------------------------------------------------------------------------

void PlayerObj::Update(float time) {
    // The flag is seen only by what runs between a smart-bomb pick-up and this craft's next
    // update.
    smartBomb_ = false;
    if (crossHairTurner_ && GetRootNode() != nullptr) {
        crossHairTurner_->SetLookAt(GetRootNode());
    }
    // The cross-hair is placed from the current offsets first; the offsets are sent and the remote
    // input is applied only afterwards.
    PlaceCrossHair();
    aimMoved_ = false;
    SendInputState(time);
    ApplyRemoteInput();
    // Without a world, dt is 0, so the chase, bank and spin do not advance.
    const float dt = GetWorld() != nullptr ? GetWorld()->GetFrameTime() : 0.0f;
    // The order matters: Chase sets the base rotation through FaceAlong, and then the bank and the
    // spin wobble multiply their rolls onto it; run earlier, they would be overwritten.
    Chase(dt);
    UpdateBank(dt, moveDirection_);
    UpdateSpin(dt);
    UpdatePowerUp();
    // The model is updated after the craft's transforms for this frame are final.
    if (GetModel() != nullptr) {
        GetModel()->Update(time, true);
    }
    UpdateShield(time);
    if (grapple_ != nullptr) {
        grapple_->Update(time);
    }
    // Firing is set from the wish before the base update runs.
    SetFiring(firingWish_);
    ComponentObj::Update(time);
    if (spaceDust_ != nullptr) {
        spaceDust_->Update(time);
    }
    if (const Camera* rig = GetRig()) {
        SetVelocity(rig->GetPathVelocity());
    }
    // Runs last, after the aim target for the frame is known.
    ShowCrossHairs();
}

void PlayerObj::Chase(float dt) {
    const Camera* rig = GetRig();
    const SgCamera* camera = rig != nullptr ? rig->GetCamera() : nullptr;
    SgNode* root = GetRootNode();
    if (camera == nullptr || root == nullptr) {
        return;
    }
    const float d = GetAimDistance();
    const SgVector3 eye = camera->GetWorldTranslation();
    const SgMatrix3x3& view = camera->GetWorldRotation();
    SgVector3 toAim = crossHairNode_ ? crossHairNode_->GetWorldTranslation() - eye : view.GetColumn(0);
    SgVec3::Normalize(toAim);
    // Example: with an aim distance of 100, the chase point lies 33 units from the eye along the
    // line through the cross-hair, moved 8 units against the camera's second (up) axis.
    const SgVector3 chasePoint = eye + toAim * (kChaseFraction * d) - view.GetColumn(1) * kChaseDrop;
    SgVector3 position;
    // On the first update firstUpdate_ is still -1, so the craft snaps to the chase point with a
    // zero move direction and does not bank.
    if (firstUpdate_ < 0.0f) {
        firstUpdate_ = 0.0f;
        position = chasePoint;
        moveDirection_ = {};
    } else {
        // The last position, carried forward by the ride's velocity over the frame.
        const SgVector3 moved = root->GetLocalTranslation() + rig->GetPathVelocity() * dt;
        const SgVector3 error = chasePoint - moved;
        // The normalized error is the move direction that UpdateBank reads.
        moveDirection_ = error;
        SgVec3::Normalize(moveDirection_);
        const float k = GetStats() != nullptr ? GetStats()->horizontalSpeed : 1.0f;
        // Closes k·dt of the error: for k = 4 and dt = 0.1 that is 40%; when k·dt is above 1 the
        // craft would overshoot, so it snaps to the chase point instead.
        const SgVector3 next = k * dt > 1.0f ? chasePoint : moved + error * (k * dt);
        SgVector3 out = next - eye;
        SgVec3::Normalize(out);
        // The step is pushed back onto the sphere of radius 0.33·d around the eye, so the craft
        // keeps its distance and only slides across the view.
        position = eye + out * (kChaseFraction * d);
    }
    root->SetLocalTranslation(position);
    // The craft faces the camera's view direction, not its move direction.
    heading_ = rig->GetViewDirection();
    FaceAlong(*root, heading_, view.GetColumn(1));
}

float PlayerObj::StepBank(float& angle, float& rate, float& goal, float rightDot, float dt, float acceleration,
                          float maxRate) {
    // Example: a move straight along the right axis (rightDot 1) gives a target of -asin(1)/2 ≈
    // -0.785 rad.
    const float target = -std::asin(std::clamp(rightDot, -1.0f, 1.0f)) * 0.5f;
    if (target > angle) {
        // Example: angle 0, rate 0, target -0.3, dt 0.1, acceleration 1 and maxRate 0.05 give a
        // rate of -0.05, and the goal becomes -0.3.
        rate = std::min(rate + dt * acceleration, maxRate);
        if (rate > 0.0f) {
            // The goal follows the target only once the rate points toward it, so a roll that is
            // reversing keeps its old goal until the rate changes sign.
            goal = target;
        }
    } else if (target < angle) {
        rate = std::max(rate - dt * acceleration, -maxRate);
        if (rate < 0.0f) {
            goal = target;
        }
    }
    // The rate is added once per call, not scaled by dt.
    angle += rate;
    if ((rate > 0.0f && angle > goal) || (rate < 0.0f && angle < goal)) {
        // Clamped to the goal so the roll does not overshoot it.
        angle = goal;
    }
    return angle;
}

void PlayerObj::UpdateBank(float dt, const SgVector3& move) {
    const Camera* rig = GetRig();
    SgNode* root = GetRootNode();
    if (rig == nullptr || rig->GetCamera() == nullptr || root == nullptr) {
        return;
    }
    const ObjStats* type = GetStats();
    const float acceleration = type != nullptr ? type->bankAcceleration : 0.0f;
    const float maxRate = type != nullptr ? type->bankMaxVelocity : 0.0f;
    // The camera's third column is taken as its right axis.
    const float rightDot = SgVec3::Dot(rig->GetCamera()->GetWorldRotation().GetColumn(2), move);
    StepBank(bankAngle_, bankRate_, bankGoal_, rightDot, dt, acceleration, maxRate);
    // The bank is multiplied onto the rotation FaceAlong set this frame.
    root->SetLocalRotation(root->GetLocalRotation() * Roll(bankAngle_));
}

float PlayerObj::DizzyScale(float elapsed, float spinTime, float ratio) {
    float scale = ratio;
    if (elapsed <= 0.25f) {
        // The scale grows linearly over the first 0.25 s and shrinks over the last 0.25 s: with a
        // ratio of 2, 0.1 s in gives 0.8.
        scale = ratio * 4.0f * elapsed;
    } else if (spinTime - elapsed <= 0.25f) {
        scale = ratio * 4.0f * (spinTime - elapsed);
    }
    // An elapsed time past the spin time would give a negative scale, so it is held at 0.
    return scale > 0.0f ? scale : 0.0f;
}

void PlayerObj::UpdateSpin(float dt) {
    if (!spinning_) {
        return;
    }
    // At the end of the spin the craft gets its full life back; it becomes destructible again only
    // if no shield time is left.
    if (spinTimeLeft_ <= 0.0f) {
        spinning_ = false;
        if (shieldTimeLeft_ <= 0.0f) {
            SetDestructibility(DESTRUCTIBLE);
        }
        if (GetStats() != nullptr) {
            SetLife(GetStats()->hitPoints);
        }
        if (dizzy_ != nullptr) {
            dizzy_->SetVisible(false);
        }
        return;
    }
    float a = 2.0f * kControlPi * spinElapsed_;
    // The phase makes one full turn per second and is wrapped into (-π, π].
    while (a > kControlPi) {
        a -= 2.0f * kControlPi;
    }
    // cos(a − π/2) equals sin(a), so the roll wobbles by up to 1 rad, once per second.
    const float wobble = Globals::FastCosine(a - kControlPi * 0.5f);
    if (SgNode* root = GetRootNode()) {
        root->SetLocalRotation(root->GetLocalRotation() * Roll(wobble));
    }
    if (dizzy_ != nullptr && dizzy_->GetRoot() != nullptr) {
        SgNode* dizzy = dizzy_->GetRoot();
        // The ratio of the craft's radius to the dizzy model's radius sizes the model to the
        // craft; it is 0 when the model's radius is 0.
        const float ratio = dizzy_->GetRadius() > 0.0f ? GetRadius() / dizzy_->GetRadius() : 0.0f;
        dizzy->SetLocalScale(DizzyScale(spinElapsed_, SpinTimeSetting(), ratio));
        // Turns 2π·dt per frame, one full turn per second about z.
        dizzy->SetLocalRotation(dizzy->GetLocalRotation() * ZRotation(2.0f * kControlPi * dt));
        if (const SgNode* root = GetRootNode()) {
            // The dizzy model hangs under the render root, so it is placed in world coordinates at
            // the craft's position moved ahead by one frame of velocity.
            dizzy->SetLocalTranslation(root->GetWorldTranslation() + GetVelocity() * dt);
        }
        dizzy_->Update(0.0f, true);
    }
    // The counters advance after the display, so the first spinning frame shows 0 s elapsed.
    spinElapsed_ += dt;
    spinTimeLeft_ -= dt;
}

float PlayerObj::GetDizzyScale() const {
    return dizzy_ != nullptr && dizzy_->GetRoot() != nullptr ? dizzy_->GetRoot()->GetLocalScale() : 0.0f;
}

// --- Shield --------------------------------------------------------------------------------------

bool PlayerObj::ShieldBlinkShown(float timeLeft) {
    if (timeLeft <= 0.0f) {
        return false;
    }
    // In the last second it shows when the tenths digit is odd: 0.75 gives 7 and shows, 0.65 gives
    // 6 and hides, so it flips every 0.1 s.
    return timeLeft >= 1.0f || static_cast<std::int32_t>(timeLeft * 10.0f) % 2 == 1;
}

bool PlayerObj::IsShieldShown() const { return shield_ != nullptr && shield_->IsVisible(); }

void PlayerObj::PlaceShield(float time) {
    const Camera* rig = GetRig();
    SgNode* root = GetRootNode();
    SgNode* shield = shield_ != nullptr ? shield_->GetRoot() : nullptr;
    if (shield == nullptr || root == nullptr) {
        return;
    }
    SgVector3 toEye = rig != nullptr && rig->GetCamera() != nullptr
                          ? rig->GetCamera()->GetWorldTranslation() - root->GetWorldTranslation()
                          : SgVector3{};
    SgVec3::Normalize(toEye);
    // One craft radius from its centre toward the camera, changed into the craft root's frame
    // because the shield is a child of that root.
    const SgVector3 at = root->GetWorldTranslation() + toEye * GetRadius();
    shield->SetLocalTranslation(IntoNode(*root, at));
    shield->Update(time, true);
}

void PlayerObj::StartShield(float seconds) {
    // Written as a negation so that NaN is rejected too.
    if (!(seconds > 0.0f)) {
        return;
    }
    // Added on, so each further shield lengthens the one already running.
    shieldTimeLeft_ += seconds;
    if (GetStats() != nullptr) {
        SetLife(GetStats()->hitPoints);
    }
    SetDestructibility(INDESTRUCTIBLE);
    if (shield_ != nullptr) {
        PlaceShield(seconds);
        shield_->SetVisible(true);
    }
}

void PlayerObj::UpdateShield(float time) {
    if (shieldTimeLeft_ <= 0.0f) {
        return;
    }
    // Counts down by the world's frame time, not by `time`.
    shieldTimeLeft_ -= GetWorld() != nullptr ? GetWorld()->GetFrameTime() : 0.0f;
    if (shieldTimeLeft_ <= 0.0f) {
        shieldTimeLeft_ = 0.0f;
        SetDestructibility(DESTRUCTIBLE);
        if (shield_ != nullptr) {
            shield_->SetVisible(false);
        }
        return;
    }
    if (shield_ != nullptr) {
        // Above 1 s left, the visibility stays as StartShield set it; only the last second blinks.
        if (shieldTimeLeft_ < 1.0f) {
            shield_->SetVisible(ShieldBlinkShown(shieldTimeLeft_));
        }
        PlaceShield(time);
    }
}

// --- Cross-hairs ---------------------------------------------------------------------------------

SgNode* PlayerObj::GetGreenCrossHairRoot() const {
    return greenCrossHair_ != nullptr ? greenCrossHair_->GetRoot() : nullptr;
}

void PlayerObj::ShowCrossHairs() {
    const Region* region = GetRegion();
    // Only the local player's cross-hairs are switched.
    if (region == nullptr || region->GetLocalPlayer() != this) {
        return;
    }
    SgNode* green = GetGreenCrossHairRoot();
    SgNode* plain = crossHairRoot_.Get();
    bool showGreen = false;
    bool showPlain = false;
    // While the second camera is active, both cross-hairs stay hidden.
    if (!region->IsSecondCameraActive()) {
        // Green shows exactly when the aim target passes the same GrabbableObj test that TryGrab
        // uses.
        showGreen = TGObjectCast<GrabbableObj>(region->GetAimTarget()) != nullptr;
        showPlain = !showGreen;
    }
    if (green != nullptr) {
        green->SetAppCulled(!showGreen);
    }
    if (plain != nullptr) {
        plain->SetAppCulled(!showPlain);
    }
}

std::vector<SgAVObject*> PlayerObj::GetDrawnNodes() const {
    std::vector<SgAVObject*> nodes;
    if (grapple_ != nullptr) {
        if (grapple_->GetRootNode() != nullptr) {
            nodes.push_back(grapple_->GetRootNode());
        }
        if (grapple_->GetWireNode() != nullptr) {
            nodes.push_back(grapple_->GetWireNode());
        }
    }
    if (GetRootNode() != nullptr) {
        nodes.push_back(GetRootNode());
    }
    return nodes;
}
