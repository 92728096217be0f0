#pragma once
// A render-target record: the surfaces the renderer draws into and what it knows of them. The
// back buffer has one, each rendered texture one and each rendered cube map one per face.

#include <cstdint>
#include <memory>

#include "engine/dx8/SgDX8PixelFormat.h"
#include "platform/d3d8/D3D8.h"

struct SgDX8RenderTarget {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::unique_ptr<SgDX8PixelFormat> pixelFormat;
    platform::d3d8::IDirect3DSurface8* color = nullptr;  // counted
    platform::d3d8::IDirect3DSurface8* depth = nullptr;  // counted

    // Releases both surfaces (the record stays, empty of them).
    void ReleaseSurfaces() {
        if (color != nullptr) {
            color->Release();
            color = nullptr;
        }
        if (depth != nullptr) {
            depth->Release();
            depth = nullptr;
        }
    }
};
