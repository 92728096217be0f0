#pragma once
// The renderer's shadow of the device's render and texture-stage states, shaders and material: a
// state is sent only when its value changes. It starts from, and returns to, the device's default
// table. It also turns a property bundle (alpha, z-buffer, fog, stencil, wireframe, shade, dither,
// specular, material) into device states and keeps the fog and projection parameters.

#include <array>
#include <cstdint>

#include "engine/core/object/SgPointer.h"
#include "engine/dx8/SgDX8MaterialManager.h"
#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3D8Defaults.h"

class SgAlphaProperty;
class SgFogProperty;
class SgMaterialProperty;
class SgPropertyBundle;

class SgDX8RenderState {
public:
    // Feature bits.
    static constexpr std::uint32_t kPerPixelFog = 0x01;
    static constexpr std::uint32_t kZBufferFeature = 0x02;
    static constexpr std::uint32_t kStencilFeature = 0x04;
    static constexpr std::uint32_t kLightingFeature = 0x08;
    static constexpr std::uint32_t kWBufferFeature = 0x10;

    // Engine codes to device codes.
    static constexpr std::uint32_t kBlendTable[11] = {2, 1, 3, 4, 9, 10, 5, 6, 7, 8, 11};
    static constexpr std::uint32_t kTestTable[8] = {8, 2, 3, 4, 5, 6, 7, 1};
    static constexpr std::uint32_t kStencilTestTable[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    static constexpr std::uint32_t kStencilActionTable[6] = {1, 2, 3, 4, 5, 6};
    // [draw mode][mirror]
    static constexpr std::uint32_t kCullTable[4][2] = {{2, 3}, {2, 3}, {3, 2}, {1, 1}};

    // `device` is not counted; the renderer outlives its render state.
    SgDX8RenderState(platform::d3d8::IDirect3DDevice8* device, const platform::d3d8::D3DCAPS8& caps, bool zBuffer,
                     bool lighting, bool stencil);
    ~SgDX8RenderState();

    // The shadow becomes the device's default table (what the device holds after creation and
    // Reset), then the renderer's own starting states are sent; the next property bundle is sent
    // in full.
    void RestoreDefaults();
    // Sends a state when it differs from the shadow.
    void SetRenderState(platform::d3d8::D3DRENDERSTATETYPE state, std::uint32_t value);
    std::uint32_t GetRenderState(platform::d3d8::D3DRENDERSTATETYPE state) const;
    void SetTextureStageState(std::uint32_t stage, platform::d3d8::D3DTEXTURESTAGESTATETYPE state, std::uint32_t value);
    std::uint32_t GetTextureStageState(std::uint32_t stage, platform::d3d8::D3DTEXTURESTAGESTATETYPE state) const;
    void SetVertexShader(std::uint32_t handle);
    void SetPixelShader(std::uint32_t handle);
    void SetTexture(std::uint32_t stage, platform::d3d8::IDirect3DBaseTexture8* texture);
    void SetMultiSampleAntiAlias(bool on) { SetRenderState(platform::d3d8::D3DRS_MULTISAMPLEANTIALIAS, on ? 1 : 0); }
    void SetAntialias(bool on) { SetMultiSampleAntiAlias(on); }
    // Z enable 2 (W) when on and the device has a W-buffer, else 1; true when the wish is honoured.
    bool SetWBuffer(bool on);

    // Once per draw: the bundle's properties as device states (see the class comment).
    void ApplyProperties(const SgPropertyBundle* properties);
    // An alpha property in place of the bundle's (a later pass's blend); null: the default one.
    void ApplyAlphaProperty(const SgAlphaProperty* alpha) {
        ApplyAlpha(alpha != nullptr ? alpha : defaultAlpha_.Get());
    }
    // The start of a frame: the cache keeps no per-frame counts, so this changes nothing.
    void ResetFrameCounters() {}

    // Camera range for fog.
    void SetCameraRange(float nearValue, float farValue);
    // The fog limit m (held above 0): fog ends at far + (far - near) x depth x (1/m - 1).
    float GetMaxFogValue() const { return maxFog_; }
    void SetMaxFogValue(float value);
    bool GetMirror() const { return mirror_; }
    void SetMirror(bool mirror) { mirror_ = mirror; }

    // The material cache behind ApplyProperties.
    SgDX8MaterialManager& GetMaterialManager() { return materials_; }

    bool HasStencil() const { return (features_ & kStencilFeature) != 0; }
    std::uint32_t GetFeatures() const { return features_; }

private:
    void ApplyAlpha(const SgAlphaProperty* alpha);
    void ApplyFog(const SgFogProperty* fog);
    void ApplyMaterial(const SgMaterialProperty* material);

    platform::d3d8::IDirect3DDevice8* device_;
    platform::d3d8::D3DCAPS8 caps_;
    std::uint32_t features_ = 0;
    std::uint32_t srcBlendMask_ = 0;
    std::uint32_t destBlendMask_ = 0;
    platform::d3d8::RenderStateTable renderStates_{};
    platform::d3d8::StageStateTable stageStates_{};
    std::uint32_t vertexShader_ = 0;
    std::uint32_t pixelShader_ = 0;
    std::array<platform::d3d8::IDirect3DBaseTexture8*, platform::d3d8::kMaxTextureStages> textures_{};
    SgPointer<SgAlphaProperty> defaultAlpha_;
    const SgAlphaProperty* lastAlpha_ = nullptr;
    const SgFogProperty* lastFog_ = nullptr;
    bool force_ = true;
    SgDX8MaterialManager materials_;
    float near_ = 0.1f;
    float far_ = 1.0f;
    float range_ = 0.9f;
    float fogFactor_ = 0.0f;
    float maxFog_ = 1.0f;
    bool mirror_ = false;
};
