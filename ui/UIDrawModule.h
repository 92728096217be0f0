#pragma once
// UIDrawModule: the UI toolkit's module, and the factory of the textured screen quads through which
// every UI picture and glyph is drawn.

#include <cstdint>

#include "engine/core/object/SgPointer.h"
#include "engine/geometry/shape/SgScreenPolygon.h"
#include "engine/geometry/shape/SgTexCoord.h"
#include "framework/module/TGModule.h"

class SgTexture;

class UIDrawModule : public TGModule {
public:
    // The alpha property flags of UI quads: blending on, source alpha, inverse source alpha.
    static constexpr std::uint16_t kQuadAlphaFlags = 0xED;

    UIDrawModule() = default;

    // Nothing to create: the draw state starts empty.
    void Create(std::int32_t argument) override {}
    // Ends UI drawing: the stack, the view and the layouts' drawing state go back to their start
    // and no renderer is held.
    void Shutdown() override;

    // One screen quad: four vertices at 0, white vertex colours, the texture coordinates given (in
    // the corner order bottom-left, bottom-right, top-right, top-left), the texture as base map
    // (one reference; none for null; modulated, clamped, bilinear), vertex colours as the only
    // colour source with lighting off, and alpha blending with the flags kQuadAlphaFlags.
    static SgPointer<SgScreenPolygon> CreateScreenQuad(SgTexture* texture, const SgTexCoord (&coordinates)[4]);
    // The same with the whole texture: (0, 1), (1, 1), (1, 0), (0, 0).
    static SgPointer<SgScreenPolygon> CreateScreenQuad(SgTexture* texture);
};
