#pragma once
// The renderer's device lights, material sources and ambient colour.
//
// Built so far: construction and the release of what lives in the device's default pool before a
// reset (nothing yet); the rest comes with the draw paths.

#include "platform/d3d8/D3D8.h"

class SgDX8RenderState;
class SgDX8Renderer;

class SgDX8LightManager {
public:
    // The pointers are not counted: the renderer owns this object and outlives it.
    explicit SgDX8LightManager(SgDX8RenderState* renderState, platform::d3d8::IDirect3DDevice8* device)
        : renderState_(renderState), device_(device) {}

    // Releases every resource of the device's default pool that this object holds, before the
    // device is reset.
    void ReleaseDefaultPool() {}
    // Sends the lights, material sources and ambient again after a device reset.
    void RestoreState() {}

private:
    [[maybe_unused]] SgDX8RenderState* renderState_;
    [[maybe_unused]] platform::d3d8::IDirect3DDevice8* device_;
};
