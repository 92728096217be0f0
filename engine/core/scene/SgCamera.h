#pragma once
// The scene-graph object through which a scene is seen and drawn: a viewing frustum at the
// camera's world transform, the six world-space culling planes the visibility pass tests bounds
// against, the projection of world points into the viewport, and one frame of drawing through the
// camera's renderer. The camera looks along its local X axis; local Y is up and local Z is right.

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/math/SgPlaneEq.h"
#include "engine/core/math/SgViewFrustum.h"
#include "engine/core/object/SgPointer.h"
#include "engine/core/scene/SgAVObject.h"
#include "engine/core/scene/SgRenderer.h"

class SgScreenPolygon;

// The part of the render target a camera draws into, in fractions of the target.
using SgViewPort = SgRenderer::Rect;

class SgCamera : public SgAVObject {
    SG_DECLARE_CLASS(SgCamera, SgAVObject)

public:
    // Culling planes, in the order the visibility pass keeps them (it tests from the last down).
    enum Plane : std::uint32_t { NEAR_PLANE, FAR_PLANE, LEFT_PLANE, RIGHT_PLANE, TOP_PLANE, BOTTOM_PLANE };
    static constexpr std::uint32_t kPlaneCount = 6;
    // Projected points whose w is at or below this lie at or behind the camera plane.
    static constexpr float kMinClipW = 1e-5f;
    // Steps (objects and links visited) that the checks of the loaded scenes of all cameras of one
    // load may take together; a camera whose check finds them used up drops its scene.
    static constexpr std::uint64_t kLoadedSceneCheckSteps = std::uint64_t{1} << 21;

    // Frustum (-0.5, 0.5, 0.5, -0.5, near 1, far 2), viewport (0, 1, 1, 0), LOD adjust 1, no scene
    // or renderer; the world data are computed once from the identity transform.
    SgCamera();
    // Releases the scene and the renderer.
    ~SgCamera() override;

    // --- Frustum, viewport, LOD adjust (a changed frustum takes effect at the next Update) ---
    const SgViewFrustum& GetFrustum() const { return frustum_; }
    // Stored as given.
    void SetFrustum(const SgViewFrustum& frustum) { frustum_ = frustum; }
    // Stored as given, except that near is raised to at least far / 10000 and at least 0.1, which
    // keeps depth precision usable.
    void SetFrustumWithNearClamp(const SgViewFrustum& frustum);
    const SgViewPort& GetViewPort() const { return port_; }
    void SetViewPort(const SgViewPort& port) { port_ = port; }
    // Factor by which level-of-detail nodes scale their distance to this camera.
    float GetLODAdjust() const { return lodAdjust_; }
    void SetLODAdjust(float adjust) { lodAdjust_ = adjust; }

    // --- Scene and renderer (counted) ---
    SgAVObject* GetScene() const { return scene_.Get(); }
    void SetScene(SgAVObject* scene) { scene_ = scene; }
    SgRenderer* GetRenderer() const { return renderer_.Get(); }
    void SetRenderer(SgRenderer* renderer) { renderer_ = renderer; }

    // --- Screen polygons (counted), drawn over the scene in index order ---
    // Stores the polygon in the first empty slot, else appends it; null is ignored.
    void AddScreenPolygon(SgScreenPolygon* polygon);
    // Empties the first slot holding the polygon (the slot stays); nothing when it is not there.
    void RemoveScreenPolygon(SgScreenPolygon* polygon);
    std::uint32_t GetScreenPolygonCount() const { return static_cast<std::uint32_t>(screenPolygons_.size()); }
    // Null for an empty slot or an index beyond the count.
    SgScreenPolygon* GetScreenPolygon(std::uint32_t index) const;

    // --- World data (valid after construction and after every Update) ---
    const SgVector3& GetWorldLocation() const { return GetWorldTranslation(); }
    // Columns 0, 1 and 2 of the world rotation.
    const SgVector3& GetWorldDirection() const { return worldDirection_; }
    const SgVector3& GetWorldUp() const { return worldUp_; }
    const SgVector3& GetWorldRight() const { return worldRight_; }

    // --- Culling planes and their state during a visibility pass ---
    std::uint32_t GetActivePlaneCount() const { return activePlaneCount_; }
    // World-space plane whose normal points into the frustum; the planes of NEAR_PLANE to
    // BOTTOM_PLANE. An index at or beyond kPlaneCount gives the near plane.
    const SgPlaneEq& GetCullingPlane(std::uint32_t index) const { return planes_[index < kPlaneCount ? index : 0]; }
    // Whether the subtree being culled is known to lie wholly inside plane `index`.
    bool IsPlaneInside(std::uint32_t index) const;
    void SetPlaneInside(std::uint32_t index);
    // Clears every bit of `bits` in the plane state.
    void ClearPlaneBits(const PlaneMask& bits);
    // All clear between passes; drawing code that defers a geometry keeps a copy to put back.
    const PlaneMask& GetPlaneState() const { return planeState_; }
    void SetPlaneState(const PlaneMask& state) { planeState_ = state; }

    // --- Projection ---
    // The point in clip space (x, y, z, w), with x / w from -1 (left edge) to 1 (right edge),
    // y / w from -1 (bottom) to 1 (top), z / w from 0 (near) to 1 (far), and w the depth along the
    // view direction.
    std::array<float, 4> WorldToClip(const SgVector3& point) const;
    // The point's position in the render target, in fractions (as the viewport is given). False,
    // with the outputs unchanged, for a point at or behind the camera plane or outside the side
    // planes (the edges themselves are inside); near and far are not tested.
    bool WorldToViewport(const SgVector3& point, float& x, float& y) const;
    // The clip-space box of a sphere: x and y in [-1, 1] (the whole view when part of the sphere
    // lies at or behind the camera plane), depth in [0, 1] from near to far.
    void BoundToClipBox(const SgSphereBound& sphere, SgVector3& lo, SgVector3& hi) const;
    // Turns the camera to look at `target` with the part of `up` perpendicular to the view line
    // as its up direction, and recomputes its world data. False, with the camera unchanged, when
    // the target lies at the camera or `up` is parallel to the view line.
    bool LookAtWorldPoint(const SgVector3& target, const SgVector3& up);

    // --- Frame operations (each does nothing without a renderer) ---
    // Clears the viewport's buffers named by the renderer's kClear flags.
    void ClearViewport(std::uint32_t flags);
    // Hands the camera data to the renderer and begins its frame.
    void BeginFrame();
    // One whole frame: camera data, begin, the scene culled and drawn through the renderer's
    // accumulator (which draws what it collected when the scene is done), the screen polygons,
    // end. A scene without a bound draws only the screen polygons.
    void RenderFrame();
    void EndFrame();
    // Shows the finished frame; a separate call after RenderFrame.
    void DisplayFrame();

    // --- Scene-graph object ---
    // A camera never adds to its parent's bound.
    bool HasBound() const override { return false; }
    // The SgAVObject step, then the world axes, the culling planes and the world-to-clip rows.
    void ComputeWorldTransform() override;
    // Bound centre := world location; the radius stays.
    void UpdateWorldBound() override;

    // --- Engine object operations ---
    SgObject* CreateClone() override;
    // Record after the SgAVObject part: frustum (six floats), viewport (four), LOD adjust, scene
    // link id, one ignored word in files of version 3.3.0.7 and older, screen-polygon count and
    // link ids.
    void LoadFromStream(SgStream& stream) override;
    void LinkFromStream(SgStream& stream) override;
    // A loaded scene is dropped when it holds the camera (the camera inside its own scene, also
    // through other cameras' scenes: the counted references would keep each other alive forever),
    // when what it keeps alive is more levels deep than a loaded node tree may be, or when the
    // cameras of the load have used up kLoadedSceneCheckSteps between them (many cameras over one
    // large scene would otherwise take time quadratic in the file's size). Each drop is traced.
    void PostLinkObject() override;
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgAVObject test, frustum, viewport, LOD adjust and the screen polygons pairwise. The
    // scene is not compared.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgAVObject lines, "--- SgCamera ---", "m_kFrustum", "m_kPort" and the world axes.
    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    // The SgAVObject copy step, then the projection data, world location and axes, frustum,
    // viewport, LOD adjust and planes, and a copy of each screen polygon in its slot. The copy has
    // no scene and no renderer.
    void CopyMembersTo(SgCamera* copy);

private:
    void ComputeCullingPlanes();
    void ComputeClipRows();
    // Row `row` of the world-to-clip matrix applied to a point.
    float ClipRow(int row, const SgVector3& point) const;
    // Why a loaded scene may not be held (other cameras' loaded scenes counted as held).
    enum class SceneCheck { kSafe, kHoldsCamera, kTooDeep, kTooLarge };
    SceneCheck CheckLoadedScene() const;
    // Lets go of a loaded scene that the stream found on a loop of counted references (traced).
    void DropLoopedScene();

    // Rows x, y, z, w: three coefficients and a constant each.
    float clip_[4][4] = {};
    float xScale_ = 1.0f;  // 2 / (right - left)
    float yScale_ = 1.0f;  // 2 / (top - bottom)
    SgVector3 worldDirection_{1.0f, 0.0f, 0.0f};
    SgVector3 worldUp_{0.0f, 1.0f, 0.0f};
    SgVector3 worldRight_{0.0f, 0.0f, 1.0f};
    SgViewFrustum frustum_;
    SgViewPort port_;
    SgPointer<SgAVObject> scene_;
    SgPointer<SgRenderer> renderer_;
    std::vector<SgPointer<SgScreenPolygon>> screenPolygons_;
    // The scene read from a file, between linking and the post-link check (not counted), and the
    // steps the cameras of that load have spent on their checks (held by the loading stream).
    SgAVObject* loadedScene_ = nullptr;
    std::uint64_t* loadCheckSteps_ = nullptr;
    std::array<SgPlaneEq, kPlaneCount> planes_;
    std::uint32_t activePlaneCount_ = kPlaneCount;
    PlaneMask planeState_{};
    float lodAdjust_ = 1.0f;
};
