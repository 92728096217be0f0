#include "engine/dx8/SgDX8RenderState.h"

using namespace platform::d3d8;

SgDX8RenderState::SgDX8RenderState(IDirect3DDevice8* device, const D3DCAPS8& caps, bool zBuffer, bool lighting,
                                   bool stencil)
    : device_(device), caps_(caps), zBuffer_(zBuffer), lighting_(lighting), stencil_(stencil) {
    RestoreDefaults();
}

void SgDX8RenderState::RestoreDefaults() {
    renderStates_ = DefaultRenderStates();
    stageStates_ = DefaultStageStates();
}

void SgDX8RenderState::SetRenderState(D3DRENDERSTATETYPE state, std::uint32_t value) {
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
