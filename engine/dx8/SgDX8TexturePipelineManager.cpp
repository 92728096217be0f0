/*
 * Builds the texture pipeline from the device caps and routes each draw to a pass configuration.
 * The constructor stores the stage and texture limits in process-wide statics, turns the address,
 * projection and bump caps into flags, and fills per-kind operation rows and pass blends from the
 * constant tables below. During drawing, SetupDraw picks a configuration: the drawable's own,
 * reached through its renderer-specific data, or else the default. The pass hooks then forward to
 * whichever configuration is current. Stages fetch device textures through GetD3DTexture, which
 * prefers an installed texture source over the texture manager.
 */
#include "engine/dx8/SgDX8TexturePipelineManager.h"

#include <algorithm>

#include "engine/core/properties/SgPropertyBundle.h"
#include "engine/core/properties/SgRendererSpecificProperty.h"
#include "engine/dx8/SgDX8DefaultPassConfiguration.h"
#include "engine/dx8/SgDX8RenderState.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/dx8/SgDX8TextureManager.h"
#include "engine/dx8/SgDX8TexturePass.h"
#include "engine/dx8/SgDX8TextureStage.h"
#include "engine/dx8/SgDX8Trace.h"

using namespace platform::d3d8;

namespace {

constexpr std::uint32_t kLuminanceBumpCap = 0x400000;
constexpr std::uint32_t kBumpCap = 0x200000;

// Operation values per kind: colour operation, argument 1, argument 2, alpha operation,
// argument 1, argument 2. The bump operation of kind 8 is filled in from the device.
constexpr std::uint32_t kDiffuse = D3DTA_DIFFUSE;
constexpr std::uint32_t kCurrent = D3DTA_CURRENT;
constexpr std::uint32_t kTexture = D3DTA_TEXTURE;
// Marks the colour operation of kind 8 in both tables. BuildKindTables overwrites it with
// bumpOperation_, which stays 0 when the device reports neither bump cap.
constexpr std::uint32_t kBumpPlaceholder = 0xFFFFFFFF;

// One row per kind, for a stage that opens its pass. Rows 0, 1, 2, 4 and 6 take the diffuse colour
// as argument 2 for colour and alpha. Rows 3, 5, 7, 8 and 9 take the current colour.
constexpr std::uint32_t kFirst[10][6] = {
    {2, kTexture, kDiffuse, 2, kTexture, kDiffuse},                 // 0
    {4, kTexture, kDiffuse, 4, kTexture, kDiffuse},                 // 1
    {4, kTexture, kDiffuse, 4, kTexture, kDiffuse},                 // 2
    {5, kTexture, kCurrent, 1, kTexture, kCurrent},                 // 3 never first
    {4, kTexture, kDiffuse, 4, kTexture, kDiffuse},                 // 4
    {2, kTexture, kCurrent, 3, kTexture, kCurrent},                 // 5 never first
    {4, kTexture, kDiffuse, 2, kTexture, kDiffuse},                 // 6
    {4, kTexture, kCurrent, 3, kTexture, kCurrent},                 // 7 never first
    {kBumpPlaceholder, kTexture, kCurrent, 1, kTexture, kCurrent},  // 8
    {4, kTexture, kCurrent, 4, kTexture, kCurrent},                 // 9 never first
};
// One row per kind, for a stage that follows another in its pass. Every row combines the texture
// (argument 1) with the current colour (argument 2), so the rows differ only in their two
// operations.
constexpr std::uint32_t kFollowing[10][6] = {
    {7, kTexture, kCurrent, 1, kTexture, kCurrent},                 // 0
    {13, kTexture, kCurrent, 1, kTexture, kCurrent},                // 1
    {4, kTexture, kCurrent, 4, kTexture, kCurrent},                 // 2
    {5, kTexture, kCurrent, 1, kTexture, kCurrent},                 // 3
    {2, kTexture, kCurrent, 2, kTexture, kCurrent},                 // 4
    {2, kTexture, kCurrent, 3, kTexture, kCurrent},                 // 5
    {4, kTexture, kCurrent, 2, kTexture, kCurrent},                 // 6
    {4, kTexture, kCurrent, 3, kTexture, kCurrent},                 // 7
    {kBumpPlaceholder, kTexture, kCurrent, 2, kTexture, kCurrent},  // 8
    {4, kTexture, kCurrent, 4, kTexture, kCurrent},                 // 9
};

struct KindBlend {
    bool on;
    SgAlphaProperty::AlphaFunction source;
    SgAlphaProperty::AlphaFunction destination;
};
// Indexed by the kind of the stage that opens a pass. Rows whose `on` is false still name factors,
// and BuildKindTables copies them as they are.
constexpr KindBlend kBlends[10] = {
    {true, SgAlphaProperty::ALPHA_ONE, SgAlphaProperty::ALPHA_ONE},
    {true, SgAlphaProperty::ALPHA_SRCALPHA, SgAlphaProperty::ALPHA_INVSRCALPHA},
    {true, SgAlphaProperty::ALPHA_ZERO, SgAlphaProperty::ALPHA_SRCCOLOR},
    {false, SgAlphaProperty::ALPHA_SRCALPHA, SgAlphaProperty::ALPHA_INVSRCALPHA},
    {true, SgAlphaProperty::ALPHA_ZERO, SgAlphaProperty::ALPHA_SRCCOLOR},
    {false, SgAlphaProperty::ALPHA_SRCALPHA, SgAlphaProperty::ALPHA_INVSRCALPHA},
    {true, SgAlphaProperty::ALPHA_SRCALPHA, SgAlphaProperty::ALPHA_INVSRCALPHA},
    {false, SgAlphaProperty::ALPHA_SRCALPHA, SgAlphaProperty::ALPHA_INVSRCALPHA},
    {true, SgAlphaProperty::ALPHA_ONE, SgAlphaProperty::ALPHA_ONE},
    {false, SgAlphaProperty::ALPHA_SRCALPHA, SgAlphaProperty::ALPHA_INVSRCALPHA},
};
// The engine's alpha-test function "greater".
constexpr std::uint32_t kTestGreater = 4;

}  // namespace

SgDX8TexturePipelineManager::SgDX8TexturePipelineManager(SgDX8Renderer* renderer, const D3DCAPS8& caps,
                                                         SgDX8RenderState* renderState,
                                                         SgDX8TextureManager* textureManager, bool creationFlag)
    : renderer_(renderer), caps_(caps), renderState_(renderState), textureManager_(textureManager) {
    SgDX8Trace("(Creation): Attempting to create the configurable texture pipeline manager\n");
    // Clamped to 1..8, so a device that reports 0 still gets one stage and no limit passes the
    // eight slots of a pass. The value is static, so the manager built last sets it for the whole
    // process.
    stageLimit_ = std::clamp<std::uint32_t>(caps.MaxTextureBlendStages, 1, 8);
    // This is only a floor: a device that reports 0 simultaneous textures counts as 1.
    textureLimit_ = std::max<std::uint32_t>(caps.MaxSimultaneousTextures, 1);
    if (creationFlag) {
        flags_ |= kCreationFlag;
    }
    if ((caps.TextureAddressCaps & D3DPTADDRESSCAPS_INDEPENDENTUV) != 0) {
        flags_ |= kIndependentUV;
    }
    if ((caps.TextureAddressCaps & D3DPTADDRESSCAPS_CLAMP) != 0) {
        flags_ |= kClampAddressing;
    }
    if ((caps.TextureCaps & D3DPTEXTURECAPS_PROJECTED) != 0) {
        // Projected texturing also replaces the default vertex format, which starts at 2.
        flags_ |= kProjectedTextures;
        defaultVertexFormat_ = 0x103;
    }
    // The luminance cap is tested first, so a device that reports both caps gets the luminance
    // variant.
    if ((caps.TextureOpCaps & kLuminanceBumpCap) != 0) {
        bumpOperation_ = D3DTOP_BUMPENVMAPLUMINANCE;
    } else if ((caps.TextureOpCaps & kBumpCap) != 0) {
        bumpOperation_ = D3DTOP_BUMPENVMAP;
    }
    defaultAlpha_ = new SgAlphaProperty;
    // This must follow the bump test, because kind 8's rows copy bumpOperation_ only at build
    // time.
    BuildKindTables();
    // Created once, after the tables, and held counted in defaultConfiguration_.
    defaultConfiguration_ = new SgDX8DefaultPassConfiguration(*this);
    // Starts with no texture bound on any of the kMaxTextureStages device stages, whatever the
    // render state held before.
    UnbindAllStages();
    SgDX8Trace("(Creation): Configurable texture pipeline manager creation succeeded\n");
}

SgDX8TexturePipelineManager::~SgDX8TexturePipelineManager() {
    UnbindAllStages();
    // Dropping current_ and then the default releases both counted references. When current_ is
    // the default, that object is held by both until the second assignment.
    current_ = nullptr;
    defaultConfiguration_ = nullptr;
}

void SgDX8TexturePipelineManager::BuildKindTables() {
    for (std::uint32_t kind = 0; kind < 10; ++kind) {
        std::copy(std::begin(kFirst[kind]), std::end(kFirst[kind]), firstOperations_[kind]);
        std::copy(std::begin(kFollowing[kind]), std::end(kFollowing[kind]), followingOperations_[kind]);
        // Each manager makes its own ten blend objects. GetKindBlend hands out the same non-const
        // object for every pass of that kind, so a change made to it reaches them all.
        SgAlphaProperty* blend = new SgAlphaProperty;
        blend->SetAlphaBlending(kBlends[kind].on);
        blend->SetSrcBlendMode(kBlends[kind].source);
        blend->SetDestBlendMode(kBlends[kind].destination);
        kindBlends_[kind] = blend;
    }
    // Kind 8's colour operation becomes the device's bump operation, or 0 when the device has no
    // bump support.
    firstOperations_[SgDX8TextureStage::KIND_BUMP][0] = bumpOperation_;
    followingOperations_[SgDX8TextureStage::KIND_BUMP][0] = bumpOperation_;
    // Only the kind-4 blend tests alpha: a pixel passes when its alpha is greater than 128. Its
    // blending and factors come from row 4 of kBlends.
    SgAlphaProperty& tested = *kindBlends_[SgDX8TextureStage::KIND_TESTED_BASE];
    tested.SetAlphaTesting(true);
    tested.SetTestMode(kTestGreater);
    tested.SetTestRef(128);
}

void SgDX8TexturePipelineManager::UnbindAllStages() {
    // With no render state there is nowhere to send the unbinds. Both the constructor and the
    // destructor call this.
    if (renderState_ == nullptr) {
        return;
    }
    for (std::uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
        renderState_->SetTexture(stage, nullptr);
    }
}

void SgDX8TexturePipelineManager::RebuildDefaultConfigurations() {
    // The default is activated first, so it is ready even while a drawable's configuration is
    // current. That configuration is then reactivated. Clearing lastEffectState_ means no effect
    // state counts as already applied.
    defaultConfiguration_->Activate();
    if (current_ != nullptr && current_.Get() != defaultConfiguration_.Get()) {
        current_->Activate();
    }
    lastEffectState_ = nullptr;
}

IDirect3DDevice8* SgDX8TexturePipelineManager::GetDevice() const {
    return renderer_ != nullptr ? renderer_->GetDevice() : nullptr;
}

const std::uint32_t (&SgDX8TexturePipelineManager::GetFirstOperations(std::uint32_t kind) const)[6] {
    // An out-of-range kind reads row 9 instead of running past the table; kind 12, for example,
    // reads row 9.
    return firstOperations_[std::min<std::uint32_t>(kind, 9)];
}

const std::uint32_t (&SgDX8TexturePipelineManager::GetFollowingOperations(std::uint32_t kind) const)[6] {
    return followingOperations_[std::min<std::uint32_t>(kind, 9)];
}

SgAlphaProperty* SgDX8TexturePipelineManager::GetKindBlend(std::uint32_t kind) const {
    return kindBlends_[std::min<std::uint32_t>(kind, 9)].Get();
}

void SgDX8TexturePipelineManager::SetTextureSource(SgDX8TextureSource* source) { textureSource_ = source; }

IDirect3DBaseTexture8* SgDX8TexturePipelineManager::GetD3DTexture(SgTexture* texture, bool& hasMipLevels) {
    // Set false first, so it is false on every path that returns null. The `created` flag reported
    // by the source is read and then dropped.
    hasMipLevels = false;
    bool created = false;
    if (textureSource_ != nullptr) {
        return textureSource_->GetD3DTexture(texture, created, hasMipLevels);
    }
    // With neither a source nor a texture manager the result is null, and SgDX8TextureStage::Apply
    // then leaves that stage unbound.
    return textureManager_ != nullptr ? textureManager_->GetD3DTexture(texture, created, hasMipLevels) : nullptr;
}

std::uint32_t SgDX8TexturePipelineManager::GetFormatKind(SgTexture* texture) {
    if (textureSource_ != nullptr) {
        return textureSource_->GetFormatKind(texture);
    }
    // Uses the same precedence as GetD3DTexture; with no source at all the result is kNoFormat.
    return textureManager_ != nullptr ? textureManager_->GetFormatKind(texture)
                                      : SgDX8DefaultPassConfiguration::kNoFormat;
}

// --- Draw hooks

void SgDX8TexturePipelineManager::BeginFrame() {
    // Repeats the steps of RebuildDefaultConfigurations at the start of each frame.
    defaultConfiguration_->Activate();
    if (current_ != nullptr && current_.Get() != defaultConfiguration_.Get()) {
        current_->Activate();
    }
    lastEffectState_ = nullptr;
}

std::uint32_t SgDX8TexturePipelineManager::SetupDraw(const SgDX8DrawContext& draw) {
    SgDX8PassConfiguration* wanted = defaultConfiguration_.Get();
    // Every link of the chain (properties, renderer-specific property, pass-configuration data,
    // configuration) must be present. Any missing link leaves the default in place.
    if (draw.properties != nullptr) {
        if (const auto* specific = draw.properties->Get<SgRendererSpecificProperty>()) {
            if (const auto* data = dynamic_cast<const SgDX8PassConfigurationData*>(specific->GetRendererData())) {
                if (data->GetConfiguration() != nullptr) {
                    wanted = data->GetConfiguration();
                }
            }
        }
    }
    // Activate runs only when the configuration changes, so a run of draws that share one
    // configuration activates it once. A change also forgets the last effect state.
    if (wanted != current_.Get()) {
        current_ = wanted;
        current_->Activate();
        lastEffectState_ = nullptr;
    }
    return current_->SetupDraw(draw);
}

std::uint32_t SgDX8TexturePipelineManager::FirstPass(const SgDX8DrawContext& draw) {
    // Falls back to the default when no draw was set up, without activating it.
    if (current_ == nullptr) {
        current_ = defaultConfiguration_.Get();
    }
    return current_->FirstPass(draw);
}

std::uint32_t SgDX8TexturePipelineManager::NextPass(const SgDX8DrawContext& draw) {
    // Returns 0 when no configuration is current.
    return current_ != nullptr ? current_->NextPass(draw) : 0;
}

std::uint32_t SgDX8TexturePipelineManager::SetupPass(const SgDX8DrawContext& draw) {
    return current_ != nullptr ? current_->SetupPass(draw) : 0;
}

std::uint32_t SgDX8TexturePipelineManager::FinishDraw(const SgDX8DrawContext& draw) {
    if (current_ == nullptr) {
        current_ = defaultConfiguration_.Get();
    }
    return current_->FinishDraw(draw);
}

// Always sends pixel shader 0, whatever pass or configuration came before.
void SgDX8TexturePipelineManager::ApplyPixelShader() {
    // No configuration carries shaders of its own yet: the fixed-function pipeline draws.
    renderState_->SetPixelShader(0);
}

void SgDX8TexturePipelineManager::ApplyVertexShader(std::uint32_t vertexFormat) {
    // A zero format is not sent, so the vertex shader set last stays in force.
    if (vertexFormat != 0) {
        renderState_->SetVertexShader(vertexFormat);
    }
}

void SgDX8TexturePipelineManager::SetCameraData(const SgVector3& direction, const SgVector3& up, const SgVector3& right,
                                                const SgVector3& location) {
    // Only stored here; configurations and stages read the values back through the camera getters.
    cameraDirection_ = direction;
    cameraUp_ = up;
    cameraRight_ = right;
    cameraLocation_ = location;
}
