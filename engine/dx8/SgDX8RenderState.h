#pragma once
// The renderer's shadow of the device's render and texture-stage states: a state is sent only when
// its value changes. It starts from, and returns to, the device's default table.
//
// Built so far: construction, defaults, shadowed setting and multisample antialiasing. The
// property-bundle translation and the texture-stage bookkeeping are still to come.

#include <cstdint>

#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3D8Defaults.h"

class SgDX8RenderState {
public:
    // `device` is not counted; the renderer outlives its render state.
    SgDX8RenderState(platform::d3d8::IDirect3DDevice8* device, const platform::d3d8::D3DCAPS8& caps, bool zBuffer,
                     bool lighting, bool stencil);

    // The shadow becomes the device's default table (what the device holds after creation and Reset).
    void RestoreDefaults();
    // Sends a state when it differs from the shadow.
    void SetRenderState(platform::d3d8::D3DRENDERSTATETYPE state, std::uint32_t value);
    std::uint32_t GetRenderState(platform::d3d8::D3DRENDERSTATETYPE state) const;
    void SetTextureStageState(std::uint32_t stage, platform::d3d8::D3DTEXTURESTAGESTATETYPE state, std::uint32_t value);
    void SetMultiSampleAntiAlias(bool on) { SetRenderState(platform::d3d8::D3DRS_MULTISAMPLEANTIALIAS, on ? 1 : 0); }

    bool HasStencil() const { return stencil_; }

private:
    platform::d3d8::IDirect3DDevice8* device_;
    [[maybe_unused]] platform::d3d8::D3DCAPS8 caps_;
    [[maybe_unused]] bool zBuffer_;
    [[maybe_unused]] bool lighting_;
    bool stencil_;
    platform::d3d8::RenderStateTable renderStates_{};
    platform::d3d8::StageStateTable stageStates_{};
};
