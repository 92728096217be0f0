#pragma once
// Copies between the back buffer and memory: the capture of the back buffer (or a rectangle of
// it) into new pixel data, and the blit of a blit source's image into the back buffer.

#include <cstdint>

#include "engine/core/scene/SgRenderer.h"
#include "engine/dx8/SgDX8RenderTarget.h"
#include "platform/d3d8/D3D8.h"

class SgBltSource;
class SgPixelData;

// A rectangle of pixels: left, right, top, bottom.
struct SgDX8PixelRect {
    std::uint32_t left = 0;
    std::uint32_t right = 0;
    std::uint32_t top = 0;
    std::uint32_t bottom = 0;
};

class SgDX8ScreenCopy {
public:
    // The back buffer (or `rectangle` of it, right and bottom inclusive, cut at its edges) as new
    // one-level pixel data in the back buffer's layout, top row first; null when the rectangle
    // starts outside or the back buffer cannot be read. The caller takes the reference.
    static SgPixelData* Capture(const SgDX8RenderTarget& backBuffer, const SgDX8PixelRect* rectangle);
    // The same for a rectangle in fractions of the back buffer (top 1 is the top row), with the
    // rows and columns it covers.
    static SgPixelData* Capture(const SgDX8RenderTarget& backBuffer, const SgRenderer::Rect& rectangle);
    // Copies `image` (or `rectangle` of it, right and bottom exclusive, cut to the source's size)
    // to (x, y) of the back buffer, whatever the current target, cut at the right and bottom
    // edges; nothing when the cut rectangle is empty.
    static void Blit(platform::d3d8::IDirect3DDevice8& device, const SgDX8RenderTarget& backBuffer,
                     platform::d3d8::IDirect3DSurface8* image, const SgBltSource& source,
                     const SgDX8PixelRect* rectangle, std::uint32_t x, std::uint32_t y);
};
