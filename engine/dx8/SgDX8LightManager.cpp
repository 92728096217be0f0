/*
 * Turns the engine's lights into device lights and keeps the device's lighting, material-source
 * and ambient states in step with each draw. SetState first decides whether lighting is on and
 * where material colours come from. Unless the effect state and light choice match the last
 * applied call, it then switches off the lights in `enabled_` and enables those of the new state.
 * Convert is redone for a light only when its revision differs from its record. BeginFrame,
 * RemoveLight and ReleaseDefaultPool clear `stateApplied_` so the next SetState rebuilds the
 * lights.
 */
#include "engine/dx8/SgDX8LightManager.h"

#include <cfloat>
#include <cmath>
#include <numbers>

#include "engine/core/properties/SgDirectionalLight.h"
#include "engine/core/properties/SgEffectState.h"
#include "engine/core/properties/SgLight.h"
#include "engine/core/properties/SgPointLight.h"
#include "engine/core/properties/SgSpotLight.h"
#include "engine/core/properties/SgTexturingProperty.h"
#include "engine/core/properties/SgVertexColorProperty.h"
#include "engine/dx8/SgDX8RenderState.h"

using namespace platform::d3d8;

namespace {

// Clamps a colour channel to a byte: 0.5 gives 127, 1.2 gives 255, and zero, negatives and NaN
// give 0.
std::uint32_t LightColorByte(float value) {
    if (!(value > 0.0f)) {
        return 0;
    }
    return value >= 1.0f ? 255u : static_cast<std::uint32_t>(value * 255.0f);
}

D3DVECTOR Vector(const SgVector3& v) { return D3DVECTOR{v.x, v.y, v.z}; }

}  // namespace

D3DLIGHT8 SgDX8LightManager::Convert(const SgLight& light) {
    D3DLIGHT8 d;
    const float dimmer = light.GetDimmer();
    // Each colour is scaled by the dimmer; alpha is left at 0.
    const auto scaled = [dimmer](const SgRGB& c) {
        return D3DCOLORVALUE{c.r * dimmer, c.g * dimmer, c.b * dimmer, 0.0f};
    };
    d.Diffuse = scaled(light.GetDiffuseColor());
    d.Specular = scaled(light.GetSpecularColor());
    d.Ambient = scaled(light.GetAmbientColor());
    switch (light.GetEffectType()) {
        case SgDynamicEffect::DIRECTIONAL_LIGHT:
            d.Type = D3DLIGHT_DIRECTIONAL;
            d.Direction = Vector(static_cast<const SgDirectionalLight&>(light).GetWorldDirection());
            break;
        case SgDynamicEffect::POINT_LIGHT:
        case SgDynamicEffect::SPOT_LIGHT: {
            const auto& point = static_cast<const SgPointLight&>(light);
            d.Type = D3DLIGHT_POINT;
            d.Position = Vector(point.GetWorldTranslation());
            d.Attenuation0 = point.GetConstantAttenuation();
            d.Attenuation1 = point.GetLinearAttenuation();
            d.Attenuation2 = point.GetQuadraticAttenuation();
            // The square root of the largest float, so the squared range still fits in a float.
            d.Range = std::sqrt(FLT_MAX);
            if (light.GetEffectType() == SgDynamicEffect::SPOT_LIGHT) {
                const auto& spot = static_cast<const SgSpotLight&>(light);
                d.Type = D3DLIGHT_SPOT;
                d.Direction = Vector(spot.GetWorldDirection());
                // The spot angle times pi/90 gives radians, so an angle of 45 gives pi/2; the
                // inner and outer cones are set equal.
                d.Theta = spot.GetSpotAngle() * std::numbers::pi_v<float> / 90.0f;
                d.Phi = d.Theta;
                d.Falloff = spot.GetSpotExponent();
            }
            break;
        }
        default:
            break;
    }
    return d;
}

void SgDX8LightManager::DisableAll() {
    for (const std::uint32_t index : enabled_) {
        device_->LightEnable(index, 0);
    }
    enabled_.clear();
}

void SgDX8LightManager::SetState(const SgEffectState* effects, const SgTexturingProperty* texturing,
                                 const SgVertexColorProperty* vertexColor) {
    // With apply mode 0 and a base texture, lighting is switched off and no lights or ambient are
    // touched.
    if (texturing != nullptr && texturing->GetApplyMode() == 0 && texturing->GetBaseMap() != nullptr &&
        texturing->GetBaseMap()->GetTexture() != nullptr) {
        renderState_->SetRenderState(D3DRS_LIGHTING, 0);
        return;
    }
    bool lightsWanted = true;
    const std::uint32_t source = vertexColor != nullptr ? static_cast<std::uint32_t>(vertexColor->GetSourceMode()) : 0u;
    if (vertexColor != nullptr && vertexColor->GetLightingMode() == 0) {
        // Under lighting mode 0, source modes other than 0 and 2 switch lighting off; modes 0 and
        // 2 keep lighting on but enable no lights and leave a black ambient.
        if (source != 0 && source != 2) {
            renderState_->SetRenderState(D3DRS_LIGHTING, 0);
            return;
        }
        lightsWanted = false;
        if (renderState_->GetRenderState(D3DRS_EMISSIVEMATERIALSOURCE) == 1) {
            renderState_->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, 0);
            // The sentinel matches no source, so the next call with lighting on rewrites all three
            // material sources.
            sourceMode_ = 0xFFFFFFFF;
        }
    } else if (source != sourceMode_) {
        sourceMode_ = source;
        // Source 1 takes the emissive colour from the vertices, and source 2 takes the ambient and
        // diffuse colours from them; source 0 takes every colour from the material.
        renderState_->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, source == 1 ? 1 : 0);
        renderState_->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, source == 2 ? 1 : 0);
        renderState_->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, source == 2 ? 1 : 0);
    }
    renderState_->SetRenderState(D3DRS_LIGHTING, 1);

    // With the same effect state and the same light choice as the last applied call, the lights
    // and ambient set then still stand.
    if (stateApplied_ && effects == lastEffects_ && lightsWanted == lastLightsWanted_) {
        return;
    }
    stateApplied_ = true;
    lastEffects_ = effects;
    lastLightsWanted_ = lightsWanted;
    DisableAll();
    float ambient[3] = {0.0f, 0.0f, 0.0f};
    if (lightsWanted && effects != nullptr) {
        for (const auto& effect : effects->GetLights()) {
            const SgDynamicEffect* e = effect.Get();
            if (e == nullptr || e->GetEffectType() >= SgDynamicEffect::kFirstNonLight || !e->GetSwitch()) {
                continue;
            }
            const auto* light = static_cast<const SgLight*>(e);
            const float dimmer = light->GetDimmer();
            // Lights dimmed below 0.01, or with a NaN dimmer, are left off.
            if (!(dimmer >= 0.01f)) {
                continue;
            }
            if (e->GetEffectType() == SgDynamicEffect::AMBIENT_LIGHT) {
                const SgRGB& c = light->GetAmbientColor();
                ambient[0] += dimmer * c.r;
                ambient[1] += dimmer * c.g;
                ambient[2] += dimmer * c.b;
                continue;
            }
            // Records are keyed by effect index, which is also the device light index; a new
            // record has `described` false, so it is converted here.
            Record& record = records_[e->GetIndex()];
            if (!record.described || record.revision != e->GetRevision()) {
                record.light = Convert(*light);
                record.revision = e->GetRevision();
                record.described = true;
                device_->SetLight(e->GetIndex(), &record.light);
            }
            // Enabled on every rebuild, since DisableAll has just switched it off.
            device_->LightEnable(e->GetIndex(), 1);
            enabled_.push_back(e->GetIndex());
        }
    }
    // Ambient lights are summed per channel before clamping and packed with an opaque alpha; for
    // example, red 0.6 + 0.6 gives 0xFFFF0000.
    renderState_->SetRenderState(D3DRS_AMBIENT, 0xFF000000u | LightColorByte(ambient[0]) << 16 |
                                                    LightColorByte(ambient[1]) << 8 | LightColorByte(ambient[2]));
}

void SgDX8LightManager::BeginFrame() {
    DisableAll();
    lastEffects_ = nullptr;
    stateApplied_ = false;
}

void SgDX8LightManager::RemoveLight(std::uint32_t index) {
    for (auto it = enabled_.begin(); it != enabled_.end(); ++it) {
        if (*it == index) {
            device_->LightEnable(index, 0);
            enabled_.erase(it);
            break;
        }
    }
    records_.erase(index);
    // The effect state that held the light may be reused at the same address.
    stateApplied_ = false;
}

void SgDX8LightManager::ReleaseDefaultPool() {
    DisableAll();
    // Dropping the records makes every light be described to the device again after the reset.
    records_.clear();
    lastEffects_ = nullptr;
    stateApplied_ = false;
}

void SgDX8LightManager::RestoreState() {
    renderState_->SetRenderState(D3DRS_AMBIENT, 0);
    renderState_->SetRenderState(D3DRS_LIGHTING, 0);
    renderState_->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, 0);
    renderState_->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, 0);
    renderState_->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, 0);
    // Forgets the kept source mode, so the next lit draw writes the material sources again.
    sourceMode_ = 0xFFFFFFFF;
}
