#pragma once
// The engine's renderer over the Direct3D 8 shaped device layer: creation with the device-mode
// fall-back chain, present parameters and capability checks; reset after a lost device; teardown.
//
// The frame bracket, clear, present, camera, screen-space bracket and back-buffer target, the
// draw transforms, the packing of geometry into the buffer records and the common draw routine
// are built. The draws of the engine's geometry kinds reach the common routine through the
// Draw...Set operations below. Textures, blit sources, render-target textures, the capture and
// the blit are in SgDX8RendererTextures.cpp.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/math/SgVector3.h"
#include "engine/core/math/SgViewFrustum.h"
#include "engine/core/math/SgXform.h"
#include "engine/core/properties/SgEffectState.h"
#include "engine/core/properties/SgPropertyBundle.h"
#include "engine/core/scene/SgRenderer.h"
#include "engine/dx8/SgDX8AdapterList.h"
#include "engine/dx8/SgDX8GeometryBufferData.h"
#include "engine/dx8/SgDX8VertexBufferManager.h"
#include "engine/geometry/shape/SgGeometryData.h"
#include "engine/geometry/skin/SgSkinInstance.h"
#include "engine/geometry/skin/SgSkinPartition.h"
#include "platform/d3d8/D3D8.h"

class SgDX8PixelFormat;
class SgTriBasedGeomData;
class SgDX8RenderState;
class SgDX8VertexBufferManager;
class SgDX8IndexBufferManager;
class SgDX8TextureManager;
class SgDX8LightManager;
class SgDX8TexturePipelineManager;
class SgDX8TextureFormatTable;
class SgDX8RenderedTextureData;

class SgDX8Renderer : public SgRenderer {
    SG_DECLARE_CLASS(SgDX8Renderer, SgRenderer)

public:
    // Window flags of Create.
    static constexpr std::uint32_t kWindowNoDepth = 0x01;
    static constexpr std::uint32_t kWindowFullScreen = 0x04;
    static constexpr std::uint32_t kWindowStencil = 0x08;
    static constexpr std::uint32_t kWindow16Bit = 0x10;

    // Renderer flags.
    static constexpr std::uint32_t kFlagsAfterCapsCheck = 0x6D;
    static constexpr std::uint32_t kFlagSquareTexturesOnly = 0x02;
    static constexpr std::uint32_t kFlagStencil = 0x80;
    static constexpr std::uint32_t kFlagWBuffer = 0x100;

    // A render-target record (the back buffer's while drawing to it).
    struct RenderTarget {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        std::unique_ptr<SgDX8PixelFormat> pixelFormat;
        platform::d3d8::IDirect3DSurface8* color = nullptr;  // counted
        platform::d3d8::IDirect3DSurface8* depth = nullptr;  // counted
    };

    // A new renderer, or null with the failure text (GetFailureText) set. Formats of 0 are
    // chosen; a refresh rate of 0xFFFFFFFF means unlimited. See the window flags above.
    static SgPointer<SgDX8Renderer> Create(std::uint32_t width, std::uint32_t height, std::uint32_t windowFlags,
                                           platform::d3d8::WindowHandle deviceWindow,
                                           platform::d3d8::WindowHandle focusWindow, std::uint32_t adapter,
                                           std::uint32_t deviceMode, std::uint32_t framebufferFormat,
                                           std::uint32_t depthStencilFormat, std::uint32_t intervalCode,
                                           std::uint32_t swapEffectCode, std::uint32_t multiSampleCode,
                                           std::uint32_t backBufferCount, std::uint32_t refreshRate);
    // The last creation failure text; empty when none.
    static const char* GetFailureText();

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
    const std::string& GetDeviceDescription() const { return description_; }
    const char* GetDriverDescription() const override { return description_.c_str(); }
    std::uint32_t GetFlags() const override { return flags_; }
    std::uint32_t GetWidth() const override { return currentTarget_ != nullptr ? currentTarget_->width : 0; }
    std::uint32_t GetHeight() const override { return currentTarget_ != nullptr ? currentTarget_->height : 0; }

    platform::d3d8::IDirect3DDevice8* GetDevice() const { return device_; }
    const platform::d3d8::D3DPRESENT_PARAMETERS& GetPresentParameters() const { return present_; }
    platform::d3d8::D3DDEVTYPE GetDeviceType() const { return deviceType_; }
    std::uint32_t GetBehaviourFlags() const { return behaviour_; }
    std::uint32_t GetMaxVertexBlendMatrices() const { return maxVertexBlendMatrices_; }
    const RenderTarget& GetBackBuffer() const { return backBuffer_; }
    SgDX8RenderState* GetRenderStateCache() const { return renderState_.get(); }

    SgDX8LightManager* GetLightManager() const { return lightManager_.get(); }
    SgDX8TexturePipelineManager* GetTexturePipeline() const { return pipeline_.get(); }
    SgDX8VertexBufferManager* GetVertexBufferManager() const { return vertexBuffers_.get(); }
    SgDX8IndexBufferManager* GetIndexBufferManager() const { return indexBuffers_.get(); }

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
    bool SetRenderTarget(SgRenderedTexture* texture) override;
    // The rectangle in fractions of the back buffer (top 1 is the top row), as TakeScreenShot of
    // pixels with the rows and columns it covers.
    SgPixelData* TakeScreenShot(const Rect* rectangle) override;
    void SetBackgroundColor(float red, float green, float blue) override;
    void SetDepthClear(float depth) override { clearDepth_ = depth; }
    void SetStencilClear(std::uint32_t stencil) override { clearStencil_ = stencil; }
    bool GetMirrorProjection() const override;
    bool SetMirrorProjection(bool mirror) override;
    bool UseWBuffer(bool use) override;
    float GetMaxFogValue() const override;
    void SetMaxFogValue(float value) override;
    // The camera's viewport in pixels as last set.
    const platform::d3d8::D3DVIEWPORT8& GetCameraViewport() const { return viewportPixels_; }

    // --- Textures, blit sources and materials (SgDX8RendererTextures.cpp)
    SgDX8TextureManager* GetTextureManager() const { return textureManager_.get(); }
    const SgDX8TextureFormatTable& GetTextureFormats() const { return *textureFormats_; }
    bool PrecacheSourceTexture(SgSourceTexture* texture) override;
    // Once per texture: a second call finds the data made by the first.
    bool CreateRenderedTextureData(SgRenderedTexture* texture) override;
    bool PrepareBltSource(SgBltSource* source) override;
    void PurgeTextureRendererData(SgTexture* texture) override;
    bool PurgeAllTextures() override;
    void PurgeMaterial(SgMaterialProperty* material) override;
    // The rendered textures whose render targets this renderer keeps (and re-makes after a reset).
    std::size_t GetRenderedTextureCount() const { return renderedTextures_.size(); }
    // For the rendered data: it goes away (the renderer forgets it unless a reset re-makes it),
    // and its record must no longer be the current target (the back buffer takes over at once).
    void RenderedTextureDataDestroyed(SgTexture* texture, SgDX8RenderedTextureData* data);
    void LeaveRenderTarget(const RenderTarget* record);
    const RenderTarget* GetCurrentTarget() const { return currentTarget_; }

    // --- Back-buffer capture and blit (pixels; right and bottom inclusive)
    struct PixelRect {
        std::uint32_t left = 0;
        std::uint32_t right = 0;
        std::uint32_t top = 0;
        std::uint32_t bottom = 0;
    };
    // The back buffer (or `rectangle` of it, cut at its edges) as new one-level pixel data in the
    // back buffer's layout, top row first; null when the rectangle starts outside or the back
    // buffer cannot be read. The caller takes the reference.
    SgPixelData* TakeScreenShot(const PixelRect* rectangle);
    // Copies the source's image (or `rectangle` of it, right and bottom exclusive here, cut to the
    // image) to (x, y) of the back buffer, whatever the current target, cut at the right and
    // bottom edges; nothing when the cut rectangle is empty or the source has no surface.
    void BlitToBackBuffer(SgBltSource* source, const PixelRect* rectangle, std::uint32_t x, std::uint32_t y);
    void PurgeGeometryData(SgGeometryData* data) override;
    void PurgeEffectData(SgDynamicEffect* effect) override;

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
    // The data's active particles through DrawParticleSet; the skin instance and bound are not
    // used (particles are never skinned, and culling has already happened).
    void DrawParticles(SgParticlesData* data, SgSkinInstance* skin, const SgXform& world,
                       const SgSphereBound& bound) override;
    void DrawLines(SgLinesData* data, SgSkinInstance* skin, const SgXform& world, const SgSphereBound& bound) override;
    // The batch path: SetRenderState also keeps its bundle and effect state (counted) for the next
    // DrawBatch; the batch operations queue shapes (nothing outside a frame; one entry per skin
    // partition with hardware skinning); DrawBatch draws the queue under one state set-up (the
    // kept states, else the current ones), then empties it and drops the kept states. The frame's
    // end drops an undrawn queue, so that no entry outlives the frame it was queued in.
    void SetRenderState(SgPropertyBundle* properties, SgEffectState* effects) override;
    void BatchTriShape(SgTriShapeData* data, SgSkinInstance* skin, const SgXform& world,
                       const SgSphereBound& bound) override;
    void BatchTriStrips(SgTriStripsData* data, SgSkinInstance* skin, const SgXform& world,
                        const SgSphereBound& bound) override;
    void DrawBatch();
    std::uint32_t GetBatchSize() const { return static_cast<std::uint32_t>(batch_.size()); }
    // Skips polygons of fewer than three vertices (they make no triangle).
    void DrawScreenPolygon(std::uint32_t count, const SgVector3* positions, const SgTexCoord* texCoords,
                           const SgRGBA* colors) override;

    // --- Geometry as the draws of each kind hand it over
    // A shape: its arrays, revision and triangles. `key` names the geometry data (its record is
    // kept under it until PurgeGeometryData). Lists (type 4) use `triangleList` (3 indices per
    // triangle; none: drawn unindexed); strips (type 5) use `stripLengths` with `stripIndices`.
    struct ShapeInput {
        const void* key = nullptr;
        SgDX8VertexSource source;
        std::uint16_t revision = 0;
        std::uint16_t triangleCount = 0;
        platform::d3d8::D3DPRIMITIVETYPE type = platform::d3d8::D3DPT_TRIANGLELIST;
        const std::uint16_t* triangleList = nullptr;
        const std::uint16_t* stripLengths = nullptr;
        std::uint32_t stripCount = 0;
        const std::uint16_t* stripIndices = nullptr;
    };
    void DrawShapeSet(const ShapeInput& shape, const SgXform& world);
    // The shape input of an engine geometry data.
    static ShapeInput ShapeOf(SgGeometryData* data, SgSkinInstance* skin);
    // Particles: the first `active` of the centres (with sizes, and colours and normals when
    // given) as camera-facing quads of half-size radius x size, drawn in chunks that 16-bit
    // indices can address.
    struct ParticleInput {
        std::uint32_t active = 0;
        const SgVector3* centres = nullptr;
        const float* sizes = nullptr;
        const SgRGBA* colors = nullptr;
        const SgVector3* normals = nullptr;
        float radius = 1.0f;
    };
    static constexpr std::uint32_t kParticleChunk = 16384;
    void DrawParticleSet(const ParticleInput& particles, const SgXform& world);
    // The particle input of an engine particle data: its active count, vertices, sizes, colours,
    // normals and radius.
    static ParticleInput ParticlesOf(const SgParticlesData& data);
    // A polyline: the source's positions (colours and first texture set when given), vertex i
    // joined to the next when connect[i] is set (the last to the first).
    void DrawLineSet(const SgDX8VertexSource& source, const std::uint8_t* connect, const SgXform& world);

    // --- Hardware skinning
    // Whether a shape with this skin is drawn with vertex blending.
    bool UsesHardwareSkinning(const SgSkinInstance* skin) const {
        return skin != nullptr && maxVertexBlendMatrices_ > 3;
    }
    // The partitions of a skinned shape and one buffer record per partition (kept under the shape's
    // key until PurgeGeometryData).
    struct PartitionSet {
        SgPointer<SgSkinPartition> partitions;
        std::vector<std::unique_ptr<SgDX8GeometryBufferData>> records;
    };
    // The shape's partition set: the skin data's partitions when they fit the device (else they are
    // built for its limits, at most 4 bones per vertex, and hung on the skin data), with a record
    // made for each partition; null when the shape cannot be split.
    PartitionSet* PartitionsFor(const void* key, SgTriBasedGeomData& data, SgSkinInstance& skin);
    const PartitionSet* FindPartitionSet(const void* key) const;
    // Fills or refreshes a partition record's buffers; false when nothing can be drawn.
    bool PackPartitionBuffers(SgDX8GeometryBufferData& record, const ShapeInput& shape,
                              const SgSkinPartition::Partition& partition);
    // Vertex blending for the partition's bones per vertex, and each bone's world transform times
    // its skin-to-bone transform as world matrices 0 up; false when a bone has no node.
    bool SetPartitionBones(const SgSkinInstance& skin, const SgSkinPartition::Partition& partition);

    // --- Draw transforms and packing
    // World matrix 0 from an engine transform; the camera vectors in model space follow.
    void SetWorldTransform(const SgXform& world);
    platform::d3d8::HRESULT SetWorldMatrixAt(const SgXform& world, std::uint32_t index);
    static platform::d3d8::D3DMATRIX WorldMatrix(const SgXform& world);
    const SgVector3& GetModelCameraRight() const { return modelRight_; }
    const SgVector3& GetModelCameraUp() const { return modelUp_; }
    // Fills or refreshes the record's buffers from the shape; false when nothing can be drawn.
    bool PackGeometryBuffers(SgDX8GeometryBufferData& record, const ShapeInput& shape, bool skinned);
    // The renderer's screen-polygon record with a fresh vertex buffer, or null.
    SgDX8GeometryBufferData* BuildScreenPolygonRecord(std::uint32_t count, const SgVector3* positions,
                                                      const float* texCoords, const SgRGBA* colors, float nearValue,
                                                      float depthRange);
    // The record kept for a geometry, or null.
    SgDX8GeometryBufferData* FindGeometryRecord(const void* key) const;

private:
    SgDX8Renderer();

    bool Initialise(std::uint32_t width, std::uint32_t height, std::uint32_t windowFlags,
                    platform::d3d8::WindowHandle deviceWindow, platform::d3d8::WindowHandle focusWindow,
                    std::uint32_t adapter, std::uint32_t deviceMode, std::uint32_t framebufferFormat,
                    std::uint32_t depthStencilFormat, std::uint32_t intervalCode, std::uint32_t swapEffectCode,
                    std::uint32_t multiSampleCode, std::uint32_t backBufferCount, std::uint32_t refreshRate);
    bool CreateDeviceWithFallBack(std::uint32_t deviceMode, const struct PresentRequest& request);
    bool BuildPresentParameters(const struct PresentRequest& request);
    bool BuildBackBufferRecord();
    void ReleaseBackBufferRecord();
    bool CheckCaps();
    bool FillTextureFormatTables();
    void ReleaseRenderedTextures();
    void RecreateRenderedTextures();
    bool SetRenderTargetToTexture(SgRenderedTexture* texture);
    void BuildDeviceDescription();
    // The common draw routine: states, transform, lights, packing (through `pack` when given) and
    // the record's draw calls.
    template <class Pack>
    void DrawPasses(SgDX8GeometryBufferData& record, const SgXform* world, bool normalsInData,
                    std::uint32_t textureSets, Pack&& pack);
    // The property state and one pass of the current texturing, for the draws that take a single
    // pass (particles, hardware-skinned partitions, the batch).
    void ApplyDrawState(SgPropertyBundle* properties, std::uint32_t textureSets, bool lighting);
    // The effect state's lights, or lighting off when the geometry has no normals.
    void ApplyLights(SgPropertyBundle* properties, SgEffectState* effects, bool lighting);
    // Binds the record's vertex and index buffers.
    void BindRecord(const SgDX8GeometryBufferData& record);
    // Issues the record's draw calls on the bound buffers; nothing without a vertex buffer.
    void DrawRecord(const SgDX8GeometryBufferData& record);
    // The shape's record, made as its first draw makes it.
    SgDX8GeometryBufferData& RecordFor(const ShapeInput& shape);
    // Every partition of a hardware-skinned shape under one state set-up; false (nothing drawn)
    // when it has no partitions.
    bool DrawSkinnedShape(const ShapeInput& shape, SgTriBasedGeomData& data, SgSkinInstance& skin);
    // The shape input of a tri-shape or strip set, or false when it cannot be drawn.
    static bool TriShapeInput(SgTriShapeData* data, SgSkinInstance* skin, ShapeInput& shape);
    static bool TriStripsInput(SgTriStripsData* data, SgSkinInstance* skin, ShapeInput& shape);
    void QueueShape(SgGeometryData* data, SgSkinInstance* skin, const SgXform& world, const ShapeInput& shape);
    void SendCameraTransforms();
    void ApplySinglePass(std::uint32_t textureSets, bool lighting);
    bool CheckDeviceForFrame();

    platform::d3d8::IDirect3DDevice8* device_ = nullptr;
    platform::d3d8::WindowHandle deviceWindow_ = nullptr;
    std::uint32_t adapterIndex_ = 0;
    platform::d3d8::D3DDEVTYPE deviceType_ = platform::d3d8::D3DDEVTYPE_HAL;
    platform::d3d8::WindowHandle focusWindow_ = nullptr;
    std::uint32_t behaviour_ = 0;
    platform::d3d8::D3DPRESENT_PARAMETERS present_{};
    std::unique_ptr<SgDX8AdapterList> adapterList_;
    const SgDX8AdapterList::Adapter* adapter_ = nullptr;
    const SgDX8AdapterList::DeviceDescription* deviceDescription_ = nullptr;
    std::string description_;
    std::uint32_t backgroundColor_ = 0xFF808080;
    float clearDepth_ = 1.0f;
    std::uint32_t clearStencil_ = 0;
    std::uint32_t flags_ = 0;
    std::uint32_t maxVertexBlendMatrices_ = 0;
    [[maybe_unused]] bool mipCubeMaps_ = false;
    RenderTarget backBuffer_;
    RenderTarget* currentTarget_ = nullptr;
    std::unique_ptr<SgDX8RenderState> renderState_;
    std::unique_ptr<SgDX8VertexBufferManager> vertexBuffers_;
    std::unique_ptr<SgDX8IndexBufferManager> indexBuffers_;
    std::unique_ptr<SgDX8TextureManager> textureManager_;
    std::unique_ptr<SgDX8LightManager> lightManager_;
    std::unique_ptr<SgDX8TexturePipelineManager> pipeline_;
    std::unique_ptr<SgDX8TextureFormatTable> textureFormats_;
    // Rendered textures with their data (null while a reset re-makes it). Keyed by the base, so
    // that a texture in the middle of its destruction can still be looked up without a cast.
    std::unordered_map<SgTexture*, SgDX8RenderedTextureData*> renderedTextures_;
    bool resettingTextures_ = false;

    // Camera data as last handed over and the transforms made from it.
    SgVector3 cameraLocation_;
    SgVector3 cameraDirection_;
    SgVector3 cameraUp_;
    SgVector3 cameraRight_;
    SgVector3 modelUp_;
    SgVector3 modelRight_;
    SgViewFrustum frustum_;
    Rect viewport_;
    platform::d3d8::D3DVIEWPORT8 viewportPixels_{};
    platform::d3d8::D3DMATRIX view_{};
    platform::d3d8::D3DMATRIX projection_{};
    platform::d3d8::D3DMATRIX screenView_{};
    platform::d3d8::D3DMATRIX screenProjection_{};
    platform::d3d8::D3DMATRIX worldMatrix_{};
    std::uint32_t screenSpaceNesting_ = 0;
    float screenSpaceNear_ = 0.1f;
    float screenSpaceDepthRange_ = 100.0f;
    bool inFrame_ = false;
    std::unordered_map<const void*, std::unique_ptr<SgDX8GeometryBufferData>> geometryRecords_;
    SgDX8GeometryBufferData screenPolygonRecord_;
    std::unordered_map<const void*, std::unique_ptr<PartitionSet>> partitionSets_;

    // The batch queue: the data and skin are held until the entry is drawn or dropped.
    struct BatchEntry {
        SgPointer<SgGeometryData> data;
        SgPointer<SgSkinInstance> skin;
        ShapeInput shape;
        SgXform world;
        SgDX8GeometryBufferData* record = nullptr;  // of an unskinned or software-skinned shape
        std::int32_t partition = -1;                // else: the partition of the shape's set
    };
    std::vector<BatchEntry> batch_;
    SgPointer<SgPropertyBundle> batchProperties_;
    SgPointer<SgEffectState> batchEffects_;
};
