#pragma once
// The texture pipeline: the device's stage and texture limits, the per-kind stage operations and
// pass blends, the filter and clamp tables, and the hooks through which the draw path drives the
// current pass configuration (the default one unless a drawable brings its own).

#include <cstdint>

#include "engine/core/math/SgVector3.h"
#include "engine/core/object/SgPointer.h"
#include "engine/core/properties/SgAlphaProperty.h"
#include "engine/dx8/SgDX8PassConfiguration.h"
#include "platform/d3d8/D3D8.h"

class SgTexture;
class SgDX8RenderState;
class SgDX8Renderer;
class SgDX8TextureManager;
class SgDX8DefaultPassConfiguration;

// What the stages need of the texture manager; the renderer's texture manager answers it, and
// tests may stand in for it.
class SgDX8TextureSource {
public:
    virtual ~SgDX8TextureSource() = default;
    // The device texture of `texture` (made on first use), or null; `hasMipLevels` tells whether
    // it has more than one level.
    virtual platform::d3d8::IDirect3DBaseTexture8* GetD3DTexture(SgTexture* texture, bool& created,
                                                                 bool& hasMipLevels) = 0;
    // The pixel-format kind of the texture's device form; 14 when it has none.
    virtual std::uint32_t GetFormatKind(SgTexture* texture) = 0;
};

class SgDX8TexturePipelineManager {
public:
    // Flags word.
    static constexpr std::uint32_t kIndependentUV = 0x01;
    static constexpr std::uint32_t kCreationFlag = 0x40;
    static constexpr std::uint32_t kClampAddressing = 0x80;
    static constexpr std::uint32_t kProjectedTextures = 0x100;

    // Filter-mode table (magnification, minification, mip-map filter) and clamp-mode table
    // (address U, address V).
    static constexpr std::uint32_t kFilterTable[6][3] = {{1, 1, 0}, {2, 2, 0}, {2, 2, 2},
                                                         {1, 1, 1}, {1, 1, 2}, {2, 2, 1}};
    static constexpr std::uint32_t kClampTable[4][2] = {{3, 3}, {3, 1}, {1, 3}, {1, 1}};

    // Process-wide stage limit (the device's blend stages, at most 8); starts at 2.
    static std::uint32_t GetStagesInUse() { return stageLimit_; }
    static void SetStagesInUse(std::uint32_t count) { stageLimit_ = count; }
    static std::uint32_t GetStageLimit() { return stageLimit_; }
    // Process-wide texture limit (the device's simultaneous textures).
    static std::uint32_t GetTextureLimit() { return textureLimit_; }

    // Reads the limits and flags from `caps`, builds the kind tables and the default pass
    // configuration, and unbinds every stage's texture. The pointers are not counted: the renderer
    // owns this object and outlives it.
    SgDX8TexturePipelineManager(SgDX8Renderer* renderer, const platform::d3d8::D3DCAPS8& caps,
                                SgDX8RenderState* renderState, SgDX8TextureManager* textureManager,
                                bool creationFlag = false);
    // Unbinds the stage textures and releases the configurations.
    ~SgDX8TexturePipelineManager();
    SgDX8TexturePipelineManager(const SgDX8TexturePipelineManager&) = delete;
    SgDX8TexturePipelineManager& operator=(const SgDX8TexturePipelineManager&) = delete;

    // After a device reset: the configurations forget what they gathered.
    void RebuildDefaultConfigurations();

    // --- Draw hooks
    void BeginFrame();
    // Makes the drawable's own configuration (renderer-specific data) or the default one current,
    // activating it when it changed, and lets it set up the draw.
    std::uint32_t SetupDraw(const SgDX8DrawContext& draw);
    std::uint32_t FirstPass(const SgDX8DrawContext& draw);
    std::uint32_t NextPass(const SgDX8DrawContext& draw);
    std::uint32_t SetupPass(const SgDX8DrawContext& draw);
    std::uint32_t FinishDraw(const SgDX8DrawContext& draw);
    // The pixel shader of the pass last applied (0 without one).
    void ApplyPixelShader();
    // The vertex shader of the pass last applied, else `vertexFormat`; 0 is not sent.
    void ApplyVertexShader(std::uint32_t vertexFormat);
    void SetCameraData(const SgVector3& direction, const SgVector3& up, const SgVector3& right,
                       const SgVector3& location);

    // --- For stages, passes and configurations
    SgDX8RenderState& GetRenderState() const { return *renderState_; }
    platform::d3d8::IDirect3DDevice8* GetDevice() const;
    std::uint32_t GetFlags() const { return flags_; }
    // 23 (with luminance) or 22 when the device can bump-map, else 0.
    std::uint32_t GetBumpOperation() const { return bumpOperation_; }
    std::uint32_t GetDefaultVertexFormat() const { return defaultVertexFormat_; }
    // The six operation values of a stage of `kind` that starts its pass or follows another.
    const std::uint32_t (&GetFirstOperations(std::uint32_t kind) const)[6];
    const std::uint32_t (&GetFollowingOperations(std::uint32_t kind) const)[6];
    // The frame-buffer blend of a pass that begins with a stage of `kind`.
    SgAlphaProperty* GetKindBlend(std::uint32_t kind) const;
    const SgAlphaProperty* GetDefaultAlpha() const { return defaultAlpha_.Get(); }

    // The device texture of `texture`; null when there is none.
    platform::d3d8::IDirect3DBaseTexture8* GetD3DTexture(SgTexture* texture, bool& hasMipLevels);
    std::uint32_t GetFormatKind(SgTexture* texture);
    // Replaces the texture manager as the source of device textures (null: the texture manager).
    void SetTextureSource(SgDX8TextureSource* source);

    const SgVector3& GetCameraDirection() const { return cameraDirection_; }
    const SgVector3& GetCameraUp() const { return cameraUp_; }
    const SgVector3& GetCameraRight() const { return cameraRight_; }
    const SgVector3& GetCameraLocation() const { return cameraLocation_; }

    SgDX8DefaultPassConfiguration& GetDefaultConfiguration() const { return *defaultConfiguration_; }
    SgDX8PassConfiguration* GetCurrentConfiguration() const { return current_.Get(); }
    const SgEffectState* GetLastEffectState() const { return lastEffectState_; }
    void SetLastEffectState(const SgEffectState* state) { lastEffectState_ = state; }

private:
    static inline std::uint32_t stageLimit_ = 2;
    static inline std::uint32_t textureLimit_ = 2;

    void BuildKindTables();
    void UnbindAllStages();

    SgDX8Renderer* renderer_;
    platform::d3d8::D3DCAPS8 caps_;
    SgDX8RenderState* renderState_;
    SgDX8TextureManager* textureManager_;
    SgDX8TextureSource* textureSource_ = nullptr;
    std::uint32_t flags_ = 0;
    std::uint32_t bumpOperation_ = 0;
    std::uint32_t defaultVertexFormat_ = 2;
    std::uint32_t firstOperations_[10][6]{};
    std::uint32_t followingOperations_[10][6]{};
    SgPointer<SgAlphaProperty> kindBlends_[10];
    SgPointer<SgAlphaProperty> defaultAlpha_;
    SgPointer<SgDX8PassConfiguration> current_;
    SgPointer<SgDX8DefaultPassConfiguration> defaultConfiguration_;
    const SgEffectState* lastEffectState_ = nullptr;
    SgVector3 cameraDirection_{0.0f, 0.0f, 1.0f};
    SgVector3 cameraUp_{0.0f, 1.0f, 0.0f};
    SgVector3 cameraRight_{1.0f, 0.0f, 0.0f};
    SgVector3 cameraLocation_{0.0f, 0.0f, 0.0f};
};
