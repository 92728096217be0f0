/*
 * Makes a rendered texture that exists only once a renderer has prepared its render target, and
 * returns null otherwise.
 */
#include "engine/geometry/image/SgRenderedTexture.h"

#include <bit>

#include "engine/core/scene/SgRenderer.h"

SgPointer<SgRenderedTexture> SgRenderedTexture::Create(std::uint32_t width, std::uint32_t height, SgRenderer* renderer,
                                                       const FormatPreferences& preferences) {
    // std::has_single_bit rejects 0 as well as sides such as 48, so each side must be 1, 2, 4 and
    // so on.
    if (renderer == nullptr || !std::has_single_bit(width) || !std::has_single_bit(height)) {
        return nullptr;
    }
    SgPointer<SgRenderedTexture> texture = new SgRenderedTexture(width, height);
    texture->SetPreferences(preferences);
    if (!renderer->CreateRenderedTextureData(texture)) {
        return nullptr;  // the texture goes with the last reference
    }
    return texture;
}
