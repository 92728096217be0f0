#include "game/screens/hud/TargetBrackets.h"

#include <algorithm>
#include <cmath>

#include "app/DataHelpers.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgNode.h"
#include "game/world/library/ObjStats.h"
#include "game/world/mission/Region.h"
#include "game/world/objects/BaseObj.h"
#include "game/world/objects/Component.h"
#include "game/world/objects/ComponentObj.h"
#include "game/world/objects/GrabbableObj.h"

namespace {

// The grab kind whose label asks to grab the villain.
constexpr std::int32_t kGrabVillainKind = 5;

// One frame's bracketing of the targets ahead.
class TargetBracketing {
public:
    TargetBracketing(const Region& world, const SgCamera& camera, const TargetBrackets::Layout& layout,
                     HudBrackets& brackets)
        : world_(world), camera_(camera), layout_(layout), brackets_(brackets) {}

    void Add(const BaseObj& object);

private:
    // A world sphere on the screen: its centre and half its radius projected, in the HUD's pixels.
    bool ProjectBound(const SgVector3& centre, float radius, float& cx, float& cy, float& half) const;
    // A bracket on each standing part of the object (only the live marked targets when `marked`);
    // false when none was added.
    bool AddParts(const BaseObj& object, bool marked, bool giant);

    const Region& world_;
    const SgCamera& camera_;
    const TargetBrackets::Layout& layout_;
    HudBrackets& brackets_;
};

bool TargetBracketing::ProjectBound(const SgVector3& centre, float radius, float& cx, float& cy, float& half) const {
    float fx = 0.0f;
    float fy = 0.0f;
    if (!ProjectToScreen(camera_, centre, fx, fy)) {
        return false;
    }
    cx = fx * layout_.width;
    cy = fy * layout_.height;
    // The projected half-extent: half the radius along the camera's up axis.
    float ux = fx;
    float uy = fy;
    ProjectToScreen(camera_, centre + camera_.GetWorldUp() * (radius * 0.5f), ux, uy);
    half = std::max(1.0f, std::abs(uy - fy) * layout_.height);
    return true;
}

bool TargetBracketing::AddParts(const BaseObj& object, bool marked, bool giant) {
    const auto* parts = object.IsA(ComponentObj::TYPE_ID) ? static_cast<const ComponentObj*>(&object) : nullptr;
    bool any = false;
    float cx = 0.0f;
    float cy = 0.0f;
    float half = 0.0f;
    for (std::int32_t i = 0; parts != nullptr && i < parts->GetComponentCount() && !brackets_.IsFull(); ++i) {
        const Component* part = parts->GetComponent(i);
        const SgNode* node = part != nullptr ? part->GetNode() : nullptr;
        if (node == nullptr || part->IsDestroyed() || part->GetHitPoints() <= 0.0f) {
            continue;
        }
        if (marked && (part->GetSpecialTarget() <= 0 ||
                       world_.GetSpecialTargetCount(world_.GetSpecialTarget(part->GetSpecialTarget())) <= 0)) {
            continue;
        }
        const float radius = node->GetWorldBound().radius > 0.0f ? node->GetWorldBound().radius : part->GetRadius();
        if (ProjectBound(node->GetWorldBound().center, radius, cx, cy, half)) {
            brackets_.AddBracket(cx, cy, half, half, true, giant, layout_.sizes, layout_.pulse);
            any = true;
        }
    }
    return any;
}

void TargetBracketing::Add(const BaseObj& object) {
    const SgNode* root = object.GetRootNode();
    if (root == nullptr) {
        return;
    }
    float cx = 0.0f;
    float cy = 0.0f;
    float half = 0.0f;
    if (object.IsA(GrabbableObj::TYPE_ID)) {
        if (!ProjectBound(root->GetWorldTranslation(), object.GetRadius(), cx, cy, half)) {
            return;
        }
        const auto& grabbable = static_cast<const GrabbableObj&>(object);
        const bool villain = grabbable.GetKind() == kGrabVillainKind;
        const float lw = villain ? layout_.grabWidth : layout_.saveUsWidth;
        const float lh = villain ? layout_.grabHeight : layout_.saveUsHeight;
        brackets_.AddLabel(villain ? HudBracket::GRAB : HudBracket::SAVE_US, cx - lw * 0.5f, cy - half - lh);
        return;
    }
    const ObjStats* stats = object.GetStats();
    const bool giant = stats != nullptr && stats->gigantoBracket;
    // A giant gets a bracket on each of its standing parts; an object that is no marked target
    // itself, on each standing part that is a live marked target.
    if (giant) {
        AddParts(object, false, true);
        return;
    }
    if (object.GetSpecialTargetNumber() <= 0 && AddParts(object, true, false)) {
        return;
    }
    SgVector3 centre;
    float radius = 0.0f;
    if (TargetBrackets::WholeObjectBound(object, centre, radius) && ProjectBound(centre, radius, cx, cy, half)) {
        brackets_.AddBracket(cx, cy, half, half, false, false, layout_.sizes, layout_.pulse);
    }
}

}  // namespace

void TargetBrackets::AddTargetsAhead(const Region& world, const Layout& layout, HudBrackets& brackets) {
    const SgCamera* camera = world.GetActiveCamera();
    if (camera == nullptr) {
        return;
    }
    TargetBracketing bracketing(world, *camera, layout, brackets);
    for (const std::uint32_t id : world.GetTargetsAhead()) {
        if (brackets.IsFull()) {
            break;
        }
        for (BaseObj* object : world.GetObjectsInRange()) {
            if (object != nullptr && object->GetObjectId() == id) {
                bracketing.Add(*object);
                break;
            }
        }
    }
}

bool TargetBrackets::WholeObjectBound(const BaseObj& object, SgVector3& centre, float& radius) {
    const SgNode* root = object.GetRootNode();
    if (root == nullptr) {
        return false;
    }
    // A model seldom has its origin in its middle: the bracket sits round what is drawn.
    const SgSphereBound& bound = root->GetWorldBound();
    centre = bound.radius > 0.0f ? bound.center : root->GetWorldTranslation();
    radius = object.GetRadius();
    return true;
}
