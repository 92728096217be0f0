#pragma once
// The renderer's camera and transforms: the view and projection made from the camera data, the
// screen-space transforms of the 2D bracket (which may nest), the camera's viewport in pixels of
// the target, and the world matrix of the draw with the camera's right and up vectors carried
// into its model space (particles face the camera with them).

#include <cstdint>

#include "engine/core/math/SgVector3.h"
#include "engine/core/math/SgViewFrustum.h"
#include "engine/core/math/SgXform.h"
#include "engine/core/scene/SgRenderer.h"
#include "platform/d3d8/D3D8.h"

class SgDX8FrameCamera {
public:
    SgDX8FrameCamera();

    // Makes the view, projection (mirrored when asked) and the screen-space projection's depth
    // terms, and the viewport in pixels of a target of the given size (conversions truncate).
    void SetCameraData(const SgVector3& location, const SgVector3& direction, const SgVector3& up,
                       const SgVector3& right, const SgViewFrustum& frustum, const SgRenderer::Rect& viewport,
                       std::uint32_t targetWidth, std::uint32_t targetHeight, bool mirror);
    // Sends the transforms of the current bracket (camera or screen space) and the viewport.
    void SendTransforms(platform::d3d8::IDirect3DDevice8& device) const;
    // The 2D bracket: the first begin sets the screen-space transforms, the last end brings the
    // camera's back; an end without a begin does nothing.
    void BeginScreenSpace(platform::d3d8::IDirect3DDevice8* device);
    void EndScreenSpace(platform::d3d8::IDirect3DDevice8* device);

    // World matrix 0 from an engine transform; the camera vectors in model space follow.
    void SetWorldTransform(platform::d3d8::IDirect3DDevice8& device, const SgXform& world);
    static platform::d3d8::D3DMATRIX WorldMatrix(const SgXform& world);

    const platform::d3d8::D3DVIEWPORT8& GetViewportPixels() const { return viewportPixels_; }
    const SgVector3& GetModelRight() const { return modelRight_; }
    const SgVector3& GetModelUp() const { return modelUp_; }
    float GetScreenSpaceNear() const { return screenSpaceNear_; }
    float GetScreenSpaceDepthRange() const { return screenSpaceDepthRange_; }

private:
    SgVector3 cameraUp_;
    SgVector3 cameraRight_;
    SgVector3 modelUp_;
    SgVector3 modelRight_;
    platform::d3d8::D3DVIEWPORT8 viewportPixels_{};
    platform::d3d8::D3DMATRIX view_{};
    platform::d3d8::D3DMATRIX projection_{};
    platform::d3d8::D3DMATRIX screenView_{};
    platform::d3d8::D3DMATRIX screenProjection_{};
    platform::d3d8::D3DMATRIX worldMatrix_{};
    std::uint32_t screenSpaceNesting_ = 0;
    float screenSpaceNear_ = 0.1f;
    float screenSpaceDepthRange_ = 100.0f;
};
