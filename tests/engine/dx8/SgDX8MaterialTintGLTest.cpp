// A lit, textured shape takes its colour from its material: the texture is modulated by the lit
// material colour, and vertex colours stand in for a material colour only where the vertex-colour
// property asks for them and the shape carries them. Drawn through the renderer on the OpenGL
// backend under the offscreen driver. Pixels are read back and the picture
// is kept as a PNG.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

#include "engine/core/math/SgMatrix3x3.h"
#include "engine/core/math/SgRGBA.h"
#include "engine/core/math/SgSphereBound.h"
#include "engine/core/math/SgXform.h"
#include "engine/core/properties/SgAmbientLight.h"
#include "engine/core/properties/SgDirectionalLight.h"
#include "engine/core/properties/SgEffectState.h"
#include "engine/core/properties/SgMaterialProperty.h"
#include "engine/core/properties/SgPropertyBundle.h"
#include "engine/core/properties/SgStencilProperty.h"
#include "engine/core/properties/SgTexturingProperty.h"
#include "engine/core/properties/SgVertexColorProperty.h"
#include "engine/core/properties/SgZBufferProperty.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/geometry/image/SgPixelData.h"
#include "engine/geometry/image/SgPixelLayout.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "engine/geometry/shape/SgTexCoord.h"
#include "engine/geometry/shape/SgTriShapeData.h"
#include "tests/support/GLRendererTest.h"

namespace sg_dx8_material_tint_gl_test {

namespace {

using halvorn::test::Rgb;

// A quad from (x0, y0) to (x1, y1) at depth z facing the camera (normals towards -z), with
// texture coordinates 0..1 and, when `white` is set, white vertex colours.
SgPointer<SgTriShapeData> LitQuad(float x0, float y0, float x1, float y1, float z, bool white) {
    auto v = std::make_unique<SgVector3[]>(4);
    v[0] = SgVector3(x0, y0, z), v[1] = SgVector3(x1, y0, z), v[2] = SgVector3(x1, y1, z), v[3] = SgVector3(x0, y1, z);
    auto n = std::make_unique<SgVector3[]>(4);
    auto uv = std::make_unique<SgTexCoord[]>(4);
    std::unique_ptr<SgRGBA[]> c;
    if (white) {
        c = std::make_unique<SgRGBA[]>(4);
    }
    const float corners[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        n[i] = SgVector3(0, 0, -1);
        uv[i] = SgTexCoord{corners[i][0], corners[i][1]};
        if (white) {
            c[i] = SgRGBA(1, 1, 1, 1);
        }
    }
    auto list = std::make_unique<std::uint16_t[]>(6);
    const std::uint16_t order[6] = {0, 1, 2, 0, 2, 3};
    std::copy(order, order + 6, list.get());
    SgPointer<SgTriShapeData> shape(
        new SgTriShapeData(4, std::move(v), std::move(n), std::move(c), std::move(uv), 2, std::move(list)));
    shape->SetTextureSets(1);
    return shape;
}

// A light grey 1 x 1 texture, as a hull plate's.
SgPointer<SgSourceTexture> GreyTexture() {
    SgPointer<SgPixelData> pixels = SgPixelData::Create(1, 1, SgPixelLayout::RGBA32, 1);
    const std::array<std::uint8_t, 4> grey{220, 220, 220, 255};
    std::copy(grey.begin(), grey.end(), pixels->GetLevelPixels(0).data());
    return SgSourceTexture::CreateFromPixelData(pixels.Get(), SgTexture::FormatPreferences{2, 0, 3});
}

class SgDX8MaterialTintGLTest : public halvorn::test::GLRendererTest {};

TEST_F(SgDX8MaterialTintGLTest, ALitTexturedShapeShowsItsMaterialColourUnlessItsVertexColoursStandInForIt) {
    SgDX8Renderer* renderer = renderer_.Get();
    LookDownZ();

    // A red material as the sample models wear: ambient and diffuse alike, a little specular.
    SgPointer<SgPropertyBundle> bundle(new SgPropertyBundle);
    auto* z = new SgZBufferProperty;
    z->SetZBufferTest(true);
    z->SetZBufferWrite(true);
    bundle->ApplyProperty(z);
    auto* stencil = new SgStencilProperty;
    stencil->SetDrawMode(SgStencilProperty::DrawMode(3));  // both windings
    bundle->ApplyProperty(stencil);
    SgPointer<SgSourceTexture> grey = GreyTexture();
    auto* texturing = new SgTexturingProperty;
    texturing->SetMap(SgTexturingProperty::BASE_MAP,
                      std::make_unique<SgTexturingProperty::Map>(grey.Get(), 0, SgTexturingProperty::CLAMP_S_CLAMP_T,
                                                                 SgTexturingProperty::FILTER_NEAREST));
    bundle->ApplyProperty(texturing);
    auto* material = new SgMaterialProperty;
    material->SetAmbientColor({0.85f, 0.2f, 0.15f});
    material->SetDiffuseColor({0.85f, 0.2f, 0.15f});
    material->SetSpecularColor({0.4f, 0.4f, 0.4f});
    material->SetEmittance({0, 0, 0});
    bundle->ApplyProperty(material);
    // The lower row takes its emission from the vertex colours, as a mission's scene root asks.
    SgPointer<SgPropertyBundle> emitting(new SgPropertyBundle(*bundle));
    auto* fromVertices = new SgVertexColorProperty;
    fromVertices->SetSourceMode(SgVertexColorProperty::SOURCE_EMISSIVE);
    fromVertices->SetLightingMode(SgVertexColorProperty::LIGHTING_E_A_D);
    emitting->ApplyProperty(fromVertices);

    // A soft ambient and a white light shining straight at the quads (along +z).
    SgPointer<SgAmbientLight> ambient(new SgAmbientLight);
    ambient->SetAmbientColor({0.3f, 0.3f, 0.3f});
    ambient->SetDiffuseColor({0, 0, 0});
    SgPointer<SgDirectionalLight> sun(new SgDirectionalLight);
    sun->SetDiffuseColor({1, 1, 1});
    sun->SetAmbientColor({0, 0, 0});
    sun->SetSpecularColor({0, 0, 0});
    sun->SetLocalRotation(SgMatrix3x3(0, 0, -1, 0, 1, 0, 1, 0, 0));
    sun->Update(0.0f, false);
    SgPointer<SgEffectState> lights(new SgEffectState);
    lights->AddEffect(ambient.Get());
    lights->AddEffect(sun.Get());

    // Left without vertex colours, right with white ones; upper row with the default vertex-colour
    // property, lower row with emission from the vertices.
    const SgXform identity;
    const SgSphereBound bound;
    renderer->SetBackgroundColor(0.0f, 0.0f, 0.0f);
    renderer->ClearBuffer(nullptr, SgRenderer::kClearColor | SgRenderer::kClearDepth);
    renderer->BeginFrame(nullptr);
    for (const bool lower : {false, true}) {
        const float y0 = lower ? -2.0f : 0.25f, y1 = lower ? -0.25f : 2.0f;
        SgPointer<SgTriShapeData> bare = LitQuad(-2.0f, y0, -0.25f, y1, 5.0f, false);
        SgPointer<SgTriShapeData> white = LitQuad(0.25f, y0, 2.0f, y1, 5.0f, true);
        renderer->SetRenderState(lower ? emitting.Get() : bundle.Get(), lights.Get());
        renderer->DrawTriShape(bare.Get(), nullptr, identity, bound);
        renderer->DrawTriShape(white.Get(), nullptr, identity, bound);
    }
    renderer->EndFrame();
    renderer->SetRenderState(nullptr, nullptr);
    ReadBack("renderer-material-tint");

    // Lit colour (0.85, 0.2, 0.15) x (0.3 + 1.0), held to 1, times the texture's 220.
    const Rgb red{220, 57, 43};
    ExpectPixel(35, 35, red, 8);
    ExpectPixel(93, 35, red, 8);
    // Without vertex colours the material's own (black) emission holds.
    ExpectPixel(35, 93, red, 8);
    // White vertex colours emit white: the texture shows untinted.
    ExpectPixel(93, 93, {220, 220, 220}, 8);
}

}  // namespace

}  // namespace sg_dx8_material_tint_gl_test
