#pragma once
// The renderer's 16-bit index buffers and their temporary point-quad and line-pair buffers.
//
// Built so far: construction and the release of what lives in the device's default pool before a
// reset (nothing yet); the rest comes with the draw paths.

#include "platform/d3d8/D3D8.h"

class SgDX8RenderState;
class SgDX8Renderer;

class SgDX8IndexBufferManager {
public:
    // The pointers are not counted: the renderer owns this object and outlives it.
    explicit SgDX8IndexBufferManager(platform::d3d8::IDirect3DDevice8* device) : device_(device) {}

    // Releases every resource of the device's default pool that this object holds, before the
    // device is reset.
    void ReleaseDefaultPool() {}

private:
    [[maybe_unused]] platform::d3d8::IDirect3DDevice8* device_;
};
