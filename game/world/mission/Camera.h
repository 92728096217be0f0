#pragma once
// Camera: the rig around the mission's main camera. The camera rides a keyframed path carried by
// its grandparent (the ride node, "Camera_1" in the scene); the rig derives the ride's direction
// and speed from that path, keeps an aim point that closes on where the local player aims, turns
// the camera toward it, moves the sound listener with the camera, tells the world when the path
// has ended, and tells the alien spawner whether the path is about to turn.

#include <cstdint>

#include "engine/core/math/SgMatrix3x3.h"
#include "engine/core/math/SgVector3.h"
#include "engine/core/object/SgPointer.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgNode.h"

class Region;
class SgKeyframeController;

// Main thread only. The rig holds the camera and its aim node by counted reference and its world
// by plain pointer (the world owns the rig).
class Camera {
public:
    static constexpr float kAimDistance = 200.0f;
    // Rate (per second) at which the aim point closes on the player's aim.
    static constexpr float kAimRate = 4.0f;
    // How far ahead (seconds) the path is searched for a turn, and the turn that forbids spawning
    // (a fraction of pi, about 10 degrees).
    static constexpr float kLookAhead = 3.0f;
    static constexpr float kSpawnTurnFraction = 0.0555556f;
    static constexpr const char* kAimNodeName = "Camera::Initialize Node";
    // The sound region that carries the listener.
    static constexpr const char* kListenerRegion = "Main";

    // Linked to its world; no camera yet.
    explicit Camera(Region* world) : world_(world) {}
    ~Camera();
    Camera(const Camera&) = delete;
    Camera& operator=(const Camera&) = delete;

    // Keeps the camera and runs Initialize.
    void SetCamera(SgCamera* camera);
    // Needs a camera. The ride node takes the rotation of its path's first rotation key (the
    // identity without one) and is updated at time 0; the mount (the camera's parent) turns a
    // quarter about its y axis, since cameras look along their x axis; the frustum's sizes and
    // fields of view are taken; the aim node is made kAimDistance ahead on the mount; the view
    // direction becomes the camera's x axis.
    void Initialize();
    // One frame: the ride node (the camera without one) is updated at `time`, path and camera
    // with it. With a local player: on the first call the rig takes its start positions; on later
    // ones with a positive frame time, the path velocity (from the path's keys, or the ride
    // node's movement), the view direction, the aim point moved with the aim node and closed on
    // the player's aim, and the camera turned to it (+z up); at or past the path's last key the
    // world's mission-over flag is set. Then the listener region takes the camera's place.
    void Update(float time);
    // False when the path turns by more than about 10 degrees within kLookAhead seconds of `time`
    // (its rotation keys' x axes compared with the one at `time`); true without a path or with
    // fewer than two rotation keys.
    bool IsSpawnAllowed(float time) const;

    SgCamera* GetCamera() const { return camera_.Get(); }
    SgNode* GetAimNode() const { return aimNode_.Get(); }
    // The ride node (the camera's grandparent), or null.
    SgNode* GetRideNode() const;
    float GetViewWidth() const { return viewWidth_; }
    float GetViewHeight() const { return viewHeight_; }
    float GetNear() const { return near_; }
    float GetFar() const { return far_; }
    float GetHorizontalFov() const { return horizontalFov_; }
    float GetVerticalFov() const { return verticalFov_; }
    const SgVector3& GetAimPoint() const { return aimPoint_; }
    const SgVector3& GetPathVelocity() const { return pathVelocity_; }
    const SgVector3& GetViewDirection() const { return viewDirection_; }

    // The rig's frame: the mount's world position and rotation, whose first axis points along the
    // ride, the second up and the third to the right. The camera's own when it has no parent;
    // the origin and the identity without a camera.
    SgVector3 GetWorldPosition() const;
    SgMatrix3x3 GetWorldRotation() const;

private:
    SgKeyframeController* PathController() const;
    void TakeStartPositions();
    void UpdatePathVelocity(float dt);
    void UpdateAimPoint(float dt);
    void MoveListener();
    SgVector3 AimTarget() const;

    float aimDistance_ = kAimDistance;
    SgPointer<SgCamera> camera_;
    SgPointer<SgNode> aimNode_;
    Region* world_;
    float viewWidth_ = 0.0f;
    float viewHeight_ = 0.0f;
    float near_ = 0.0f;
    float far_ = 0.0f;
    float horizontalFov_ = 0.0f;
    float verticalFov_ = 0.0f;
    SgVector3 aimNodeVelocity_;
    SgVector3 aimNodeLastPosition_;
    SgVector3 aimPoint_;
    SgVector3 pathVelocity_;
    SgVector3 pathLastPosition_;
    SgVector3 viewDirection_;
    bool firstUpdate_ = true;
};
