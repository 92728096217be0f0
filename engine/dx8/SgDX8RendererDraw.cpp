// The per-frame side of the renderer: frame bracket, clear, present, camera and screen space, the
// render target, and the draws of the engine's geometry kinds handed to the draw paths.

#include <algorithm>

#include "engine/core/properties/SgDynamicEffect.h"
#include "engine/dx8/SgDX8DrawPaths.h"
#include "engine/dx8/SgDX8FrameCamera.h"
#include "engine/dx8/SgDX8LightManager.h"
#include "engine/dx8/SgDX8RenderState.h"
#include "engine/dx8/SgDX8RenderTargets.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/dx8/SgDX8TexturePipelineManager.h"
#include "engine/geometry/particle/SgParticlesData.h"
#include "engine/geometry/shape/SgLinesData.h"
#include "engine/geometry/shape/SgTriBasedGeomData.h"
#include "engine/geometry/shape/SgTriShapeData.h"
#include "engine/geometry/shape/SgTriStripData.h"
#include "engine/geometry/shape/SgTriStripsData.h"
#include "engine/geometry/shape/SgTrianglesData.h"

using namespace platform::d3d8;

// --- Frame

bool SgDX8Renderer::CheckDeviceForFrame() { return GetDevice() != nullptr && CheckDevice(); }

// Width of the current render target, which follows SetRenderTarget; ClearBuffer and SetCameraData
// scale their fractional rectangles against it, as GetHeight does for rows.
std::uint32_t SgDX8Renderer::GetWidth() const { return targets_->GetCurrent()->width; }

std::uint32_t SgDX8Renderer::GetHeight() const { return targets_->GetCurrent()->height; }

const SgDX8RenderTarget& SgDX8Renderer::GetBackBuffer() const { return targets_->GetBackBuffer(); }

const SgDX8RenderTarget* SgDX8Renderer::GetCurrentTarget() const { return targets_->GetCurrent(); }

// The camera argument is ignored. The frame counters, lights and texture pipeline are reset before
// BeginScene, and inFrame_ is set only when BeginScene succeeds; after a failed BeginScene the
// draw and batch calls that test inFrame_ do nothing, and SetRenderTarget is still allowed.
void SgDX8Renderer::BeginFrame(SgCamera*) {
    if (!CheckDeviceForFrame()) {
        return;
    }
    renderState_->ResetFrameCounters();
    lightManager_->BeginFrame();
    pipeline_->BeginFrame();
    if (Succeeded(GetDevice()->BeginScene())) {
        inFrame_ = true;
    }
}

// The batch is cleared even when no scene was begun, so shapes queued in one frame never reach the
// next. If EndScene fails, inFrame_ stays true and SetRenderTarget keeps refusing.
void SgDX8Renderer::EndFrame() {
    draws_->ClearBatch();
    if (inFrame_ && Succeeded(GetDevice()->EndScene())) {
        inFrame_ = false;
    }
}

// Presents only while the back buffer is the current target; while a rendered texture is the
// target nothing is shown. The result of Present is not checked.
void SgDX8Renderer::DisplayFrame() {
    if (GetDevice() != nullptr && targets_->IsBackBufferCurrent()) {
        GetDevice()->Present(nullptr, nullptr, nullptr, nullptr);
    }
}

// `rectangle` is in fractions of the current target, with top and bottom measured from the bottom
// edge (1 is the top row). Example on 640x480 with left 0.25, right 0.75, top 1, bottom 0.5: the
// cleared rect is x 160..480, y 0..240. Null clears the whole target.
void SgDX8Renderer::ClearBuffer(const Rect* rectangle, std::uint32_t flags) {
    if (!CheckDeviceForFrame()) {
        return;
    }
    const SgDX8RenderTarget& target = *targets_->GetCurrent();
    const std::uint32_t width = target.width;
    const std::uint32_t height = target.height;
    RECT rect{0, 0, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height)};
    if (rectangle != nullptr) {
        rect.left = static_cast<std::int32_t>(width * rectangle->left);
        rect.right = static_cast<std::int32_t>(width * rectangle->right);
        rect.top = static_cast<std::int32_t>(height * (1.0f - rectangle->top));
        rect.bottom = static_cast<std::int32_t>(height * (1.0f - rectangle->bottom));
    }
    // Depth is cleared only when the target has a depth surface; stencil also needs the renderer's
    // stencil flag. On a target without depth, a request for all three clears only colour, and a
    // request without colour clears nothing.
    const bool hasDepth = target.depth != nullptr;
    std::uint32_t clear = 0;
    if ((flags & kClearColor) != 0) {
        clear |= D3DCLEAR_TARGET;
    }
    if ((flags & kClearDepth) != 0 && hasDepth) {
        clear |= D3DCLEAR_ZBUFFER;
    }
    if ((flags & kClearStencil) != 0 && (GetFlags() & kFlagStencil) != 0 && hasDepth) {
        clear |= D3DCLEAR_STENCIL;
    }
    // The clear rectangle is in target pixels, so the viewport is widened to the target's full
    // size around the clear.
    D3DVIEWPORT8 whole;
    whole.Width = width;
    whole.Height = height;
    IDirect3DDevice8* device = GetDevice();
    device->SetViewport(&whole);
    device->Clear(1, &rect, clear, backgroundColor_, clearDepth_, clearStencil_);
    // Draws after the clear go to the camera's viewport again, not the whole target.
    device->SetViewport(&camera_->GetViewportPixels());
}

// The texture pipeline gets the camera axes first, then the camera is set with the current
// target's size and the mirror state, then the near and far distances go to the render state. The
// device transforms are sent last, so they come from the camera just set.
void SgDX8Renderer::SetCameraData(const SgVector3& location, const SgVector3& direction, const SgVector3& up,
                                  const SgVector3& right, const SgViewFrustum& frustum, const Rect& viewport) {
    if (pipeline_ != nullptr) {
        // Projected textures carry generated camera-space coordinates back to the world.
        pipeline_->SetCameraData(direction, up, right, location);
    }
    const bool mirror = renderState_ != nullptr && renderState_->GetMirror();
    // The viewport fractions become pixels of whatever target is current, so a render target
    // should be set before the camera data.
    camera_->SetCameraData(location, direction, up, right, frustum, viewport, GetWidth(), GetHeight(), mirror);
    if (renderState_ != nullptr) {
        renderState_->SetCameraRange(frustum.nearDistance, frustum.farDistance);
    }
    SendCameraTransforms();
}

void SgDX8Renderer::SendCameraTransforms() {
    if (GetDevice() != nullptr) {
        camera_->SendTransforms(*GetDevice());
    }
}

const D3DVIEWPORT8& SgDX8Renderer::GetCameraViewport() const { return camera_->GetViewportPixels(); }

void SgDX8Renderer::BeginScreenSpace() { camera_->BeginScreenSpace(GetDevice()); }

void SgDX8Renderer::EndScreenSpace() { camera_->EndScreenSpace(GetDevice()); }

// Switching targets is refused inside a begun scene and without a device; otherwise the result is
// that of the targets' own switch.
bool SgDX8Renderer::SetRenderTarget(SgRenderedTexture* texture) {
    if (inFrame_ || GetDevice() == nullptr) {
        return false;
    }
    return targets_->SetTarget(*GetDevice(), texture);
}

bool SgDX8Renderer::GetMirrorProjection() const { return renderState_ != nullptr && renderState_->GetMirror(); }

// Always returns true, even without a render state to keep the flag. The mirror state is read
// again by the next SetCameraData.
bool SgDX8Renderer::SetMirrorProjection(bool mirror) {
    if (renderState_ != nullptr) {
        renderState_->SetMirror(mirror);
    }
    return true;
}

// True when the request holds. With a render state this is its answer to SetWBuffer; without one,
// only turning it off holds. Turning it on also needs the w-buffer flag: SetWBuffer(true)
// returning true with the flag clear gives false.
bool SgDX8Renderer::UseWBuffer(bool use) {
    const bool honoured = renderState_ != nullptr ? renderState_->SetWBuffer(use) : !use;
    return honoured && (!use || (GetFlags() & kFlagWBuffer) != 0);
}

// Without a render state the maximum fog value reads as 1.
float SgDX8Renderer::GetMaxFogValue() const { return renderState_ != nullptr ? renderState_->GetMaxFogValue() : 1.0f; }

void SgDX8Renderer::SetMaxFogValue(float value) {
    if (renderState_ != nullptr) {
        renderState_->SetMaxFogValue(value);
    }
}

void SgDX8Renderer::PurgeGeometryData(SgGeometryData* data) {
    if (packer_ != nullptr) {
        packer_->Purge(data);
    }
}

void SgDX8Renderer::PurgeEffectData(SgDynamicEffect* effect) {
    // Called from the effect's destructor: only its plain fields may be read, not its kind.
    if (lightManager_ != nullptr && effect != nullptr) {
        // The light is found by the effect's index alone, which the destructor may still read.
        lightManager_->RemoveLight(effect->GetIndex());
    }
}

// --- Transforms

void SgDX8Renderer::SetWorldTransform(const SgXform& world) { camera_->SetWorldTransform(*GetDevice(), world); }

const SgVector3& SgDX8Renderer::GetModelCameraRight() const { return camera_->GetModelRight(); }

const SgVector3& SgDX8Renderer::GetModelCameraUp() const { return camera_->GetModelUp(); }

// --- The engine's geometry kinds

void SgDX8Renderer::DrawShapeSet(const SgDX8ShapeInput& shape, const SgXform& world) {
    // Handed straight to the draw paths, without the inFrame_ test of DrawTriShape.
    draws_->DrawShape(shape, world);
}

void SgDX8Renderer::DrawParticleSet(const SgDX8ParticleInput& particles, const SgXform& world) {
    draws_->DrawParticles(particles, world);
}

void SgDX8Renderer::DrawLineSet(const SgDX8VertexSource& source, const std::uint8_t* connect, const SgXform& world) {
    draws_->DrawLines(source, connect, world);
}

// The bound is ignored. Null data or a triangle list shorter than its triangles draws nothing. The
// hardware-skinned draw is tried first; if it declines, the shape is still drawn by the ordinary
// path with the world transform.
void SgDX8Renderer::DrawTriShape(SgTriShapeData* data, SgSkinInstance* skin, const SgXform& world,
                                 const SgSphereBound&) {
    SgDX8ShapeInput shape;
    if (!inFrame_ || !SgDX8ShapeInput::OfTriShape(data, skin, shape)) {
        return;
    }
    if (UsesHardwareSkinning(skin) && draws_->DrawSkinnedShape(shape, *data, *skin)) {
        return;
    }
    draws_->DrawShape(shape, world);
}

// No inFrame_ test here; the triangle count is capped at a third of the vertices.
void SgDX8Renderer::DrawTriangles(SgTrianglesData* data, SgSkinInstance* skin, const SgXform& world,
                                  const SgSphereBound&) {
    if (data == nullptr) {
        return;
    }
    draws_->DrawShape(SgDX8ShapeInput::OfTriangles(*data, skin), world);
}

// Nothing is drawn when the strip holds no triangle: fewer than three vertices or no active
// triangles.
void SgDX8Renderer::DrawTriStrip(SgTriStripData* data, SgSkinInstance* skin, const SgXform& world,
                                 const SgSphereBound&) {
    if (data == nullptr) {
        return;
    }
    SgDX8ShapeInput shape;
    if (SgDX8ShapeInput::OfTriStrip(*data, skin, shape)) {
        draws_->DrawShape(shape, world);
    }
}

// The same order as DrawTriShape: hardware skinning first, the ordinary draw when it declines.
void SgDX8Renderer::DrawTriStrips(SgTriStripsData* data, SgSkinInstance* skin, const SgXform& world,
                                  const SgSphereBound&) {
    SgDX8ShapeInput shape;
    if (!inFrame_ || !SgDX8ShapeInput::OfTriStrips(data, skin, shape)) {
        return;
    }
    if (UsesHardwareSkinning(skin) && draws_->DrawSkinnedShape(shape, *data, *skin)) {
        return;
    }
    draws_->DrawShape(shape, world);
}

void SgDX8Renderer::DrawLines(SgLinesData* data, SgSkinInstance*, const SgXform& world, const SgSphereBound&) {
    if (data != nullptr) {
        // The skin is ignored and only the vertex source of the shape input is used; the lines'
        // flags are passed as the connect array.
        draws_->DrawLines(SgDX8ShapeInput::Of(data, nullptr).source, data->GetFlags(), world);
    }
}

void SgDX8Renderer::DrawParticles(SgParticlesData* data, SgSkinInstance*, const SgXform& world, const SgSphereBound&) {
    if (data != nullptr) {
        draws_->DrawParticles(SgDX8ParticleInput::Of(*data), world);
    }
}

void SgDX8Renderer::DrawScreenPolygon(std::uint32_t count, const SgVector3* positions, const SgTexCoord* texCoords,
                                      const SgRGBA* colors) {
    draws_->DrawScreenPolygon(count, positions, texCoords, colors);
}

// Packs a shape's buffers ahead of its draw. False without a device, for data that is none of the
// four shape kinds, or for a shape without positions or vertices.
bool SgDX8Renderer::PrecacheGeometry(SgGeometryData* data, SgSkinInstance* skin) {
    SgDX8ShapeInput shape;
    if (GetDevice() == nullptr || !SgDX8ShapeInput::OfAnyShape(data, skin, shape) ||
        shape.source.positions == nullptr || shape.source.vertexCount == 0) {
        return false;
    }
    // With hardware skinning each partition is packed into its own record. The result is true only
    // when every partition packed, and a failed partition does not stop the later ones from being
    // packed.
    if (UsesHardwareSkinning(skin)) {
        if (SgDX8GeometryPacker::PartitionSet* set =
                packer_->PartitionsFor(shape.key, static_cast<SgTriBasedGeomData&>(*data), *skin)) {
            bool packed = true;
            const auto& partitions = set->partitions->GetPartitions();
            for (std::size_t i = 0; i < partitions.size(); ++i) {
                // The pack call comes before `&& packed`, so it runs even after an earlier
                // failure.
                packed = packer_->PackPartition(*set->records[i], shape, partitions[i]) && packed;
            }
            return packed;
        }
    }
    // Reached without hardware skinning, or when no partition set is found; the last argument is
    // true whenever a skin was given.
    return packer_->Pack(packer_->RecordFor(shape), shape, shape.source.skin != nullptr);
}

// --- Batch path

void SgDX8Renderer::SetRenderState(SgPropertyBundle* properties, SgEffectState* effects) {
    // The base state is set first; the draw paths then keep the properties and effects for the
    // shapes queued after this call.
    SgRenderer::SetRenderState(properties, effects);
    draws_->KeepBatchState(properties, effects);
}

void SgDX8Renderer::BatchTriShape(SgTriShapeData* data, SgSkinInstance* skin, const SgXform& world,
                                  const SgSphereBound&) {
    SgDX8ShapeInput shape;
    // Only shapes with positions and vertices are queued, and only inside a begun scene; the queue
    // is drawn by DrawBatch and dropped by EndFrame.
    if (inFrame_ && SgDX8ShapeInput::OfTriShape(data, skin, shape) && shape.source.positions != nullptr &&
        shape.source.vertexCount != 0) {
        draws_->Queue(data, skin, world, shape);
    }
}

void SgDX8Renderer::BatchTriStrips(SgTriStripsData* data, SgSkinInstance* skin, const SgXform& world,
                                   const SgSphereBound&) {
    SgDX8ShapeInput shape;
    if (inFrame_ && SgDX8ShapeInput::OfTriStrips(data, skin, shape) && shape.source.positions != nullptr &&
        shape.source.vertexCount != 0) {
        draws_->Queue(data, skin, world, shape);
    }
}

void SgDX8Renderer::DrawBatch() { draws_->DrawBatch(); }

std::uint32_t SgDX8Renderer::GetBatchSize() const { return draws_->GetBatchSize(); }
