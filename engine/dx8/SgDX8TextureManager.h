#pragma once
// The renderer's device textures and the material cache.
//
// Built so far: construction and the release of what lives in the device's default pool before a
// reset (nothing yet); the rest comes with the draw paths.

#include "platform/d3d8/D3D8.h"

class SgDX8RenderState;
class SgDX8Renderer;

class SgDX8TextureManager {
public:
    // The pointers are not counted: the renderer owns this object and outlives it.
    explicit SgDX8TextureManager(SgDX8Renderer* renderer) : renderer_(renderer) {}

    // Releases every resource of the device's default pool that this object holds, before the
    // device is reset.
    void ReleaseDefaultPool() {}

private:
    [[maybe_unused]] SgDX8Renderer* renderer_;
};
