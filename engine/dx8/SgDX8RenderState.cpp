/*
 * Keeps a shadow of the render states, texture-stage states, shader handles and bound textures, so
 * a device call is made only when a value changes. RestoreDefaults must run first so the shadow
 * matches the device; the constructor calls it after reading the caps. ApplyProperties turns a
 * property bundle into states once per draw. Alpha and fog are skipped when the same property
 * object comes again, until force_ asks for a full send. The camera range and fog limit feed the
 * fog distances, and setting either makes the next fog property be sent again.
 */
#include "engine/dx8/SgDX8RenderState.h"

#include <cstring>

#include "engine/core/properties/SgAlphaProperty.h"
#include "engine/core/properties/SgDitherProperty.h"
#include "engine/core/properties/SgFogProperty.h"
#include "engine/core/properties/SgMaterialProperty.h"
#include "engine/core/properties/SgPropertyBundle.h"
#include "engine/core/properties/SgShadeProperty.h"
#include "engine/core/properties/SgSpecularProperty.h"
#include "engine/core/properties/SgStencilProperty.h"
#include "engine/core/properties/SgWireframeProperty.h"
#include "engine/core/properties/SgZBufferProperty.h"
#include "platform/DebugOutput.h"

using namespace platform::d3d8;

namespace {

// Render states take a 32-bit value, so float states such as the fog start and end are passed as
// the float's bit pattern; memcpy copies it without breaking aliasing rules.
std::uint32_t FloatBits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
}

std::uint32_t RenderStateColorByte(float value) {
    // The negated comparison makes NaN, zero and negatives all give 0. For example, 0.5 gives 127,
    // since 127.5 is truncated.
    if (!(value > 0.0f)) {
        return 0;
    }
    return value >= 1.0f ? 255u : static_cast<std::uint32_t>(value * 255.0f);
}

constexpr std::uint32_t kRasterFogTable = 0x100;
constexpr std::uint32_t kRasterZFog = 0x100000;
constexpr std::uint32_t kRasterWBuffer = 0x40000;

}  // namespace

SgDX8RenderState::SgDX8RenderState(IDirect3DDevice8* device, const D3DCAPS8& caps, bool zBuffer, bool lighting,
                                   bool stencil)
    : device_(device), caps_(caps), defaultAlpha_(new SgAlphaProperty()) {
    // Per-pixel fog needs both table fog and z-based fog; either one alone leaves the feature off.
    if ((caps.RasterCaps & kRasterFogTable) != 0 && (caps.RasterCaps & kRasterZFog) != 0) {
        platform::OutputDebugStringA("(Creation): Device supports per-pixel z-based fog\n");
        features_ |= kPerPixelFog;
    }
    if ((caps.RasterCaps & kRasterWBuffer) != 0) {
        features_ |= kWBufferFeature;
    }
    // Engine blend mode n is supported when the device reports the capability bit of its device
    // blend value (bit value - 1).
    for (std::uint32_t mode = 0; mode < 11; ++mode) {
        // Example: mode 6 maps to device blend 5, so caps bit 0x10 is tested. When that bit is
        // set, bit 6 (0x40) of the mask is set.
        const std::uint32_t bit = 1u << (kBlendTable[mode] - 1);
        srcBlendMask_ |= (caps.SrcBlendCaps & bit) != 0 ? 1u << mode : 0;
        destBlendMask_ |= (caps.DestBlendCaps & bit) != 0 ? 1u << mode : 0;
    }
    features_ |= zBuffer ? kZBufferFeature : 0;
    features_ |= lighting ? kLightingFeature : 0;
    features_ |= stencil ? kStencilFeature : 0;
    // Runs last because the fog table mode and the z enable it sends depend on the feature bits
    // set above.
    RestoreDefaults();
}

SgDX8RenderState::~SgDX8RenderState() = default;

void SgDX8RenderState::RestoreDefaults() {
    // The shadow is reset to the default table without device calls, so the SetRenderState calls
    // below send only values that differ from it.
    renderStates_ = DefaultRenderStates();
    stageStates_ = DefaultStageStates();
    // Shader handles are set in the shadow only; the setters send a handle only when it differs
    // from these.
    vertexShader_ = D3DFVF_XYZ;
    pixelShader_ = 0;
    textures_.fill(nullptr);
    materials_.Reset();
    lastAlpha_ = nullptr;
    lastFog_ = nullptr;
    // With force_ set, the next ApplyProperties sends alpha and fog even when their property
    // objects match the last ones.
    force_ = true;

    SetRenderState(D3DRS_CULLMODE, 2);
    SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, 0);
    SetRenderState(D3DRS_FILLMODE, 3);
    SetRenderState(D3DRS_SHADEMODE, 2);
    SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    SetRenderState(D3DRS_SRCBLEND, kBlendTable[6]);
    SetRenderState(D3DRS_DESTBLEND, kBlendTable[7]);
    SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    SetRenderState(D3DRS_ALPHAFUNC, 0);
    SetRenderState(D3DRS_ALPHAREF, 0);
    SetRenderState(D3DRS_ZFUNC, 8);
    SetRenderState(D3DRS_ZWRITEENABLE, 0);
    SetRenderState(D3DRS_DITHERENABLE, 0);
    SetRenderState(D3DRS_SPECULARENABLE, 0);
    SetRenderState(D3DRS_FOGENABLE, 0);
    SetRenderState(D3DRS_FOGTABLEMODE, (features_ & kPerPixelFog) != 0 ? 3 : 0);
    SetRenderState(D3DRS_FOGVERTEXMODE, 3);
    SetRenderState(D3DRS_RANGEFOGENABLE, 0);
    SetRenderState(D3DRS_FOGCOLOR, 0);
    SetRenderState(D3DRS_NORMALIZENORMALS, 1);
    SetRenderState(D3DRS_ZENABLE, (features_ & kWBufferFeature) != 0 ? 2 : 1);
    SetRenderState(D3DRS_COLORVERTEX, 1);
}

void SgDX8RenderState::SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value) {
    // A state out of range is ignored rather than indexed, and a value equal to the shadow's is
    // not sent again.
    if (state >= kRenderStateCount || renderStates_[state] == value) {
        return;
    }
    renderStates_[state] = value;
    device_->SetRenderState(state, value);
}

std::uint32_t SgDX8RenderState::GetRenderState(D3DRENDERSTATETYPE state) const {
    return state < kRenderStateCount ? renderStates_[state] : 0;
}

void SgDX8RenderState::SetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE state, std::uint32_t value) {
    if (stage >= kMaxTextureStages || state >= kStageStateCount || stageStates_[stage][state] == value) {
        return;
    }
    stageStates_[stage][state] = value;
    device_->SetTextureStageState(stage, state, value);
}

std::uint32_t SgDX8RenderState::GetTextureStageState(std::uint32_t stage, D3DTEXTURESTAGESTATETYPE state) const {
    return stage < kMaxTextureStages && state < kStageStateCount ? stageStates_[stage][state] : 0;
}

void SgDX8RenderState::SetVertexShader(std::uint32_t handle) {
    if (vertexShader_ != handle) {
        vertexShader_ = handle;
        device_->SetVertexShader(handle);
    }
}

void SgDX8RenderState::SetPixelShader(std::uint32_t handle) {
    if (pixelShader_ != handle) {
        pixelShader_ = handle;
        device_->SetPixelShader(handle);
    }
}

void SgDX8RenderState::SetTexture(std::uint32_t stage, IDirect3DBaseTexture8* texture) {
    // Textures are compared by pointer, and the shadow takes no reference of its own; a stage out
    // of range is ignored.
    if (stage < kMaxTextureStages && textures_[stage] != texture) {
        textures_[stage] = texture;
        device_->SetTexture(stage, texture);
    }
}

bool SgDX8RenderState::SetWBuffer(bool on) {
    // Returns false only when a W-buffer is asked for and the device lacks one; the z enable then
    // stays at 1.
    const bool w = on && (features_ & kWBufferFeature) != 0;
    SetRenderState(D3DRS_ZENABLE, w ? 2 : 1);
    return !on || w;
}

void SgDX8RenderState::SetCameraRange(float nearValue, float farValue) {
    near_ = nearValue;
    far_ = farValue;
    range_ = farValue - nearValue;
    // The fog distances depend on the range: the next fog property is sent again.
    lastFog_ = nullptr;
}

void SgDX8RenderState::SetMaxFogValue(float value) {
    // A limit of 0 or less becomes 0.00001 so the division stays finite, which makes fogFactor_
    // 99999. A limit of 0.5 gives a factor of 1.
    maxFog_ = value > 0.0f ? value : 0.00001f;
    fogFactor_ = 1.0f / maxFog_ - 1.0f;
    lastFog_ = nullptr;
}

void SgDX8RenderState::ApplyProperties(const SgPropertyBundle* properties) {
    // A null bundle sends nothing and leaves force_ as it was.
    if (properties == nullptr) {
        return;
    }
    if (const auto* wireframe = properties->Get<SgWireframeProperty>()) {
        SetRenderState(D3DRS_FILLMODE, wireframe->GetWireframe() ? 2 : 3);
    }
    if (const auto* shade = properties->Get<SgShadeProperty>()) {
        SetRenderState(D3DRS_SHADEMODE, shade->GetSmooth() ? 2 : 1);
    }
    const SgAlphaProperty* alpha = properties->Get<SgAlphaProperty>();
    // A bundle without an alpha property gets the default one, so blending and testing from an
    // earlier draw do not carry over.
    ApplyAlpha(alpha != nullptr ? alpha : defaultAlpha_.Get());
    if (const auto* z = properties->Get<SgZBufferProperty>()) {
        SetRenderState(D3DRS_ZWRITEENABLE, z->GetZBufferWrite() ? 1 : 0);
        // With testing off, the function becomes 8, the same value as test mode 0. The mode is
        // masked to 0-7 to stay inside the table.
        SetRenderState(D3DRS_ZFUNC, z->GetZBufferTest() ? kTestTable[z->GetTestFunction() & 7] : 8);
    }
    ApplyFog(properties->Get<SgFogProperty>());
    if (const auto* dither = properties->Get<SgDitherProperty>()) {
        SetRenderState(D3DRS_DITHERENABLE, dither->GetDithering() ? 1 : 0);
    }
    if (const auto* specular = properties->Get<SgSpecularProperty>()) {
        SetRenderState(D3DRS_SPECULARENABLE, specular->GetSpecular() ? 1 : 0);
    }
    const auto* stencil = properties->Get<SgStencilProperty>();
    std::uint32_t drawMode = 0;
    if (stencil != nullptr) {
        // With stencil off, the test and action states keep their earlier values and only the
        // enable is cleared.
        if (stencil->GetEnabled() != 0) {
            SetRenderState(D3DRS_STENCILFUNC, kStencilTestTable[stencil->GetTestFunction() & 7]);
            SetRenderState(D3DRS_STENCILREF, stencil->GetReference());
            SetRenderState(D3DRS_STENCILMASK, stencil->GetMask());
            // Actions 6 and above fall back to action 0.
            const auto action = [](std::uint32_t a) { return kStencilActionTable[a < 6 ? a : 0]; };
            SetRenderState(D3DRS_STENCILFAIL, action(stencil->GetFailAction()));
            SetRenderState(D3DRS_STENCILZFAIL, action(stencil->GetZFailAction()));
            SetRenderState(D3DRS_STENCILPASS, action(stencil->GetPassAction()));
        }
        SetRenderState(D3DRS_STENCILENABLE, stencil->GetEnabled() != 0 ? 1 : 0);
        drawMode = stencil->GetDrawMode() & 3;
    }
    // Without a stencil property the draw mode is 0. Mirroring swaps the cull value for modes 0-2,
    // and mode 3 ignores it.
    SetRenderState(D3DRS_CULLMODE, kCullTable[drawMode][mirror_ ? 1 : 0]);
    ApplyMaterial(properties->Get<SgMaterialProperty>());
    // Cleared only after alpha and fog have been sent in full once.
    force_ = false;
}

void SgDX8RenderState::ApplyAlpha(const SgAlphaProperty* alpha) {
    // Skips by pointer identity. Callers never pass null here, since the default property stands
    // in for a missing one.
    if (alpha == lastAlpha_ && !force_) {
        return;
    }
    lastAlpha_ = alpha;
    if (alpha->GetAlphaBlending()) {
        SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        // Blend modes above 10 are clamped to the last table entry.
        SetRenderState(D3DRS_SRCBLEND, kBlendTable[std::min<std::uint32_t>(alpha->GetSrcBlendMode(), 10)]);
        SetRenderState(D3DRS_DESTBLEND, kBlendTable[std::min<std::uint32_t>(alpha->GetDestBlendMode(), 10)]);
    } else {
        SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    }
    if (alpha->GetAlphaTesting()) {
        SetRenderState(D3DRS_ALPHATESTENABLE, 1);
        SetRenderState(D3DRS_ALPHAFUNC, kTestTable[alpha->GetTestMode() & 7]);
        SetRenderState(D3DRS_ALPHAREF, alpha->GetTestRef());
    } else {
        SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    }
}

void SgDX8RenderState::ApplyFog(const SgFogProperty* fog) {
    if (fog == lastFog_ && !force_) {
        return;
    }
    // Remembered before the checks, so a disabled or unsupported fog property that comes again is
    // skipped too.
    lastFog_ = fog;
    if (fog == nullptr || !fog->GetFog()) {
        SetRenderState(D3DRS_FOGENABLE, 0);
        return;
    }
    // Example: near 1 and far 100 give a range of 99. Depth 0.5 then gives d = 49.5, and with a
    // fog factor of 1 the fog runs from 50.5 to 149.5.
    const float d = fog->GetDepth() * range_;
    const bool perPixel = (features_ & kPerPixelFog) != 0;
    switch (fog->GetFogFunction()) {
        case 0:
            // Without per-pixel fog, the table and vertex modes keep the values RestoreDefaults
            // sent, and only range fog changes.
            if (perPixel) {
                SetRenderState(D3DRS_FOGTABLEMODE, 3);
                SetRenderState(D3DRS_FOGVERTEXMODE, 0);
            }
            SetRenderState(D3DRS_RANGEFOGENABLE, 0);
            break;
        case 1:
            if (perPixel) {
                SetRenderState(D3DRS_FOGTABLEMODE, 0);
                SetRenderState(D3DRS_FOGVERTEXMODE, 3);
            }
            SetRenderState(D3DRS_RANGEFOGENABLE, 1);
            break;
        default:
            // Any other fog function turns fog off and sends no distances or colour.
            SetRenderState(D3DRS_FOGENABLE, 0);
            return;
    }
    SetRenderState(D3DRS_FOGENABLE, 1);
    SetRenderState(D3DRS_FOGSTART, FloatBits(far_ - d));
    SetRenderState(D3DRS_FOGEND, FloatBits(far_ + d * fogFactor_));
    const SgRGB& c = fog->GetFogColor();
    // Packed as opaque ARGB with each channel clamped to 0-255; for example, (1, 0.5, 0) gives
    // 0xFFFF7F00.
    SetRenderState(D3DRS_FOGCOLOR, 0xFF000000u | RenderStateColorByte(c.r) << 16 | RenderStateColorByte(c.g) << 8 |
                                       RenderStateColorByte(c.b));
}

void SgDX8RenderState::ApplyMaterial(const SgMaterialProperty* material) {
    // Runs of objects sharing a material send it once.
    materials_.SetMaterial(material);
    materials_.ApplyMaterial(*device_);
}
