#pragma once
// Keeps one axis of a scene-graph object pointed at (or away from) another scene object by
// rewriting the object's local rotation at each update. No keys: the time only gates the update.

#include <cstdint>

#include "engine/animation/SgTimeController.h"

class SgAVObject;

class SgLookAtController : public SgTimeController {
    SG_DECLARE_CLASS(SgLookAtController, SgTimeController)

public:
    // Flag bit 4: the axis points toward the look-at object (clear: away from it). Bits 5-6: the
    // aimed axis, 0 X, 1 Y, 2 Z.
    static constexpr std::uint16_t kFlipBit = 0x0010;
    static constexpr std::uint16_t kAxisMask = 0x0060;
    static constexpr std::uint16_t kAxisShift = 5;
    // Nearer than the square root of this, the direction is not trusted.
    static constexpr float kMinSquaredDistance = 0.001f;

    // The look-at object is not counted (it is normally part of the same scene, and two objects
    // may look at each other); a look-at object that is destroyed is forgotten (see
    // ForgetLookAtObject).
    explicit SgLookAtController(SgAVObject* lookAt = nullptr);
    ~SgLookAtController() override;

    SgAVObject* GetLookAt() const { return lookAt_; }
    void SetLookAt(SgAVObject* lookAt) { lookAt_ = lookAt; }
    // Called as a scene-graph object is destroyed: every look-at controller aiming at it loses
    // its look-at object, so none keeps pointing at freed memory.
    static void ForgetLookAtObject(const SgAVObject* object);
    bool GetFlip() const { return (GetFlags() & kFlipBit) != 0; }
    void SetFlip(bool flip);
    std::uint16_t GetAxis() const { return (GetFlags() & kAxisMask) >> kAxisShift; }
    void SetAxis(std::uint16_t axis);

    // Unless inactive, at the last time without a forced update, or without a look-at object:
    // the target's local rotation becomes the one that makes its world rotation aim the chosen
    // axis along the line from the target to the look-at object (its position taken from its
    // parent's world transform and its local translation); a look-at object nearer than about
    // 0.0316 gives the identity. The up axis follows world Z, or world Y when the line is within
    // 0.999 of straight up or down.
    void Update(float time) override;
    // The target must be a scene-graph object.
    bool TargetIsRequiredType() const override;

    // Copies flip, axis and look-at object; the fix-up makes the copy look at the look-at
    // object's copy when it was copied in the same operation.
    SgObject* CreateClone() override;
    void FixupClone() override;
    // Record after the SgTimeController part: the look-at object's link id.
    void LoadFromStream(SgStream& stream) override;
    void LinkFromStream(SgStream& stream) override;
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgTimeController test, and look-at objects on both (equal) or neither. Look-at objects
    // met again while comparing look-at objects (two objects looking at each other) count as
    // equal when both are there.
    bool IsEqualTo(const SgObject* other) const override;

private:
    SgAVObject* lookAt_ = nullptr;
    // Every live look-at controller, so that destroyed look-at objects can be forgotten.
    SgLookAtController* previousLive_ = nullptr;
    SgLookAtController* nextLive_ = nullptr;
    static SgLookAtController* firstLive_;
};
