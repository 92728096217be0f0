/*
 * Copies pixels between the back buffer and memory. Capture locks a rectangle of the back buffer
 * read-only and copies it row by row into new one-level pixel data in the back buffer's layout;
 * the fractional overload turns a fractional rectangle into inclusive pixel bounds and passes them
 * to the pixel overload. Blit cuts a source rectangle to the source's size and to the back
 * buffer's right and bottom edges, then copies it with CopyRects straight onto the back buffer's
 * colour surface, whatever the current target.
 */
#include "engine/dx8/SgDX8ScreenCopy.h"

#include <algorithm>
#include <cstring>

#include "engine/geometry/image/SgBltSource.h"
#include "engine/geometry/image/SgPixelData.h"

using namespace platform::d3d8;

// Fractions are clamped to 0..1 and rows are flipped so that 1 is the top. Example on 640x480 with
// left 0, right 0.5, top 1, bottom 0.5: columns 0..320 and rows 0..240, which become the pixel
// rectangle 0..319 by 0..239, a 320x240 capture. An empty or inverted rectangle gives null.
SgPixelData* SgDX8ScreenCopy::Capture(const SgDX8RenderTarget& backBuffer, const SgRenderer::Rect& rectangle) {
    const auto column = [&](float f) {
        return static_cast<std::uint32_t>(std::clamp(f, 0.0f, 1.0f) * static_cast<float>(backBuffer.width));
    };
    const auto row = [&](float f) {
        return static_cast<std::uint32_t>((1.0f - std::clamp(f, 0.0f, 1.0f)) * static_cast<float>(backBuffer.height));
    };
    const std::uint32_t left = column(rectangle.left);
    const std::uint32_t right = column(rectangle.right);
    const std::uint32_t top = row(rectangle.top);
    const std::uint32_t bottom = row(rectangle.bottom);
    if (right <= left || bottom <= top) {
        return nullptr;
    }
    // Exclusive right and bottom become inclusive, as the pixel overload expects.
    const SgDX8PixelRect pixels{left, right - 1, top, bottom - 1};
    return Capture(backBuffer, &pixels);
}

SgPixelData* SgDX8ScreenCopy::Capture(const SgDX8RenderTarget& backBuffer, const SgDX8PixelRect* rectangle) {
    // Without a colour surface or pixel format there is nothing to read.
    if (backBuffer.color == nullptr || backBuffer.pixelFormat == nullptr) {
        return nullptr;
    }
    const std::uint32_t width = backBuffer.width;
    const std::uint32_t height = backBuffer.height;
    std::uint32_t left = 0;
    std::uint32_t top = 0;
    std::uint32_t w = width;
    std::uint32_t h = height;
    if (rectangle != nullptr) {
        // The start must lie inside the back buffer and the rectangle must not be inverted; a
        // right or bottom past the edge is cut, not refused.
        if (rectangle->left >= width || rectangle->top >= height || rectangle->right < rectangle->left ||
            rectangle->bottom < rectangle->top) {
            return nullptr;
        }
        left = rectangle->left;
        top = rectangle->top;
        // Inclusive right and bottom, cut at the back buffer's edges (64-bit: no wrap at the top).
        w = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(std::uint64_t{rectangle->right} - left + 1, std::uint64_t{width} - left));
        h = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(std::uint64_t{rectangle->bottom} - top + 1, std::uint64_t{height} - top));
    }
    // Zero bytes per pixel is refused, since every row would then copy nothing.
    SgPointer<SgPixelData> pixels = SgPixelData::Create(w, h, backBuffer.pixelFormat->GetLayout(), 1);
    if (pixels == nullptr || pixels->GetBytesPerPixel() == 0) {
        return nullptr;
    }
    D3DSURFACE_DESC desc;
    backBuffer.color->GetDesc(&desc);
    const RECT lockRect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                        static_cast<std::int32_t>(left + w), static_cast<std::int32_t>(top + h)};
    D3DLOCKED_RECT locked;
    if (Failed(backBuffer.color->LockRect(&locked, &lockRect, D3DLOCK_READONLY))) {
        return nullptr;
    }
    // Output rows are packed tightly at rowSize while the source steps by the lock's Pitch, which
    // may be wider.
    const std::uint32_t rowSize = w * pixels->GetBytesPerPixel();
    std::span<std::uint8_t> out = pixels->GetLevelPixels(0);
    for (std::uint32_t i = 0; i < h; ++i) {
        std::memcpy(out.data() + static_cast<std::size_t>(i) * rowSize,
                    static_cast<const std::uint8_t*>(locked.pBits) + static_cast<std::size_t>(i) * locked.Pitch,
                    rowSize);
    }
    backBuffer.color->UnlockRect();
    // The caller takes the one reference.
    SgPixelData* result = pixels.Get();
    // The extra reference keeps the pixels alive when `pixels` releases its own at return.
    result->IncRefCount();
    return result;
}

void SgDX8ScreenCopy::Blit(IDirect3DDevice8& device, const SgDX8RenderTarget& backBuffer, IDirect3DSurface8* image,
                           const SgBltSource& source, const SgDX8PixelRect* rectangle, std::uint32_t x,
                           std::uint32_t y) {
    if (image == nullptr || backBuffer.color == nullptr) {
        return;
    }
    // The bounds are held in 64 bits so that `left + targetWidth - x` cannot wrap.
    const std::uint64_t sourceWidth = source.GetWidth();
    const std::uint64_t sourceHeight = source.GetHeight();
    std::uint64_t left = 0;
    std::uint64_t top = 0;
    std::uint64_t right = sourceWidth;
    std::uint64_t bottom = sourceHeight;
    if (rectangle != nullptr) {
        // Each side is clamped to the source's size; right and bottom are exclusive here, unlike
        // Capture.
        left = std::min<std::uint64_t>(rectangle->left, sourceWidth);
        right = std::min<std::uint64_t>(rectangle->right, sourceWidth);
        top = std::min<std::uint64_t>(rectangle->top, sourceHeight);
        bottom = std::min<std::uint64_t>(rectangle->bottom, sourceHeight);
    }
    // Cut at the back buffer's right and bottom edges; an empty or inverted rectangle (a position
    // past the edge, a source rectangle whose left passes its right) copies nothing.
    const std::uint64_t targetWidth = backBuffer.width;
    const std::uint64_t targetHeight = backBuffer.height;
    if (x >= targetWidth || y >= targetHeight || right <= left || bottom <= top) {
        return;
    }
    // Example: back buffer 640 wide, x 600, source columns 0..100: right becomes min(100, 0 + 640
    // - 600) = 40, so 40 columns are copied.
    right = std::min(right, left + targetWidth - x);
    bottom = std::min(bottom, top + targetHeight - y);
    const RECT copy{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(right),
                    static_cast<std::int32_t>(bottom)};
    const POINT at{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
    device.CopyRects(image, &copy, 1, backBuffer.color, &at);
}
