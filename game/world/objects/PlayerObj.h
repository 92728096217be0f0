#pragma once
// PlayerObj: the craft of a player: a component object named "Player" that rides with the camera,
// carries player weapons and a grapple and keeps the player's score in its statistics record. The
// camera rides its path; the player only moves an aim point in front of the camera, and each frame
// the craft chases a point on the line from the camera through that aim point, banks into the
// turn, wobbles while it spins after a hit, and carries a shield and a dizzy display. A player is
// never destroyed: a hit that would kill it, or a collision, sends it into a spin during which it
// cannot be hurt and its score is cut.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math/SgMatrix3x3.h"
#include "engine/core/math/SgVector3.h"
#include "engine/core/object/SgPointer.h"
#include "engine/core/properties/SgAmbientLight.h"
#include "engine/core/scene/SgNode.h"
#include "game/world/objects/ComponentObj.h"
#include "net/Object.h"

class Camera;
class Grapple;
class Model;
class NetPlayerObject;
class Region;
class SgAVObject;
class SgLookAtController;
class SpaceDust;

class PlayerObj : public ComponentObj {
public:
    static constexpr std::int32_t TYPE_ID = 0x8016;
    static constexpr const char* kName = "Player";
    // Sent to the server when the craft would have been destroyed while the server keeps score.
    static constexpr std::int32_t EVENT_PLAYER_HIT = 0x800038;
    // The craft keeps this fraction of the aim distance from the camera, and this far below it.
    static constexpr float kChaseFraction = 0.33f;
    static constexpr float kChaseDrop = 8.0f;
    // How far a remote player's spin runs when its record says it spins.
    static constexpr float kRemoteSpinTime = 5.0f;
    // Sent game times are held to a mission's length.
    static constexpr float kMaxSentTime = 480.0f;

    // Named "Player", without a statistics record, aim at the centre, not yet placed.
    explicit PlayerObj(std::uint32_t objectId = 0);
    explicit PlayerObj(ObjStats* stats);
    // Gives back what the craft made: space dust, cross-hair, shield and dizzy models, its nodes
    // under the camera's mount, the network objects.
    ~PlayerObj() override;

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || ComponentObj::IsA(typeId); }
    const char* GetClassName() const override { return "PlayerObj"; }

    // --- The family's operations ---
    // Never destroyed: a spin starts instead (nothing while spinning); with the server keeping
    // score the hit is reported to it, else the score is cut by the difficulty's deduction.
    void Destroy(BaseObj* killer, std::int32_t kind) override;
    // Neither destroyed, removed nor spinning.
    bool IsAlive() const override;
    // Own shots are ignored, and so is everything while spinning or when the difficulty's spin
    // time is 0; the local player starts a spin, and shots and lava rocks trigger voice lines.
    void OnCollision(BaseObj* other, std::int32_t kind) override;
    // The camera rig's velocity: the craft moves with the ride.
    SgVector3 GetVelocity() const override;
    // The craft is placed by its update, never moved by velocity.
    void Move() override {}
    // The ComponentObj model set-up, then every part of the craft may fire.
    void SetModel(std::unique_ptr<Model> model, std::int32_t proxyMode) override;
    // The per-frame control: aim, chase, bank, spin, power-up, shield, dust, cross-hair display.
    void Update(float time) override;

    // --- Score and statistics ---
    // The player's record in the world (not owned): the score, then the counters.
    void SetStatistics(std::int32_t* record) { statistics_ = record; }
    std::int32_t* GetStatistics() const { return statistics_; }
    // Adds to the record's score, held within the 32-bit range; nothing without a record.
    void AddScore(std::int32_t amount);
    // The record's score; 0 without a record.
    std::int32_t GetScore() const { return statistics_ != nullptr ? statistics_[0] : 0; }
    // A negative amount does nothing; otherwise the amount rounded down to tens (at least 10) is
    // taken off the score (never below 0) and shown half the craft's radius above it (0x800039).
    // Returns the points taken.
    std::int32_t ApplyScoreDeduction(std::int32_t amount);
    // One more pick-up of a kind 0..5 in the record.
    void CountPickup(std::int32_t kind);
    // 0 Easy, 1 Medium, 2 Hard: the local player's from the settings, a remote player's from its
    // record; anything else counts as Hard.
    std::int32_t GetDifficulty() const;

    // --- Spin, shield and power-up ---
    // Starts a spin of the difficulty's "SpinTime" (while spinning: the time left becomes
    // `duration`).
    void StartSpin(float duration);
    bool IsSpinning() const { return spinning_; }
    float GetSpinTimeLeft() const { return spinTimeLeft_; }
    float GetSpinElapsed() const { return spinElapsed_; }
    void ClearSpinElapsed() { spinElapsed_ = 0.0f; }
    // A positive time is added and every mounted weapon is powered up.
    void AddPowerUpTime(float seconds);
    // Runs the power-up down by the frame; at 0 the weapons leave their powered state.
    void UpdatePowerUp();
    float GetPowerUpTimeLeft() const { return powerUpTimeLeft_; }
    // Adds to the shield's time (seconds > 0): full life and indestructible while it lasts.
    void StartShield(float seconds);
    float GetShieldTimeLeft() const { return shieldTimeLeft_; }
    // Whether the shield model shows now; false without one.
    bool IsShieldShown() const;
    // The dizzy model's root scale now; 0 without one.
    float GetDizzyScale() const;

    // --- Aim and grab ---
    // Moves the aim point by the mouse step, held within the view at the aim distance.
    void MoveAim(float dx, float dy);
    // The aim step within limits, as MoveAim does it, for a view of `horizontalFov` by
    // `verticalFov` degrees at `distance`.
    static void StepAim(float& h, float& v, float dx, float dy, float distance, float horizontalFov, float verticalFov);
    float GetAimOffsetH() const { return aimH_; }
    float GetAimOffsetV() const { return aimV_; }
    void SetAimOffsets(float h, float v) {
        aimH_ = h;
        aimV_ = v;
    }
    bool IsAimMoved() const { return aimMoved_; }
    // The part of `target` this craft's aim rests on: the target's selection along the line the
    // shots fly, from the view's position through the cross-hair node. `index` gets the part
    // taken (-1 none); 1 when the aim passes through it, else 0.
    std::int32_t SelectAimedComponent(const ComponentObj& target, std::int32_t& index) const;
    // The grapple reaches for the pick-up the aim rests on ("GrappleExtend"), else "GrappleFail";
    // nothing while spinning. True when the grapple was fired.
    bool TryGrab();
    // The grapple reaches for `target` (or toward `point` without one); a `quiet` grab (the
    // server's order) is not told to the server. False when it refuses.
    bool GrabObject(BaseObj* target, const SgVector3* point, bool quiet = false);
    Grapple* GetPlayerGrapple() const { return grapple_; }
    // Makes the craft's grapple from the type "Grapple" (once); false without one.
    bool CreateGrapple();
    // The smart-bomb flag (set by a smart-bomb pick-up, cleared by every update).
    bool IsSmartBombSet() const { return smartBomb_; }
    void SetSmartBomb() { smartBomb_ = true; }
    // The firing wish of the mouse or of the remote record; weapons fire while it is set.
    void SetFiringWish(bool firing) { firingWish_ = firing; }
    bool GetFiringWish() const { return firingWish_; }

    // --- Set-up and display ---
    // Collision, space dust (local player), grapple, cross-hairs, the camera's aim node, shield
    // and dizzy models. Needs the world (a Region) with its camera rig.
    void SetUpPlayer(bool local);
    // The aim distance and the view's fields of view (degrees) of the world's camera rig; the
    // defaults without one.
    float GetAimDistance() const;
    float GetHorizontalFov() const;
    float GetVerticalFov() const;
    // The nodes the world draws for this player, in order: its grapple's hook and wire, its model.
    std::vector<SgAVObject*> GetDrawnNodes() const;
    // The node the camera looks toward, and the cross-hair node the aim ray runs through (counted;
    // null until the craft is set up for a player).
    SgNode* GetCameraAimNode() const { return cameraAimNode_.Get(); }
    void SetCameraAimNode(SgNode* node) { cameraAimNode_ = node; }
    SgNode* GetCrossHairNode() const { return crossHairNode_.Get(); }
    void SetCrossHairNode(SgNode* node) { crossHairNode_ = node; }
    // The cross-hair model's own root and the green one's root (null before set-up).
    SgNode* GetCrossHairRoot() const { return crossHairRoot_.Get(); }
    SgNode* GetGreenCrossHairRoot() const;
    SpaceDust* GetSpaceDust() const { return spaceDust_.get(); }
    float GetBankAngle() const { return bankAngle_; }
    float GetBankRate() const { return bankRate_; }
    float GetBankGoal() const { return bankGoal_; }
    const SgVector3& GetHeading() const { return heading_; }

    // One step of the roll toward the bank the move direction asks for: `rightDot` is the
    // camera's right axis dotted with the unit move direction; `acceleration` and `maxRate` are
    // the type's. Returns the new angle.
    static float StepBank(float& angle, float& rate, float& goal, float rightDot, float dt, float acceleration,
                          float maxRate);
    // The dizzy model's scale at `elapsed` seconds of a spin of `spinTime`, for a size ratio.
    static float DizzyScale(float elapsed, float spinTime, float ratio);
    // Whether a shield with `timeLeft` seconds shows (it blinks at 5 Hz in its last second).
    static bool ShieldBlinkShown(float timeLeft);

    // --- Network ---
    // The replicated record of a player flown on the other client (counted; null for none);
    // nothing when a record is owned or attached already.
    void AttachNetPlayerObject(NetPlayerObject* object);
    NetPlayerObject* GetNetPlayerObject() const { return netObject_.get(); }
    // The local player's own record, with the settings' difficulty; with "SaveNetPlayerFile" a
    // plain name, it records into that file (a name that is not plain or a file that does not
    // open is traced, and nothing records). Nothing when a record exists.
    void CreateNetPlayerObject();
    NetPlayerObject* GetOwnedNetPlayerObject() const { return ownedNetObject_.get(); }
    // Places the cross-hair nodes at the aim offsets.
    void PlaceCrossHair();
    // The local aim, firing and spin into the owned record, with the time held to 0..480.
    void SendInputState(float time);
    // The attached record's aim, firing and spin onto this craft.
    void ApplyRemoteInput();
    // The time the record sends for a game time.
    static float SentTime(float time);

private:
    Region* GetRegion() const;
    Camera* GetRig() const;
    bool IsLocalPlayer() const;
    float SpinTimeSetting() const;
    void Construct();
    void Chase(float dt);
    void UpdateBank(float dt, const SgVector3& move);
    void UpdateSpin(float dt);
    void UpdateShield(float time);
    void PlaceShield(float time);
    void ShowCrossHairs();
    void CreateShieldModel();
    void CreateDizzyModel();
    void CreateCrossHairs(bool local);
    void AddDisplayLight(Model& model);
    void ReleaseDisplays();

    std::int32_t* statistics_ = nullptr;
    float spinTimeLeft_ = 0.0f;
    float spinElapsed_ = 0.0f;
    float powerUpTimeLeft_ = 0.0f;
    bool spinning_ = false;

    SgPointer<SgNode> cameraAimNode_;
    SgPointer<SgNode> crossHairNode_;
    SgPointer<SgLookAtController> crossHairTurner_;
    float aimH_ = 0.0f;
    float aimV_ = 0.0f;
    SgPointer<SgAmbientLight> displayLight_;
    std::unique_ptr<Model> shield_;
    std::unique_ptr<Model> crossHair_;
    std::unique_ptr<Model> greenCrossHair_;
    SgPointer<SgNode> crossHairRoot_;
    std::unique_ptr<Model> dizzy_;
    std::unique_ptr<SpaceDust> spaceDust_;
    Grapple* grapple_ = nullptr;
    std::uint32_t grappleId_ = 0;
    float firstUpdate_ = -1.0f;
    float shieldTimeLeft_ = 0.0f;
    float bankAngle_ = 0.0f;
    float bankRate_ = 0.0f;
    float bankGoal_ = 0.0f;
    bool aimMoved_ = false;
    bool smartBomb_ = false;
    bool firingWish_ = false;
    bool local_ = false;
    SgVector3 heading_;
    SgVector3 moveDirection_;
    HNet::RefPtr<NetPlayerObject> ownedNetObject_;
    HNet::RefPtr<NetPlayerObject> netObject_;
    bool lastSentFiring_ = false;
    bool lastSentSpinning_ = false;
};
