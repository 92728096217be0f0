#pragma once
// Grapple: the hook and wire a craft shoots at an object to catch it and pull it in; a game object
// of its own made from the type "Grapple", whose model is the hook. The wire, a textured strip on
// a billboard node, extends from the owner to the target in a fixed time (coiled texture), the
// target is caught, and the wire retracts (straight texture), carrying a caught pick-up along with
// the owner until the owner collects it.

#include <cstdint>

#include "engine/core/math/SgVector3.h"
#include "engine/core/object/SgPointer.h"
#include "engine/core/scene/SgNode.h"
#include "game/world/objects/BaseObj.h"

class SgTexture;
class SgTexturingProperty;
class SgTriShape;

class Grapple : public BaseObj {
public:
    static constexpr std::int32_t TYPE_ID = 0x8019;
    // Seconds the wire takes to reach its target until the game setting "GrappleTime" is taken.
    static constexpr float kDefaultExtensionTime = 0.25f;
    // A caught villain is pulled in over this long.
    static constexpr float kVillainRetractionTime = 3.0f;
    static constexpr float kHookScale = 3.0f;
    static constexpr float kWireHalfWidth = 5.0f;
    static constexpr const char* kCurveTexture = "textures/WireCurve.tga";
    static constexpr const char* kStraightTexture = "textures/WireStraight.tga";

    // No owner, nothing grabbed, the wire at rest; named "Grapple: <object id>".
    explicit Grapple(std::uint32_t objectId = 0);
    explicit Grapple(ObjStats* stats);
    // Takes the wire and the hook out of the scene.
    ~Grapple() override;

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || BaseObj::IsA(typeId); }
    const char* GetClassName() const override { return "Grapple"; }

    // Only with an owner: shows or hides the hook and the wire together.
    void SetActive(bool active) override;
    // Extends, catches and retracts (see the class comment); nothing without an owner or while
    // idle.
    void Update(float time) override;

    // Null detaches. Otherwise the owner is kept, the wire is built (hidden) under the world's
    // scene root with the hook, and the extension time becomes "GrappleTime".
    void Attach(BaseObj* owner);
    // Refuses (false) while active. Without `launch` it only updates. With a target the wire
    // reaches for it (a villain the world may decide on wins the mission); without one toward
    // `point`, or nothing (false) without a point. A `quiet` grab (one the server ordered) is not
    // told to the server when the hook arrives.
    bool Fire(bool launch, BaseObj* target, const SgVector3* point, bool quiet = false);
    // Lets a held pick-up go; the wire retracts from where the hook is.
    void Release();
    // The object reached for or held, or null.
    BaseObj* GetGrabbedObject() const;
    BaseObj* GetOwner() const;

    std::uint32_t GetOwnerId() const { return ownerId_; }
    std::uint32_t GetGrabbedId() const { return grabbedId_; }
    float GetExtensionTime() const { return extensionTime_; }
    float GetRetractionTime() const { return retractionTime_; }
    float GetStartTime() const { return startTime_; }
    float GetFraction() const { return fraction_; }
    float GetCurrentLength() const { return currentLength_; }
    bool IsExtending() const { return extending_; }
    const SgVector3& GetEndPoint() const { return endPoint_; }
    // The wire's billboard node (null before Attach), and whether it shows the coiled texture.
    SgNode* GetWireNode() const { return wireNode_.Get(); }
    bool ShowsCurveTexture() const;
    // The wire strip's corners now.
    const SgVector3* GetWireCorners() const;

private:
    void Construct();
    void BuildWire();
    void UseTexture(SgTexture* texture);
    void EndGrab(BaseObj* held);

    std::uint32_t ownerId_ = 0;
    std::uint32_t grabbedId_ = 0;
    SgVector3 endPoint_;
    SgPointer<SgTexture> curveTexture_;
    SgPointer<SgTexture> straightTexture_;
    SgVector3 heldOffset_;
    SgPointer<SgNode> wireNode_;
    SgPointer<SgTriShape> wire_;
    SgTexturingProperty* wireTexturing_ = nullptr;
    float startTime_ = 0.0f;
    float extensionTime_ = kDefaultExtensionTime;
    float fraction_ = 0.0f;
    float curveAspect_ = 1.0f;
    float straightAspect_ = 1.0f;
    float retractionTime_ = kDefaultExtensionTime;
    float currentLength_ = 0.0f;
    bool extending_ = false;
    bool quiet_ = false;
};
