#pragma once
// A texture whose pixels a renderer draws into (a render target), made only through a renderer
// that accepts it.

#include <cstdint>

#include "engine/core/object/SgPointer.h"
#include "engine/geometry/image/SgTexture.h"

class SgRenderer;

class SgRenderedTexture : public SgTexture {
    SG_DECLARE_CLASS(SgRenderedTexture, SgTexture)

public:
    // A rendered texture of `width` x `height` pixels with the preferences copied, for which
    // `renderer` has prepared a render target. Null, without asking the renderer, when a side is
    // 0 or not a power of two or there is no renderer; null (the texture released) when the
    // renderer cannot prepare it.
    static SgPointer<SgRenderedTexture> Create(std::uint32_t width, std::uint32_t height, SgRenderer* renderer,
                                               const FormatPreferences& preferences);

    // The sizes given at creation.
    std::uint32_t GetWidth() const override { return width_; }
    std::uint32_t GetHeight() const override { return height_; }

protected:
    SgRenderedTexture(std::uint32_t width, std::uint32_t height) : width_(width), height_(height) {}

private:
    std::uint32_t width_;
    std::uint32_t height_;
};
