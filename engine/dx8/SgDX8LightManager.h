#pragma once
// The renderer's device lights, material sources and ambient colour: the engine's lights of an
// effect state become device lights (re-described only when a light's revision changes), the
// lights of the previous object are switched off, and ambient lights add up to the ambient state.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/d3d8/D3D8.h"

class SgDX8RenderState;
class SgDynamicEffect;
class SgEffectState;
class SgLight;
class SgTexturingProperty;
class SgVertexColorProperty;

class SgDX8LightManager {
public:
    // The pointers are not counted: the renderer owns this object and outlives it.
    SgDX8LightManager(SgDX8RenderState* renderState, platform::d3d8::IDirect3DDevice8* device)
        : renderState_(renderState), device_(device) {}

    // The device light of an engine light (ambient lights have none).
    static platform::d3d8::D3DLIGHT8 Convert(const SgLight& light);

    // Once per draw: lighting on or off, material sources, and the lights and ambient of `effects`.
    void SetState(const SgEffectState* effects, const SgTexturingProperty* texturing,
                  const SgVertexColorProperty* vertexColor);
    // A new frame: every light still on is switched off and the last state forgotten.
    void BeginFrame();
    // The light of this effect index is going away: its device light is switched off and forgotten.
    void RemoveLight(std::uint32_t index);
    // Before a reset: every light is switched off and forgotten.
    void ReleaseDefaultPool();
    // After a reset: ambient 0, lighting off, material sources from the material.
    void RestoreState();

    std::uint32_t GetEnabledCount() const { return static_cast<std::uint32_t>(enabled_.size()); }

private:
    struct Record {
        platform::d3d8::D3DLIGHT8 light{};
        std::uint32_t revision = 0;
        bool described = false;
    };

    void DisableAll();

    SgDX8RenderState* renderState_;
    platform::d3d8::IDirect3DDevice8* device_;
    std::unordered_map<std::uint32_t, Record> records_;
    std::vector<std::uint32_t> enabled_;
    const SgEffectState* lastEffects_ = nullptr;
    bool lastLightsWanted_ = false;
    bool stateApplied_ = false;
    std::uint32_t sourceMode_ = 0xFFFFFFFF;
};
