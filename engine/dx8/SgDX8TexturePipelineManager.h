#pragma once
// The texture pipeline: stage and pass configurations for multi-texturing.
//
// Built so far: construction and the rebuild of the default configurations after a reset
// (nothing yet); the stage and pass building comes with the texture pipeline.

#include "platform/d3d8/D3D8.h"

class SgDX8RenderState;
class SgDX8Renderer;
class SgDX8TextureManager;

class SgDX8TexturePipelineManager {
public:
    // Process-wide count of texture stages in use; starts at 2.
    static std::uint32_t GetStagesInUse() { return stagesInUse_; }
    static void SetStagesInUse(std::uint32_t count) { stagesInUse_ = count; }

    // The pointers are not counted: the renderer owns this object and outlives it.
    SgDX8TexturePipelineManager(SgDX8Renderer* renderer, const platform::d3d8::D3DCAPS8& caps,
                                SgDX8RenderState* renderState, SgDX8TextureManager* textureManager)
        : renderer_(renderer), caps_(caps), renderState_(renderState), textureManager_(textureManager) {}

    // Rebuilds the default pass configurations after a device reset.
    void RebuildDefaultConfigurations() {}

private:
    static inline std::uint32_t stagesInUse_ = 2;

    [[maybe_unused]] SgDX8Renderer* renderer_;
    [[maybe_unused]] platform::d3d8::D3DCAPS8 caps_;
    [[maybe_unused]] SgDX8RenderState* renderState_;
    [[maybe_unused]] SgDX8TextureManager* textureManager_;
};
