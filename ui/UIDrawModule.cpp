/*
 * Builds the textured screen quads that UI pictures and glyphs are drawn through, and resets the
 * process-wide drawing state at shutdown. Each quad gets a property bundle with an optional base
 * texture, emissive vertex colours and alpha blending. The one-argument overload supplies
 * whole-texture coordinates.
 */
#include "ui/UIDrawModule.h"

#include <memory>

#include "engine/core/math/SgRGBA.h"
#include "engine/core/math/SgVector3.h"
#include "engine/core/properties/SgAlphaProperty.h"
#include "engine/core/properties/SgPropertyBundle.h"
#include "engine/core/properties/SgTexturingProperty.h"
#include "engine/core/properties/SgVertexColorProperty.h"
#include "engine/geometry/image/SgTexture.h"
#include "ui/TGScene.h"
#include "ui/UIDraw.h"

void UIDrawModule::Shutdown() {
    // The transform stack and view are reset first, and then the layouts' drawing state.
    UIDraw::Reset();
    TGScene::ResetProcessState();
}

SgPointer<SgScreenPolygon> UIDrawModule::CreateScreenQuad(SgTexture* texture, const SgTexCoord (&coordinates)[4]) {
    // Positions start at zero; DrawQuad overwrites them with real corners on every draw.
    const SgVector3 positions[4] = {};
    const SgRGBA white[4] = {SgRGBA(1, 1, 1, 1), SgRGBA(1, 1, 1, 1), SgRGBA(1, 1, 1, 1), SgRGBA(1, 1, 1, 1)};
    SgPointer<SgScreenPolygon> quad(new SgScreenPolygon(4, positions, coordinates, white));
    SgPropertyBundle* bundle = quad->GetPropertyBundle();
    if (texture != nullptr) {
        // The property is held in an SgPointer while being built, and the bundle receives it
        // through ApplyProperty.
        SgPointer<SgTexturingProperty> texturing(new SgTexturingProperty);
        texturing->SetApplyMode(SgTexturingProperty::kDefaultApplyMode);
        texturing->SetMap(SgTexturingProperty::BASE_MAP,
                          std::make_unique<SgTexturingProperty::Map>(texture, 0, SgTexturingProperty::CLAMP_S_CLAMP_T,
                                                                     SgTexturingProperty::FILTER_BILERP));
        bundle->ApplyProperty(texturing.Get());
    }
    SgPointer<SgVertexColorProperty> vertexColors(new SgVertexColorProperty);
    vertexColors->SetSourceMode(SgVertexColorProperty::SOURCE_EMISSIVE);
    vertexColors->SetLightingMode(SgVertexColorProperty::LIGHTING_E);
    bundle->ApplyProperty(vertexColors.Get());
    SgPointer<SgAlphaProperty> alpha(new SgAlphaProperty);
    alpha->SetFlags(kQuadAlphaFlags);
    bundle->ApplyProperty(alpha.Get());
    return quad;
}

SgPointer<SgScreenPolygon> UIDrawModule::CreateScreenQuad(SgTexture* texture) {
    // v is 1 at the two bottom corners and 0 at the two top corners, matching the corner order
    // DrawQuad writes.
    const SgTexCoord whole[4] = {{0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
    return CreateScreenQuad(texture, whole);
}
