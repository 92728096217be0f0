// The renderer's creation, its lost-device reset and its teardown.

#include "engine/dx8/SgDX8Renderer.h"

#include <algorithm>
#include <cmath>

#include "engine/dx8/SgDX8BltSourceData.h"
#include "engine/dx8/SgDX8DrawPaths.h"
#include "engine/dx8/SgDX8FrameCamera.h"
#include "engine/dx8/SgDX8IndexBufferManager.h"
#include "engine/dx8/SgDX8LightManager.h"
#include "engine/dx8/SgDX8Loader.h"
#include "engine/dx8/SgDX8RenderState.h"
#include "engine/dx8/SgDX8RenderTargets.h"
#include "engine/dx8/SgDX8TextureFormatTable.h"
#include "engine/dx8/SgDX8TextureManager.h"
#include "engine/dx8/SgDX8TexturePipelineManager.h"
#include "engine/dx8/SgDX8VertexBufferManager.h"

using namespace platform::d3d8;

// Only the collaborators that need no device are built here; the device-bound ones wait for
// BuildAroundDevice.
SgDX8Renderer::SgDX8Renderer()
    : targets_(std::make_unique<SgDX8RenderTargets>(*this)),
      camera_(std::make_unique<SgDX8FrameCamera>()),
      draws_(std::make_unique<SgDX8DrawPaths>(*this)) {}

SgDX8Renderer::CreateResult SgDX8Renderer::Create(const CreateParameters& parameters) {
    CreateResult result;
    // Without the Direct3D object no renderer is built, and the failure text is reported.
    IDirect3D8* d3d = SgDX8Loader::LoadDirect3D();
    if (d3d == nullptr) {
        result.failure = SgDX8DeviceSetup::ReportFailure("Creation failed: Could not initialize DirectX8");
        return result;
    }
    SgPointer<SgDX8Renderer> renderer(new SgDX8Renderer());
    // The short-circuit runs BuildAroundDevice only once the device exists; either failure leaves
    // its text in the setup.
    if (!renderer->setup_.Create(*d3d, parameters) || !renderer->BuildAroundDevice()) {
        // Dropping the only reference destroys the partly built renderer.
        result.failure = renderer->setup_.GetFailure();
        return result;
    }
    result.renderer = renderer;
    return result;
}

// Order matters: the back-buffer record exists before the caps check, the buffer managers before
// the packer that holds references to them, the render state before the light manager and
// pipeline, and the format tables before the pipeline.
bool SgDX8Renderer::BuildAroundDevice() {
    IDirect3DDevice8* device = setup_.GetDevice();
    targets_->BuildBackBufferRecord(*device);
    if (!setup_.CheckCaps()) {
        return false;
    }
    const D3DCAPS8& caps = setup_.GetDeviceDescription()->caps;
    vertexBuffers_ = std::make_unique<SgDX8VertexBufferManager>(device);
    indexBuffers_ = std::make_unique<SgDX8IndexBufferManager>(device);
    packer_ = std::make_unique<SgDX8GeometryPacker>(*vertexBuffers_, *indexBuffers_, GetMaxVertexBlendMatrices());
    textureManager_ = std::make_unique<SgDX8TextureManager>(this, device);
    renderState_ = std::make_unique<SgDX8RenderState>(device, caps, true, true, (GetFlags() & kFlagStencil) != 0);
    // A default camera at the origin looking along +X, with +Y up and +Z right, over a unit
    // viewport, so transforms exist before any real camera is set.
    SetCameraData(SgVector3(0.0f, 0.0f, 0.0f), SgVector3(1.0f, 0.0f, 0.0f), SgVector3(0.0f, 1.0f, 0.0f),
                  SgVector3(0.0f, 0.0f, 1.0f), SgViewFrustum{-1.0f, 1.0f, 1.0f, -1.0f, 0.1f, 1.0f},
                  Rect{0.0f, 1.0f, 1.0f, 0.0f});
    lightManager_ = std::make_unique<SgDX8LightManager>(renderState_.get(), device);
    if (!FillTextureFormatTables()) {
        return false;
    }
    pipeline_ = std::make_unique<SgDX8TexturePipelineManager>(this, caps, renderState_.get(), textureManager_.get());
    // When the back buffer is multisampled, antialiasing is switched on in the state cache.
    if (GetPresentParameters().MultiSampleType != D3DMULTISAMPLE_NONE) {
        renderState_->SetMultiSampleAntiAlias(true);
    }
    setup_.BuildDescription();
    return true;
}

bool SgDX8Renderer::CheckDevice() {
    IDirect3DDevice8* device = GetDevice();
    if (device == nullptr) {
        return false;
    }
    const HRESULT state = device->TestCooperativeLevel();
    // D3DERR_DEVICENOTRESET means the device is back and can be reset now; a device that is still
    // lost returns a failure code and gives false without a reset attempt.
    if (state == D3DERR_DEVICENOTRESET) {
        return ResetDevice();
    }
    return Succeeded(state);
}

bool SgDX8Renderer::ResetDevice() {
    // Direct3D 8 cannot reset while default-pool resources exist, so everything in the default
    // pool, the render targets and the back-buffer record are released first.
    packer_->ReleaseDeviceResources();
    lightManager_->ReleaseDefaultPool();
    indexBuffers_->ReleaseDefaultPool();
    vertexBuffers_->ReleaseDefaultPool();
    textureManager_->ReleaseDeviceResources();
    targets_->ReleaseForReset(*GetDevice());
    targets_->ReleaseBackBufferRecord();
    if (Failed(setup_.Reset())) {
        return false;
    }
    // The back-buffer record comes back before the format tables and the rendered targets, because
    // a rendered texture takes the back buffer's depth format and the table's formats when it is
    // made again.
    targets_->BuildBackBufferRecord(*GetDevice());
    if (!FillTextureFormatTables()) {
        return false;
    }
    targets_->RecreateAfterReset();
    // The device loses its states on reset, so the cached states, pipeline set-ups, lights and
    // camera are sent again.
    renderState_->RestoreDefaults();
    pipeline_->RebuildDefaultConfigurations();
    lightManager_->RestoreState();
    SendCameraTransforms();
    return true;
}

SgDX8Renderer::~SgDX8Renderer() {
    // Unbinds every stage in use, the stream and the indices, so the device holds no reference to
    // the buffers and textures released below.
    if (IDirect3DDevice8* device = GetDevice()) {
        for (std::uint32_t stage = 0; stage < SgDX8TexturePipelineManager::GetStagesInUse(); ++stage) {
            device->SetTexture(stage, nullptr);
        }
        device->SetStreamSource(0, nullptr, 0);
        device->SetIndices(nullptr, 0);
    }
    pipeline_.reset();
    draws_->ClearBatch();
    if (packer_ != nullptr) {
        packer_->Clear();
    }
    // Renderer data of textures and blit sources names this renderer: none may outlive it.
    PurgeAllTextures();
    targets_->Clear();
    SgDX8BltSourceData::PurgeAll();
    // The format tables are dropped only after all texture data is purged, and the device is
    // released after every manager that uses it; the loader is unloaded last.
    textureFormats_.reset();
    targets_->ReleaseBackBufferRecord();
    packer_.reset();
    vertexBuffers_.reset();
    indexBuffers_.reset();
    renderState_.reset();
    textureManager_.reset();
    lightManager_.reset();
    setup_.Release();
    SgDX8Loader::Unload();
}

namespace {
std::uint32_t BackgroundChannel(float v) {
    // Clamps to [0,1] and rounds to a byte: 0.5 gives 128, 1.0 gives 255, and -2 gives 0.
    return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}
}  // namespace

void SgDX8Renderer::SetBackgroundColor(float red, float green, float blue) {
    // Keeps the alpha byte and packs 0xAARRGGBB; (1, 0.5, 0) under the default alpha gives
    // 0xFFFF8000.
    backgroundColor_ = (backgroundColor_ & 0xFF000000u) | BackgroundChannel(red) << 16 | BackgroundChannel(green) << 8 |
                       BackgroundChannel(blue);
}

// The alpha goes into the top byte and the colour bytes are kept; 0.5 gives 0x80.
void SgDX8Renderer::SetBackgroundAlpha(float alpha) {
    // Not a number counts as opaque.
    backgroundColor_ = (backgroundColor_ & 0x00FFFFFFu) | BackgroundChannel(std::isnan(alpha) ? 1.0f : alpha) << 24;
}

// The top byte over 255: 0x80 reads back as about 0.502, not the 0.5 that was set.
float SgDX8Renderer::GetBackgroundAlpha() const { return static_cast<float>(backgroundColor_ >> 24) / 255.0f; }
