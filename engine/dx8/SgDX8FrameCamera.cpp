/*
 * Builds and sends the device's view, projection and world transforms from the engine's camera and
 * object transforms. SetCameraData fills both matrix pairs and the pixel viewport, so it must run
 * before SendTransforms or a screen-space bracket. BeginScreenSpace and EndScreenSpace switch
 * between the camera pair and the screen-space pair on a shared nesting counter, and
 * SendTransforms sends whichever pair that counter selects. SetWorldTransform keeps the latest
 * world matrix and re-derives the camera's right and up vectors in that model space.
 */
#include "engine/dx8/SgDX8FrameCamera.h"
#include "engine/core/math/SgVec3.h"

using namespace platform::d3d8;

namespace {

using SgVec3::Dot;

}  // namespace

SgDX8FrameCamera::SgDX8FrameCamera() {
    // Before any camera data, this projection maps x/z and y/z from 0..1 onto -1..1 with w taken
    // from z; its depth terms stay zero until SetCameraData copies them in.
    screenProjection_.m[0][0] = 2.0f;
    screenProjection_.m[1][1] = 2.0f;
    screenProjection_.m[2][0] = -1.0f;
    screenProjection_.m[2][1] = -1.0f;
    screenProjection_.m[2][3] = 1.0f;
    screenProjection_.m[3][3] = 0.0f;
}

void SgDX8FrameCamera::SetCameraData(const SgVector3& location, const SgVector3& direction, const SgVector3& up,
                                     const SgVector3& right, const SgViewFrustum& frustum,
                                     const SgRenderer::Rect& viewport, std::uint32_t targetWidth,
                                     std::uint32_t targetHeight, bool mirror) {
    // Until a world transform is set, model space is world space, so the model vectors start as
    // the camera's own.
    cameraUp_ = up;
    cameraRight_ = right;
    modelUp_ = up;
    modelRight_ = right;

    // Right, up and direction fill the columns so a row vector's dot products with them give
    // camera x, y and z; the last row subtracts the location's projections, putting the camera at
    // the origin.
    view_ = D3DMATRIX{};
    view_.m[0][0] = right.x, view_.m[0][1] = up.x, view_.m[0][2] = direction.x;
    view_.m[1][0] = right.y, view_.m[1][1] = up.y, view_.m[1][2] = direction.y;
    view_.m[2][0] = right.z, view_.m[2][1] = up.z, view_.m[2][2] = direction.z;
    view_.m[3][0] = -Dot(location, right);
    view_.m[3][1] = -Dot(location, up);
    view_.m[3][2] = -Dot(location, direction);

    const float nearValue = frustum.nearDistance;
    const float farValue = frustum.farDistance;
    // Kept for callers through the getters, who place screen-space geometry with them.
    screenSpaceNear_ = nearValue;
    screenSpaceDepthRange_ = farValue - nearValue;
    const float w = frustum.right - frustum.left;
    const float h = frustum.top - frustum.bottom;
    // Maps view z from near..far to 0..1 after the divide by w = z. For example, near 1 and far
    // 101 give a scale of 1.01: z = 1 gives 0, and z = 101 gives (102.01 - 1.01) / 101 = 1.
    const float depthScale = farValue / (farValue - nearValue);
    projection_ = D3DMATRIX{};
    // Frustum bounds act as slopes at distance 1, since the offsets are multiplied by z: x = right
    // * z reaches clip x 1. Mirroring negates both x terms, so clip x is the unmirrored value
    // negated.
    projection_.m[0][0] = (mirror ? -2.0f : 2.0f) / w;
    projection_.m[1][1] = 2.0f / h;
    projection_.m[2][0] = (mirror ? 1.0f : -1.0f) * (frustum.right + frustum.left) / w;
    projection_.m[2][1] = -(frustum.top + frustum.bottom) / h;
    projection_.m[2][2] = depthScale;
    projection_.m[2][3] = 1.0f;
    projection_.m[3][2] = -nearValue * depthScale;
    projection_.m[3][3] = 0.0f;

    screenView_ = D3DMATRIX{};
    screenProjection_ = D3DMATRIX{};
    screenProjection_.m[0][0] = 2.0f;
    screenProjection_.m[1][1] = 2.0f;
    screenProjection_.m[2][0] = -1.0f;
    screenProjection_.m[2][1] = -1.0f;
    // The screen-space pair borrows the camera's depth terms, so 2D geometry at a given z writes
    // the same depth value as 3D geometry at that distance.
    screenProjection_.m[2][2] = projection_.m[2][2];
    screenProjection_.m[2][3] = 1.0f;
    screenProjection_.m[3][2] = projection_.m[3][2];
    screenProjection_.m[3][3] = 0.0f;

    // Truncates a fraction of the target to whole pixels and clamps a negative result to 0, since
    // the viewport fields are unsigned.
    const auto pixels = [](std::uint32_t size, float fraction) {
        const float value = static_cast<float>(size) * fraction;
        return value > 0.0f ? static_cast<std::uint32_t>(value) : 0u;
    };
    viewportPixels_.X = pixels(targetWidth, viewport.left);
    // The rectangle's fractions run up from the bottom while pixel rows run down from the top. So
    // a top of 1.0 gives Y 0, and a top of 0.75 on a 480-pixel target gives Y 120.
    viewportPixels_.Y = pixels(targetHeight, 1.0f - viewport.top);
    viewportPixels_.Width = pixels(targetWidth, viewport.right - viewport.left);
    viewportPixels_.Height = pixels(targetHeight, viewport.top - viewport.bottom);
    viewportPixels_.MinZ = 0.0f;
    viewportPixels_.MaxZ = 1.0f;
}

void SgDX8FrameCamera::SendTransforms(IDirect3DDevice8& device) const {
    // The counter picks the pair, so sending inside an open bracket keeps screen space.
    if (screenSpaceNesting_ == 0) {
        device.SetTransform(D3DTS_VIEW, &view_);
        device.SetTransform(D3DTS_PROJECTION, &projection_);
    } else {
        device.SetTransform(D3DTS_VIEW, &screenView_);
        device.SetTransform(D3DTS_PROJECTION, &screenProjection_);
    }
    device.SetViewport(&viewportPixels_);
}

void SgDX8FrameCamera::BeginScreenSpace(IDirect3DDevice8* device) {
    // Only the outermost begin touches the device; nested begins just count. A null device still
    // counts, keeping the bracket balanced.
    if (screenSpaceNesting_++ == 0 && device != nullptr) {
        device->SetTransform(D3DTS_VIEW, &screenView_);
        device->SetTransform(D3DTS_PROJECTION, &screenProjection_);
    }
}

void SgDX8FrameCamera::EndScreenSpace(IDirect3DDevice8* device) {
    // Keeps the unsigned counter from wrapping on an unmatched end.
    if (screenSpaceNesting_ == 0) {
        return;
    }
    if (--screenSpaceNesting_ == 0 && device != nullptr) {
        device->SetTransform(D3DTS_VIEW, &view_);
        device->SetTransform(D3DTS_PROJECTION, &projection_);
    }
}

D3DMATRIX SgDX8FrameCamera::WorldMatrix(const SgXform& world) {
    D3DMATRIX m;
    const float s = world.scale;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Writing to m[c][r] stores the scaled rotation transposed for the device's row-vector
            // multiply, so rotation entry (0,1) lands in m[1][0].
            m.m[c][r] = s * world.rotation.GetEntry(r, c);
        }
        // The fourth column is zero and m[3][3] is one, giving an affine matrix with the
        // translation in the bottom row.
        m.m[r][3] = 0.0f;
    }
    m.m[3][0] = world.translation.x;
    m.m[3][1] = world.translation.y;
    m.m[3][2] = world.translation.z;
    m.m[3][3] = 1.0f;
    return m;
}

void SgDX8FrameCamera::SetWorldTransform(IDirect3DDevice8& device, const SgXform& world) {
    // Stored in the member because toModel below reads it.
    worldMatrix_ = WorldMatrix(world);
    device.SetTransform(D3DTS_WORLD, &worldMatrix_);
    // Model vector k = sum over r of S[r][k] v[r], S = s R; the world matrix holds S transposed.
    const auto toModel = [this](const SgVector3& v) {
        const auto& m = worldMatrix_.m;
        return SgVector3(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
                         m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
    };
    // Derived from the camera's vectors on each call, not from the previous model ones, so
    // successive world transforms never accumulate; a world scale of 2 doubles their length.
    modelRight_ = toModel(cameraRight_);
    modelUp_ = toModel(cameraUp_);
}
