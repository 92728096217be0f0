#pragma once
// CraftStage: a small 3D stage of its own for one turning model: a camera, a root node with a
// material and a depth buffer, a turntable node carrying the model, and an ambient and a
// directional light on the turntable. The turntable turns once every four seconds.

#include <cstdint>

#include "engine/core/object/SgPointer.h"

class SgAmbientLight;
class SgCamera;
class SgDirectionalLight;
class SgNode;
class SgRenderer;

// Main thread only. Holds counted references to its nodes, lights and camera until destroyed.
class CraftStage {
public:
    // Where the turntable stands in front of the camera (which looks along +x, up +y).
    static constexpr float kTurntableX = 144.5f;
    static constexpr float kTurntableY = 7.0f;
    static constexpr float kTurntableZ = 2.0f;
    // Full turns per second.
    static constexpr float kTurnsPerSecond = 0.25f;
    // The model leans forward by this angle (radians) toward the camera.
    static constexpr float kTiltRadians = 3.14159265358979f * 0.125f;

    CraftStage();
    ~CraftStage();
    CraftStage(const CraftStage&) = delete;
    CraftStage& operator=(const CraftStage&) = delete;

    // The renderer the stage draws with (null: it draws nothing).
    void SetRenderer(SgRenderer* renderer);
    // Puts the model's scene on the turntable (tilted, updated), replacing and detaching the one
    // there; null leaves the turntable empty.
    void SetModel(SgNode* model);
    SgNode* GetModel() const { return model_.Get(); }

    // The turn advances by the frame's time, the turntable takes it, the stage is updated.
    void Step(float seconds);
    // The depth buffer is cleared and the stage drawn through its camera.
    void Render();

    float GetAngle() const { return angle_; }
    SgCamera& GetCamera() const { return *camera_.Get(); }
    SgNode& GetRoot() const { return *root_.Get(); }
    SgNode& GetTurntable() const { return *turntable_.Get(); }

    // The angle (radians, 0 up to 2 pi) after `seconds` more of turning: 2 pi times the seconds
    // times the turns per second, wrapped by one turn once it reaches a full one.
    static float AdvanceAngle(float angle, float seconds);

private:
    void ApplyTurn();

    SgPointer<SgCamera> camera_;
    SgPointer<SgNode> root_;
    SgPointer<SgNode> turntable_;
    SgPointer<SgAmbientLight> ambient_;
    SgPointer<SgDirectionalLight> directional_;
    SgPointer<SgNode> model_;
    float angle_ = 0.0f;
};
