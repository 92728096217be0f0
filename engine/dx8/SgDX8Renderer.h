#pragma once
// The engine's renderer over the Direct3D 8 shaped device layer. It owns collaborators, one per
// job: the device's creation and reset (SgDX8DeviceSetup), the camera and transforms
// (SgDX8FrameCamera), the buffer records and their packing (SgDX8GeometryPacker), the draw paths
// and the batch (SgDX8DrawPaths), the render targets with the rendered textures
// (SgDX8RenderTargets), beside the state, light, buffer and texture managers and the texture
// pipeline. The operations below are the engine's renderer interface and what the renderer's own
// data and tests reach; each goes to the collaborator that does the job.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/math/SgVector3.h"
#include "engine/core/math/SgViewFrustum.h"
#include "engine/core/math/SgXform.h"
#include "engine/core/scene/SgRenderer.h"
#include "engine/dx8/SgDX8DeviceSetup.h"
#include "engine/dx8/SgDX8GeometryPacker.h"
#include "engine/dx8/SgDX8RenderTarget.h"
#include "engine/dx8/SgDX8ScreenCopy.h"
#include "engine/dx8/SgDX8ShapeInput.h"
#include "platform/d3d8/D3D8.h"

class SgDX8DrawPaths;
class SgDX8FrameCamera;
class SgDX8IndexBufferManager;
class SgDX8LightManager;
class SgDX8RenderState;
class SgDX8RenderTargets;
class SgDX8RenderedTextureData;
class SgDX8TextureFormatTable;
class SgDX8TextureManager;
class SgDX8TexturePipelineManager;
class SgDX8VertexBufferManager;

class SgDX8Renderer : public SgRenderer {
    SG_DECLARE_CLASS(SgDX8Renderer, SgRenderer)

public:
    using CreateParameters = SgDX8DeviceSetup::Parameters;
    using PixelRect = SgDX8PixelRect;

    // Window flags of the creation parameters.
    static constexpr std::uint32_t kWindowNoDepth = SgDX8DeviceSetup::kWindowNoDepth;
    static constexpr std::uint32_t kWindowFullScreen = SgDX8DeviceSetup::kWindowFullScreen;
    static constexpr std::uint32_t kWindowStencil = SgDX8DeviceSetup::kWindowStencil;
    static constexpr std::uint32_t kWindow16Bit = SgDX8DeviceSetup::kWindow16Bit;
    // Renderer flags.
    static constexpr std::uint32_t kFlagsAfterCapsCheck = SgDX8DeviceSetup::kFlagsAfterCapsCheck;
    static constexpr std::uint32_t kFlagSquareTexturesOnly = SgDX8DeviceSetup::kFlagSquareTexturesOnly;
    static constexpr std::uint32_t kFlagStencil = SgDX8DeviceSetup::kFlagStencil;
    static constexpr std::uint32_t kFlagWBuffer = SgDX8DeviceSetup::kFlagWBuffer;

    // A creation's result: the renderer, or none with the text of the step that failed.
    struct CreateResult {
        SgPointer<SgDX8Renderer> renderer;
        std::string failure;
        explicit operator bool() const { return renderer.Get() != nullptr; }
    };
    // A new renderer for the parameters. Formats of 0 are chosen; a refresh rate of 0xFFFFFFFF
    // means unlimited. A failed creation destroys what it built and says why.
    static CreateResult Create(const CreateParameters& parameters);

    ~SgDX8Renderer() override;

    // --- Lost device
    // Asks the device whether it can draw: true when it can; false while it is lost, and false
    // when a reset was due and failed (the next call tries again).
    bool CheckDevice();
    // Releases what the reset destroys, resets the device and rebuilds; false when the reset
    // failed.
    bool ResetDevice();

    // --- Description
    // "<adapter> (<type>-<behaviour>)", e.g. "Fake Adapter (HAL-PURE HWVP)"; empty when the
    // adapter cannot be described.
    const std::string& GetDeviceDescription() const { return setup_.GetDescription(); }
    const char* GetDriverDescription() const override { return setup_.GetDescription().c_str(); }
    std::uint32_t GetFlags() const override { return setup_.GetFlags(); }
    std::uint32_t GetWidth() const override;
    std::uint32_t GetHeight() const override;

    platform::d3d8::IDirect3DDevice8* GetDevice() const { return setup_.GetDevice(); }
    const platform::d3d8::D3DPRESENT_PARAMETERS& GetPresentParameters() const { return setup_.GetPresentParameters(); }
    platform::d3d8::D3DDEVTYPE GetDeviceType() const { return setup_.GetDeviceType(); }
    std::uint32_t GetBehaviourFlags() const { return setup_.GetBehaviourFlags(); }
    std::uint32_t GetMaxVertexBlendMatrices() const { return setup_.GetMaxVertexBlendMatrices(); }
    const SgDX8RenderTarget& GetBackBuffer() const;
    SgDX8RenderState* GetRenderStateCache() const { return renderState_.get(); }
    SgDX8LightManager* GetLightManager() const { return lightManager_.get(); }
    SgDX8TexturePipelineManager* GetTexturePipeline() const { return pipeline_.get(); }
    SgDX8VertexBufferManager* GetVertexBufferManager() const { return vertexBuffers_.get(); }
    SgDX8IndexBufferManager* GetIndexBufferManager() const { return indexBuffers_.get(); }
    SgDX8FrameCamera& GetFrameCamera() const { return *camera_; }
    SgDX8GeometryPacker& GetGeometryPacker() const { return *packer_; }

    // --- Frame
    void BeginFrame(SgCamera* camera) override;
    void EndFrame() override;
    bool IsInFrame() const { return inFrame_; }
    void SetCameraData(const SgVector3& location, const SgVector3& direction, const SgVector3& up,
                       const SgVector3& right, const SgViewFrustum& frustum, const Rect& viewport) override;
    void DisplayFrame() override;
    void ClearBuffer(const Rect* rectangle, std::uint32_t flags) override;
    void BeginScreenSpace() override;
    void EndScreenSpace() override;
    // Refused inside a frame; null is the back buffer.
    bool SetRenderTarget(SgRenderedTexture* texture) override;
    void SetBackgroundColor(float red, float green, float blue) override;
    void SetBackgroundAlpha(float alpha) override;
    float GetBackgroundAlpha() const override;
    void SetDepthClear(float depth) override { clearDepth_ = depth; }
    void SetStencilClear(std::uint32_t stencil) override { clearStencil_ = stencil; }
    bool GetMirrorProjection() const override;
    bool SetMirrorProjection(bool mirror) override;
    bool UseWBuffer(bool use) override;
    float GetMaxFogValue() const override;
    void SetMaxFogValue(float value) override;
    // The camera's viewport in pixels as last set.
    const platform::d3d8::D3DVIEWPORT8& GetCameraViewport() const;

    // --- Textures, blit sources and materials (SgDX8RendererTextures.cpp)
    SgDX8TextureManager* GetTextureManager() const { return textureManager_.get(); }
    const SgDX8TextureFormatTable& GetTextureFormats() const { return *textureFormats_; }
    bool PrecacheSourceTexture(SgSourceTexture* texture) override;
    // Once per texture: a second call finds the data made by the first.
    bool CreateRenderedTextureData(SgRenderedTexture* texture) override;
    bool CreateRenderedCubeMapData(SgRenderedCubeMap* cubeMap) override;
    bool PrepareBltSource(SgBltSource* source) override;
    void PurgeTextureRendererData(SgTexture* texture) override;
    bool PurgeAllTextures() override;
    void PurgeMaterial(SgMaterialProperty* material) override;
    // The rendered textures whose render targets this renderer keeps (and re-makes after a reset).
    std::size_t GetRenderedTextureCount() const;
    std::size_t GetRenderedCubeMapCount() const;
    // For the rendered data: it goes away (the renderer forgets it unless a reset re-makes it),
    // and its record must no longer be the current target (the back buffer takes over at once).
    void RenderedTextureDataDestroyed(SgTexture* texture, SgDX8RenderedTextureData* data);
    void LeaveRenderTarget(const SgDX8RenderTarget* record);
    const SgDX8RenderTarget* GetCurrentTarget() const;

    // --- Back-buffer capture and blit (see SgDX8ScreenCopy)
    // The rectangle in fractions of the back buffer (top 1 is the top row); null: all of it.
    SgPixelData* TakeScreenShot(const Rect* rectangle) override;
    // Pixels, right and bottom inclusive; null: all of it.
    SgPixelData* TakeScreenShot(const PixelRect* rectangle);
    // The source's image (its renderer data made when missing), right and bottom exclusive.
    void BlitToBackBuffer(SgBltSource* source, const PixelRect* rectangle, std::uint32_t x, std::uint32_t y);
    void PurgeGeometryData(SgGeometryData* data) override;
    void PurgeEffectData(SgDynamicEffect* effect) override;
    // Packs a tri-shape's, triangle list's or strip's buffers (a hardware-skinned shape's partitions)
    // as its first draw would, outside a frame too; false for other data, or when nothing could be
    // packed. A shape skinned in software is packed again at every draw all the same.
    bool PrecacheGeometry(SgGeometryData* data, SgSkinInstance* skin) override;

    // --- Draws of the engine's geometry kinds (nothing outside a frame or without data)
    // Skinned shapes and strip sets are drawn partition by partition with vertex blending when the
    // device has more than 3 vertex blend matrices; otherwise (as under the GL layer, which has
    // none) they are deformed in software as they are packed, and packed again at every draw.
    void DrawTriShape(SgTriShapeData* data, SgSkinInstance* skin, const SgXform& world,
                      const SgSphereBound& bound) override;
    void DrawTriangles(SgTrianglesData* data, SgSkinInstance* skin, const SgXform& world,
                       const SgSphereBound& bound) override;
    void DrawTriStrip(SgTriStripData* data, SgSkinInstance* skin, const SgXform& world,
                      const SgSphereBound& bound) override;
    void DrawTriStrips(SgTriStripsData* data, SgSkinInstance* skin, const SgXform& world,
                       const SgSphereBound& bound) override;
    // The data's active particles; the skin instance and bound are not used (particles are never
    // skinned, and culling has already happened).
    void DrawParticles(SgParticlesData* data, SgSkinInstance* skin, const SgXform& world,
                       const SgSphereBound& bound) override;
    void DrawLines(SgLinesData* data, SgSkinInstance* skin, const SgXform& world, const SgSphereBound& bound) override;
    // The batch path: SetRenderState also keeps its bundle and effect state (counted) for the next
    // DrawBatch; the batch operations queue shapes (nothing outside a frame); DrawBatch draws the
    // queue under one state set-up (the kept states, else the current ones), then empties it and
    // drops the kept states. The frame's end drops an undrawn queue, so that no entry outlives the
    // frame it was queued in.
    void SetRenderState(SgPropertyBundle* properties, SgEffectState* effects) override;
    void BatchTriShape(SgTriShapeData* data, SgSkinInstance* skin, const SgXform& world,
                       const SgSphereBound& bound) override;
    void BatchTriStrips(SgTriStripsData* data, SgSkinInstance* skin, const SgXform& world,
                        const SgSphereBound& bound) override;
    void DrawBatch();
    std::uint32_t GetBatchSize() const;
    void DrawScreenPolygon(std::uint32_t count, const SgVector3* positions, const SgTexCoord* texCoords,
                           const SgRGBA* colors) override;

    // --- The draw paths with their inputs (for the kinds above and the renderer's tests)
    void DrawShapeSet(const SgDX8ShapeInput& shape, const SgXform& world);
    void DrawParticleSet(const SgDX8ParticleInput& particles, const SgXform& world);
    void DrawLineSet(const SgDX8VertexSource& source, const std::uint8_t* connect, const SgXform& world);
    // Whether a shape with this skin is drawn with vertex blending.
    bool UsesHardwareSkinning(const SgSkinInstance* skin) const {
        return skin != nullptr && setup_.GetMaxVertexBlendMatrices() > 3;
    }
    // World matrix 0 from an engine transform; the camera vectors in model space follow.
    void SetWorldTransform(const SgXform& world);
    const SgVector3& GetModelCameraRight() const;
    const SgVector3& GetModelCameraUp() const;
    // The record kept for a geometry, or null; a hardware-skinned shape's partition set, or null.
    SgDX8GeometryBufferData* FindGeometryRecord(const void* key) const { return packer_->FindRecord(key); }
    const SgDX8GeometryPacker::PartitionSet* FindPartitionSet(const void* key) const {
        return packer_->FindPartitionSet(key);
    }

private:
    SgDX8Renderer();

    // The steps of creation after the device exists; false (with the setup's failure text) when
    // one fails.
    bool BuildAroundDevice();
    bool FillTextureFormatTables();
    bool CheckDeviceForFrame();
    // Sends the camera's transforms and viewport again.
    void SendCameraTransforms();

    SgDX8DeviceSetup setup_;
    std::uint32_t backgroundColor_ = 0xFF808080;
    float clearDepth_ = 1.0f;
    std::uint32_t clearStencil_ = 0;
    bool inFrame_ = false;
    std::unique_ptr<SgDX8RenderTargets> targets_;
    std::unique_ptr<SgDX8FrameCamera> camera_;
    std::unique_ptr<SgDX8RenderState> renderState_;
    std::unique_ptr<SgDX8VertexBufferManager> vertexBuffers_;
    std::unique_ptr<SgDX8IndexBufferManager> indexBuffers_;
    std::unique_ptr<SgDX8GeometryPacker> packer_;
    std::unique_ptr<SgDX8TextureManager> textureManager_;
    std::unique_ptr<SgDX8LightManager> lightManager_;
    std::unique_ptr<SgDX8TexturePipelineManager> pipeline_;
    std::unique_ptr<SgDX8TextureFormatTable> textureFormats_;
    std::unique_ptr<SgDX8DrawPaths> draws_;
};
