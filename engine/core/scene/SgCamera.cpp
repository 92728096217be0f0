/*
 * Turns the camera's world rotation into view axes: direction is column 0, up is column 1 and
 * right is column 2. From these axes and the frustum it builds six inward-facing culling planes
 * and four affine clip rows, which the projection methods evaluate. A 128-bit plane-inside mask is
 * set and cleared by the culling pass. RenderFrame drives a whole frame through the renderer: it
 * culls the scene, optionally into the renderer's accumulator, then draws the screen polygons in
 * list order. Loading keeps the scene link aside until post-link, when a bounded, non-recursive
 * walk accepts it only if it neither holds the camera nor is too deep.
 */
#include "engine/core/scene/SgCamera.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/math/SgVec3.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/scene/SgNode.h"
#include "engine/core/sorting/SgAccumulator.h"
#include "engine/geometry/shape/SgScreenPolygon.h"
#include "framework/trace/TGTrace.h"

namespace {

// Files of this version and older carry one unused word after the scene link.
constexpr std::uint32_t kLastVersionWithSpareWord = 0x03030007;  // 3.3.0.7

// The unit vector of v; the zero vector when v is at most 1e-6 long.
SgVector3 UnitOrZero(const SgVector3& v) {
    // Lengths up to 1e-6 give the zero vector, so callers test the squared length of the result to
    // detect a degenerate cross product.
    const float length = SgVec3::Length(v);
    return length > 1e-6f ? v * (1.0f / length) : SgVector3::ZERO;
}

const char* NameForTrace(const SgObjectNET* object) {
    return object->GetName() != nullptr ? object->GetName() : "(unnamed)";
}

template <class T>
T Clamp(T value, T lo, T hi) {
    return value < lo ? lo : (value > hi ? hi : value);
}

}  // namespace

// Computes the world transform at once so that the axes, planes and clip rows are valid before any
// update. Only the bound's centre is placed here.
SgCamera::SgCamera() {
    ComputeWorldTransform();
    WorldBound().center = GetWorldTranslation();
}

// The polygon list, renderer and scene references are released explicitly, in that order.
SgCamera::~SgCamera() {
    screenPolygons_.clear();
    renderer_ = nullptr;
    scene_ = nullptr;
}

// Near becomes the largest of the given near, far / 10000 and 0.1. For example, near 0.01 with far
// 5000 gives 0.5. Planes and clip rows pick up the change only at the next ComputeWorldTransform.
void SgCamera::SetFrustumWithNearClamp(const SgViewFrustum& frustum) {
    frustum_ = frustum;
    frustum_.nearDistance = std::max({frustum.nearDistance, frustum.farDistance / 10000.0f, 0.1f});
}

// --- Culling-plane state ----------------------------------------------------------------------------

bool SgCamera::IsPlaneInside(std::uint32_t index) const {
    // Four 32-bit words hold 128 plane bits. Index 37 is word 1, bit 5. Indices of 128 or more
    // always read as not inside.
    return index < 128 && (planeState_[index / 32] & (1u << (index % 32))) != 0;
}

// Indices of 128 or more are ignored.
void SgCamera::SetPlaneInside(std::uint32_t index) {
    if (index < 128) {
        planeState_[index / 32] |= 1u << (index % 32);
    }
}

// Clears only the bits given, so bits set by an enclosing Cull call survive when a nested call
// restores its own.
void SgCamera::ClearPlaneBits(const PlaneMask& bits) {
    for (std::size_t i = 0; i < planeState_.size(); ++i) {
        planeState_[i] &= ~bits[i];
    }
}

// --- World data -------------------------------------------------------------------------------------

void SgCamera::ComputeWorldTransform() {
    // The base step must come first: the axes are read from the new world rotation, and both the
    // planes and the clip rows depend on the axes and the translation.
    SgAVObject::ComputeWorldTransform();
    const SgMatrix3x3& rotation = GetWorldRotation();
    worldDirection_ = rotation.GetColumn(0);
    worldUp_ = rotation.GetColumn(1);
    worldRight_ = rotation.GetColumn(2);
    ComputeCullingPlanes();
    ComputeClipRows();
}

void SgCamera::ComputeCullingPlanes() {
    // Every normal points into the frustum.
    const SgVector3& p = GetWorldTranslation();
    const SgVector3& d = worldDirection_;
    const SgVector3& u = worldUp_;
    const SgVector3& r = worldRight_;
    // Near passes through the point `nearDistance` ahead along the direction and faces forward;
    // far faces back from `farDistance`. The four side planes all pass through the camera location
    // and are tilted by the frustum extents.
    planes_[NEAR_PLANE] = SgPlaneEq(d, p + d * frustum_.nearDistance);
    planes_[FAR_PLANE] = SgPlaneEq(-d, p + d * frustum_.farDistance);
    planes_[LEFT_PLANE] = SgPlaneEq(UnitOrZero(SgVec3::Cross(d + r * frustum_.left, u)), p);
    planes_[RIGHT_PLANE] = SgPlaneEq(UnitOrZero(SgVec3::Cross(u, d + r * frustum_.right)), p);
    planes_[TOP_PLANE] = SgPlaneEq(UnitOrZero(SgVec3::Cross(d + u * frustum_.top, r)), p);
    planes_[BOTTOM_PLANE] = SgPlaneEq(UnitOrZero(SgVec3::Cross(r, d + u * frustum_.bottom)), p);
}

void SgCamera::ComputeClipRows() {
    // With v = point - location: x = xScale (R . v) - (l + r) / (r - l) (D . v),
    // y = yScale (U . v) - (t + b) / (t - b) (D . v), z = f / (f - n) (D . v) - n f / (f - n),
    // w = D . v; each row is stored as coefficients of the point and a constant.
    const SgViewFrustum& f = frustum_;
    // Each row's constant folds in −row · location, because the formulas are written in v = point
    // − location.
    const SgVector3& p = GetWorldTranslation();
    const float width = f.right - f.left;
    const float height = f.top - f.bottom;
    const float depth = f.farDistance - f.nearDistance;
    // With left −1 and right 1, xScale is 1 and the centring term (l + r) / (r − l) is 0.
    xScale_ = 2.0f / width;
    yScale_ = 2.0f / height;
    const SgVector3 rows[4] = {
        worldRight_ * xScale_ - worldDirection_ * ((f.left + f.right) / width),
        worldUp_ * yScale_ - worldDirection_ * ((f.top + f.bottom) / height),
        worldDirection_ * (f.farDistance / depth),
        worldDirection_,
    };
    const float extra[4] = {0.0f, 0.0f, -f.nearDistance * f.farDistance / depth, 0.0f};
    for (int i = 0; i < 4; ++i) {
        clip_[i][0] = rows[i].x;
        clip_[i][1] = rows[i].y;
        clip_[i][2] = rows[i].z;
        clip_[i][3] = extra[i] - SgVec3::Dot(rows[i], p);
    }
}

// Only the centre follows the camera; the radius is left as it is.
void SgCamera::UpdateWorldBound() { WorldBound().center = GetWorldTranslation(); }

// --- Projection -------------------------------------------------------------------------------------

float SgCamera::ClipRow(int row, const SgVector3& point) const {
    // One affine row of the clip transform: three coefficients times the point, plus the constant.
    return clip_[row][0] * point.x + clip_[row][1] * point.y + clip_[row][2] * point.z + clip_[row][3];
}

std::array<float, 4> SgCamera::WorldToClip(const SgVector3& point) const {
    return {ClipRow(0, point), ClipRow(1, point), ClipRow(2, point), ClipRow(3, point)};
}

// w is the depth of the point along the view direction. Points with w at or below kMinClipW, or
// projecting outside [−1, 1] on either axis, return false and leave x and y unchanged. Otherwise
// −1 maps to the port's left or bottom and 1 to its right or top; for example, with a port from 0
// to 1, cx = 0 gives x = 0.5.
bool SgCamera::WorldToViewport(const SgVector3& point, float& x, float& y) const {
    const float w = ClipRow(3, point);
    if (w <= kMinClipW) {
        return false;
    }
    const float cx = ClipRow(0, point) / w;
    const float cy = ClipRow(1, point) / w;
    if (cx < -1.0f || cx > 1.0f || cy < -1.0f || cy > 1.0f) {
        return false;
    }
    x = (port_.right - port_.left) * cx * 0.5f + (port_.left + port_.right) * 0.5f;
    y = (port_.top - port_.bottom) * cy * 0.5f + (port_.bottom + port_.top) * 0.5f;
    return true;
}

void SgCamera::BoundToClipBox(const SgSphereBound& sphere, SgVector3& lo, SgVector3& hi) const {
    const SgVector3& c = sphere.center;
    const float r = sphere.radius;
    const SgVector3 v = c - GetWorldTranslation();
    const float range = frustum_.farDistance - frustum_.nearDistance;
    const float depth = SgVec3::Dot(worldDirection_, v) - frustum_.nearDistance;
    lo.z = (depth - r) / range;
    hi.z = (depth + r) / range;

    // Sideways and upward offsets of the sphere's edge as seen from the camera.
    const SgVector3 a = UnitOrZero(SgVec3::Cross(v, worldUp_));
    const SgVector3 b = UnitOrZero(SgVec3::Cross(worldRight_, v));
    const SgVector3 edges[4] = {c - a * r, c + a * r, c - b * r, c + b * r};
    float projected[4] = {};
    bool behind = false;
    for (int i = 0; i < 4 && !behind; ++i) {
        const float w = ClipRow(3, edges[i]);
        if (w <= kMinClipW) {
            behind = true;
        } else {
            projected[i] = ClipRow(i < 2 ? 0 : 1, edges[i]) / w;
        }
    }
    // If any edge point has w at or below kMinClipW, the whole screen box is returned, because its
    // projection cannot be trusted. Every result is clamped to [−1, 1] for x and y and to [0, 1]
    // for z.
    if (behind) {
        lo.x = lo.y = -1.0f;
        hi.x = hi.y = 1.0f;
    } else {
        lo.x = Clamp(projected[0], -1.0f, 1.0f);
        hi.x = Clamp(projected[1], -1.0f, 1.0f);
        lo.y = Clamp(projected[2], -1.0f, 1.0f);
        hi.y = Clamp(projected[3], -1.0f, 1.0f);
    }
    lo.z = Clamp(lo.z, 0.0f, 1.0f);
    hi.z = Clamp(hi.z, 0.0f, 1.0f);
}

// Returns false and leaves the camera unchanged when the target is within 1e-5 of the location, or
// when `up` is so close to the view line that a cross product collapses. The columns are placed as
// ComputeWorldTransform reads them: direction, up, right. Only the rotation changes; the location
// stays where it is.
bool SgCamera::LookAtWorldPoint(const SgVector3& target, const SgVector3& up) {
    const SgVector3 toTarget = target - GetWorldTranslation();
    if (SgVec3::SquaredLength(toTarget) < 1e-10f) {
        return false;
    }
    SgVector3 direction = UnitOrZero(toTarget);
    const SgVector3 side = UnitOrZero(SgVec3::Cross(up, direction));
    if (SgVec3::SquaredLength(side) < 0.5f) {
        return false;
    }
    SgVector3 upward = UnitOrZero(SgVec3::Cross(direction, side));
    if (SgVec3::SquaredLength(upward) < 0.5f) {
        return false;
    }
    SgVector3 right = SgVec3::Cross(direction, upward);
    if (const SgNode* parent = GetParent()) {
        // Into the parent's frame: the world rotation is the parent's times the local one.
        const SgMatrix3x3& parentRotation = parent->GetWorldRotation();
        // Multiplying the row vector by the parent's world rotation applies its transpose, which
        // undoes the parent's part of the world rotation.
        direction = SgVectorTimesMatrix(direction, parentRotation);
        upward = SgVectorTimesMatrix(upward, parentRotation);
        right = SgVectorTimesMatrix(right, parentRotation);
    }
    SgMatrix3x3 rotation;
    rotation.SetColumns(direction, upward, right);
    SetLocalRotation(rotation);
    ComputeWorldTransform();
    UpdateWorldBound();
    return true;
}

// --- Frame ------------------------------------------------------------------------------------------

void SgCamera::ClearViewport(std::uint32_t flags) {
    // Clears only the rectangle of this camera's port.
    if (renderer_) {
        renderer_->ClearBuffer(&port_, flags);
    }
}

// Pairs with EndFrame. RenderFrame makes these calls itself and must not be wrapped in them.
void SgCamera::BeginFrame() {
    if (renderer_) {
        renderer_->SetCameraData(GetWorldTranslation(), worldDirection_, worldUp_, worldRight_, frustum_, port_);
        renderer_->BeginFrame(this);
    }
}

void SgCamera::RenderFrame() {
    if (!renderer_) {
        return;
    }
    // Held for the frame: drawing runs code that may change the camera's references.
    const SgPointer<SgRenderer> renderer = renderer_;
    const SgPointer<SgAVObject> scene = scene_;
    renderer->SetCameraData(GetWorldTranslation(), worldDirection_, worldUp_, worldRight_, frustum_, port_);
    renderer->BeginFrame(this);
    // A scene without a bound is not culled at all; the screen polygons are still drawn.
    if (scene && scene->HasBound()) {
        const SgPointer<SgAccumulator> accumulator = renderer->GetAccumulator();
        if (accumulator && !accumulator->StartAccumulating(this)) {
            // Refused: the frame is drawn at once, unsorted.
            renderer->SetAccumulator(nullptr);
        }
        scene->Cull(*this);
        if (SgAccumulator* active = renderer->GetAccumulator()) {
            active->FinishAccumulating();
        }
        renderer->SetAccumulator(accumulator);
    }
    // Held: a polygon's draw may run code that changes the list.
    const std::vector<SgPointer<SgScreenPolygon>> polygons = screenPolygons_;
    for (const SgPointer<SgScreenPolygon>& polygon : polygons) {
        if (polygon) {
            polygon->Draw(*renderer);
        }
    }
    renderer->EndFrame();
}

// Reuses the first empty slot before appending, so the indices of other polygons never shift. Null
// is ignored, and the same polygon may be added twice.
void SgCamera::AddScreenPolygon(SgScreenPolygon* polygon) {
    if (polygon == nullptr) {
        return;
    }
    for (SgPointer<SgScreenPolygon>& slot : screenPolygons_) {
        if (!slot) {
            slot = polygon;
            return;
        }
    }
    screenPolygons_.emplace_back(polygon);
}

// Only the first slot holding the polygon is emptied; the list does not shrink, so later indices
// stay valid.
void SgCamera::RemoveScreenPolygon(SgScreenPolygon* polygon) {
    for (SgPointer<SgScreenPolygon>& slot : screenPolygons_) {
        if (slot.Get() == polygon) {
            slot = nullptr;
            return;
        }
    }
}

// Out-of-range indices and emptied slots both give null.
SgScreenPolygon* SgCamera::GetScreenPolygon(std::uint32_t index) const {
    return index < screenPolygons_.size() ? screenPolygons_[index].Get() : nullptr;
}

void SgCamera::EndFrame() {
    if (renderer_) {
        renderer_->EndFrame();
    }
}

void SgCamera::DisplayFrame() {
    if (renderer_) {
        renderer_->DisplayFrame();
    }
}

// --- Engine object operations -----------------------------------------------------------------------

SgObject* SgCamera::CreateClone() {
    auto* copy = new SgCamera;
    CopyMembersTo(copy);
    return copy;
}

// The world translation, axes, clip rows and planes are copied so that the copy can project before
// its own update. The world rotation, scene, renderer and plane-inside mask are not copied. Each
// polygon is cloned, and empty slots are kept as empty.
void SgCamera::CopyMembersTo(SgCamera* copy) {
    SgAVObject::CopyMembersTo(copy);
    std::copy(&clip_[0][0], &clip_[0][0] + 16, &copy->clip_[0][0]);
    copy->xScale_ = xScale_;
    copy->yScale_ = yScale_;
    copy->WorldTransform().translation = GetWorldTranslation();
    copy->worldDirection_ = worldDirection_;
    copy->worldUp_ = worldUp_;
    copy->worldRight_ = worldRight_;
    copy->frustum_ = frustum_;
    copy->port_ = port_;
    copy->lodAdjust_ = lodAdjust_;
    copy->planes_ = planes_;
    for (const SgPointer<SgScreenPolygon>& polygon : screenPolygons_) {
        copy->screenPolygons_.emplace_back(polygon ? static_cast<SgScreenPolygon*>(polygon->CreateClone()) : nullptr);
    }
}

void SgCamera::LoadFromStream(SgStream& stream) {
    SgAVObject::LoadFromStream(stream);
    // Eleven floats in a fixed order: frustum left, right, top, bottom, near, far; port left,
    // right, top, bottom; then the LOD adjust value. SaveToStream writes the same order.
    for (float* value : {&frustum_.left, &frustum_.right, &frustum_.top, &frustum_.bottom, &frustum_.nearDistance,
                         &frustum_.farDistance, &port_.left, &port_.right, &port_.top, &port_.bottom, &lodAdjust_}) {
        stream.ReadFloat(*value);
    }
    // The scene is taken only after linking, once it is known not to hold the camera.
    stream.ReadUncountedLinkId();
    if (stream.GetVersion() <= kLastVersionWithSpareWord) {
        std::uint32_t unused = 0;
        stream.ReadUInt32(unused);
    }
    std::uint32_t count = 0;
    // On a failed or rejected count, loading returns before the count is recorded for
    // LinkFromStream.
    if (!stream.ReadUInt32(count) || !stream.CheckCount(count, sizeof(std::uint32_t))) {
        return;
    }
    // The polygon count is stored in the link record so that LinkFromStream knows how many links
    // to resolve.
    stream.GetLinkRecord().AddLinkId(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!stream.ReadLinkId()) {
            return;
        }
    }
}

void SgCamera::LinkFromStream(SgStream& stream) {
    SgAVObject::LinkFromStream(stream);
    if (stream.HasFailed()) {
        return;
    }
    // Held only once every object is linked and the scene is known not to hold the camera: a load
    // that fails before then must not leave a camera and its scene keeping each other alive.
    loadedScene_ = stream.ResolveNextLink<SgAVObject>();
    // The counter of steps used for scene checks belongs to the stream and is shared by every
    // camera in the load.
    loadCheckSteps_ = loadedScene_ != nullptr ? &stream.GetSceneCheckSteps() : nullptr;
    if (loadedScene_ != nullptr) {
        // The walk below sees node children and camera scenes; a loop through any other counted
        // reference is cut by the stream once every object is post-linked.
        stream.NoteDeferredLink(
            this, [](SgObject* camera) -> SgObject* { return static_cast<SgCamera*>(camera)->scene_.Get(); },
            [](SgObject* camera) { static_cast<SgCamera*>(camera)->DropLoopedScene(); });
    }
    // The polygon list is rebuilt in file order. Each resolved link fills one slot, null included,
    // and resolving stops once the stream fails.
    const std::uint32_t count = stream.GetLinkRecord().TakeLinkId();
    screenPolygons_.clear();
    for (std::uint32_t i = 0; i < count && count != SgLinkIdNone && !stream.HasFailed(); ++i) {
        screenPolygons_.emplace_back(stream.ResolveNextLink<SgScreenPolygon>());
    }
}

SgCamera::SceneCheck SgCamera::CheckLoadedScene() const {
    // Everything the scene keeps alive: node children and the scenes of cameras, walked without
    // recursion. Each object's levels (itself and the deepest chain below it) are kept once known;
    // an object still being walked is part of a loop that a camera checked later will cut.
    const auto edgeCount = [](const SgAVObject* object) -> std::uint32_t {
        if (const auto* node = SgDynamicCast<SgNode>(object)) {
            return node->GetArrayCount();
        }
        return SgDynamicCast<SgCamera>(object) != nullptr ? 1 : 0;
    };
    const auto edge = [](const SgAVObject* object, std::uint32_t index) -> const SgAVObject* {
        if (const auto* node = SgDynamicCast<SgNode>(object)) {
            return node->GetAt(index);
        }
        const auto* camera = static_cast<const SgCamera*>(object);
        // A camera already post-linked holds its adopted scene, while one still waiting holds only
        // loadedScene_.
        return camera->scene_ ? camera->scene_.Get() : camera->loadedScene_;
    };
    struct Frame {
        const SgAVObject* object;
        std::uint32_t next;
        std::uint32_t levels;
    };
    std::unordered_map<const SgAVObject*, std::uint32_t> levels;
    std::unordered_set<const SgAVObject*> open;
    std::vector<Frame> pending;
    const SgAVObject* scene = loadedScene_;
    // Precondition: loadedScene_ is not null, so loadCheckSteps_ was set by LinkFromStream.
    if (scene == this) {
        return SceneCheck::kHoldsCamera;
    }
    std::uint64_t& stepsUsed = *loadCheckSteps_;
    pending.push_back({scene, 0, 1});
    open.insert(scene);
    while (!pending.empty()) {
        // Each loop pass costs one step from the load-wide budget, so later cameras get fewer
        // steps once earlier checks have used them.
        if (stepsUsed >= kLoadedSceneCheckSteps) {
            return SceneCheck::kTooLarge;
        }
        ++stepsUsed;
        Frame& top = pending.back();
        if (top.next < edgeCount(top.object)) {
            const SgAVObject* next = edge(top.object, top.next++);
            // An edge to an object on the current path is a loop that does not pass through this
            // camera, so it is skipped rather than followed.
            if (next == nullptr || open.count(next) != 0) {
                continue;
            }
            if (next == this) {
                return SceneCheck::kHoldsCamera;
            }
            // An object already finished adds its known levels plus one to the current frame,
            // without being walked again.
            if (const auto known = levels.find(next); known != levels.end()) {
                top.levels = std::max(top.levels, known->second + 1);
                continue;
            }
            pending.push_back({next, 0, 1});
            open.insert(next);
            continue;
        }
        // A copy is taken because pop_back invalidates `top`. Levels count the object plus its
        // deepest chain; for example, a node with one leaf child has 2.
        const Frame done = top;
        if (done.levels > SgNode::kMaxLoadedLevels) {
            return SceneCheck::kTooDeep;
        }
        levels[done.object] = done.levels;
        open.erase(done.object);
        pending.pop_back();
        if (!pending.empty()) {
            pending.back().levels = std::max(pending.back().levels, done.levels + 1);
        }
    }
    return SceneCheck::kSafe;
}

void SgCamera::PostLinkObject() {
    SgAVObject::PostLinkObject();
    if (loadedScene_ == nullptr) {
        return;
    }
    // The scene is adopted only when the check reports it safe; every other result is traced and
    // the scene is dropped.
    switch (CheckLoadedScene()) {
        case SceneCheck::kSafe:
            scene_ = loadedScene_;
            break;
        case SceneCheck::kHoldsCamera:
            TGTRACE(TGOBJECT, "camera %s drops its loaded scene, which holds the camera\n", NameForTrace(this));
            break;
        case SceneCheck::kTooDeep:
            TGTRACE(TGOBJECT, "camera %s drops its loaded scene, which is more than %u levels deep\n",
                    NameForTrace(this), SgNode::kMaxLoadedLevels);
            break;
        case SceneCheck::kTooLarge:
            TGTRACE(TGOBJECT, "camera %s drops its loaded scene: the load's scene checks took too many steps\n",
                    NameForTrace(this));
            break;
    }
    // Both are cleared so the check runs once and the pointer to the stream's counter does not
    // outlive the load.
    loadedScene_ = nullptr;
    loadCheckSteps_ = nullptr;
}

// Called through the deferred link noted in LinkFromStream when a loop through the adopted scene
// is found.
void SgCamera::DropLoopedScene() {
    if (scene_) {
        TGTRACE(TGOBJECT, "camera %s drops its loaded scene, which holds the camera\n", NameForTrace(this));
        scene_ = nullptr;
    }
}

bool SgCamera::RegisterForSave(SgStream& stream) {
    // When the base call returns false, the scene and polygons are not registered either.
    if (!SgAVObject::RegisterForSave(stream)) {
        return false;
    }
    if (scene_) {
        scene_->RegisterForSave(stream);
    }
    for (const SgPointer<SgScreenPolygon>& polygon : screenPolygons_) {
        if (polygon) {
            polygon->RegisterForSave(stream);
        }
    }
    return true;
}

void SgCamera::SaveToStream(SgStream& stream) {
    SgAVObject::SaveToStream(stream);
    for (const float value : {frustum_.left, frustum_.right, frustum_.top, frustum_.bottom, frustum_.nearDistance,
                              frustum_.farDistance, port_.left, port_.right, port_.top, port_.bottom, lodAdjust_}) {
        stream.WriteFloat(value);
    }
    stream.WriteLinkId(scene_.Get());
    stream.WriteUInt32(GetScreenPolygonCount());
    for (const SgPointer<SgScreenPolygon>& polygon : screenPolygons_) {
        // Empty slots are written as null link ids, so the slot count matches on reload.
        stream.WriteLinkId(polygon.Get());
    }
}

bool SgCamera::IsEqualTo(const SgObject* other) const {
    if (!SgAVObject::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgCamera*>(other);
    // The scene and renderer are not compared. Polygons are compared by position, and an empty
    // slot must face an empty slot.
    if (!(frustum_ == o->frustum_ && port_.left == o->port_.left && port_.right == o->port_.right &&
          port_.top == o->port_.top && port_.bottom == o->port_.bottom && lodAdjust_ == o->lodAdjust_) ||
        screenPolygons_.size() != o->screenPolygons_.size()) {
        return false;
    }
    for (std::size_t i = 0; i < screenPolygons_.size(); ++i) {
        const SgScreenPolygon* a = screenPolygons_[i].Get();
        const SgScreenPolygon* b = o->screenPolygons_[i].Get();
        if ((a == nullptr) != (b == nullptr) || (a != nullptr && !a->IsEqualTo(b))) {
            return false;
        }
    }
    return true;
}

void SgCamera::AddViewerStrings(SgViewerStrings& lines) const {
    SgAVObject::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    char text[256];
    std::snprintf(text, sizeof text, "m_kFrustum = (N=%g,F=%g,L=%g,R=%g,T=%g,B=%g)", frustum_.nearDistance,
                  frustum_.farDistance, frustum_.left, frustum_.right, frustum_.top, frustum_.bottom);
    lines.emplace_back(text);
    std::snprintf(text, sizeof text, "m_kPort = (L=%g,R=%g,T=%g,B=%g)", port_.left, port_.right, port_.top,
                  port_.bottom);
    lines.emplace_back(text);
    lines.push_back(SgViewerStringVector3("m_kWorldDir", worldDirection_));
    lines.push_back(SgViewerStringVector3("m_kWorldUp", worldUp_));
    lines.push_back(SgViewerStringVector3("m_kWorldRight", worldRight_));
}
