#pragma once
// A surface format of the device layer together with the engine pixel layout it stands for, and
// the translations between the two.

#include "engine/geometry/image/SgPixelLayout.h"
#include "platform/d3d8/D3D8Types.h"

class SgDX8PixelFormat {
public:
    // The record of `format` (see FromD3D).
    explicit SgDX8PixelFormat(platform::d3d8::D3DFORMAT format) : format_(format) { FromD3D(layout_, format); }

    platform::d3d8::D3DFORMAT GetD3DFormat() const { return format_; }
    const SgPixelLayout& GetLayout() const { return layout_; }

    // The device format for an engine layout, by kind and bits per pixel: 16-bit true colour by
    // the green width (6 bits R5G6B5, 4 bits A4R4G4B4 with alpha, else the 1-5-5-5 forms), 8 bits
    // unknown, 24-bit with alpha X8R8G8B8 (reported on the debugger output), other sizes the
    // 32-bit forms; palettes P8; DXT1/3/5; bump maps V8U8, L6V5U5 and X8L8V8U8; anything else
    // unknown.
    static platform::d3d8::D3DFORMAT ToD3D(const SgPixelLayout& layout);
    // The engine layout of a device format. R8G8B8 is a 24-bit layout (its rows are 3 bytes a
    // pixel); formats without a row of their own read as 32-bit A8R8G8B8.
    static void FromD3D(SgPixelLayout& layout, platform::d3d8::D3DFORMAT format);

private:
    platform::d3d8::D3DFORMAT format_;
    SgPixelLayout layout_;
};
