// Multi-texturing drawn through the renderer on the OpenGL backend under the offscreen driver:
// base, detail and dark maps in one pass, a decal and a glow map in passes of their own, and a
// projected light (plain, and clipped by a plane) multiplied by the base in a second pass, and a
// texture the renderer drew into shown on a quad. Pixels are read back at chosen points and the
// picture is kept as a PNG.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math/SgRGBA.h"
#include "engine/core/math/SgSphereBound.h"
#include "engine/core/math/SgXform.h"
#include "engine/core/properties/SgEffectState.h"
#include "engine/core/properties/SgPropertyBundle.h"
#include "engine/core/properties/SgStencilProperty.h"
#include "engine/core/properties/SgTextureEffect.h"
#include "engine/core/properties/SgTexturingProperty.h"
#include "engine/core/properties/SgZBufferProperty.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/geometry/image/SgPixelData.h"
#include "engine/geometry/image/SgPixelLayout.h"
#include "engine/geometry/image/SgRenderedTexture.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "engine/geometry/shape/SgTexCoord.h"
#include "engine/geometry/shape/SgTriShapeData.h"
#include "tests/support/GLRendererTest.h"

namespace sg_dx8_textured_scene_gl_test {

namespace {

using namespace platform::d3d8;

// A white quad from (x0, y0) to (x1, y1) at depth z with texture coordinates 0..1.
SgPointer<SgTriShapeData> Quad(float x0, float y0, float x1, float y1, float z) {
    auto v = std::make_unique<SgVector3[]>(4);
    v[0] = SgVector3(x0, y0, z), v[1] = SgVector3(x1, y0, z), v[2] = SgVector3(x1, y1, z), v[3] = SgVector3(x0, y1, z);
    auto c = std::make_unique<SgRGBA[]>(4);
    auto uv = std::make_unique<SgTexCoord[]>(4);
    const float corners[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int i = 0; i < 4; ++i) {
        c[i] = SgRGBA(1, 1, 1, 1);
        uv[i] = SgTexCoord{corners[i][0], corners[i][1]};
    }
    auto list = std::make_unique<std::uint16_t[]>(6);
    const std::uint16_t order[6] = {0, 1, 2, 0, 2, 3};
    std::copy(order, order + 6, list.get());
    SgPointer<SgTriShapeData> shape(
        new SgTriShapeData(4, std::move(v), nullptr, std::move(c), std::move(uv), 2, std::move(list)));
    shape->SetTextureSets(1);
    return shape;
}

// A texture of `width` x 1 texels in red, green, blue, alpha byte order, one level.
SgPointer<SgSourceTexture> Texture(std::initializer_list<std::array<std::uint8_t, 4>> texels) {
    SgPointer<SgPixelData> pixels =
        SgPixelData::Create(static_cast<std::uint32_t>(texels.size()), 1, SgPixelLayout::RGBA32, 1);
    std::uint8_t* out = pixels->GetLevelPixels(0).data();
    for (const auto& texel : texels)
        out = std::copy(texel.begin(), texel.end(), out);
    return SgSourceTexture::CreateFromPixelData(pixels.Get(), SgTexture::FormatPreferences{2, 0, 3});
}

std::unique_ptr<SgTexturingProperty::Map> MapOf(SgTexture* texture) {
    return std::make_unique<SgTexturingProperty::Map>(texture, 0, SgTexturingProperty::CLAMP_S_CLAMP_T,
                                                      SgTexturingProperty::FILTER_NEAREST);
}

using halvorn::test::Rgb;

class SgDX8TexturedSceneGLTest : public halvorn::test::GLRendererTest {
protected:
    // A bundle with the z-buffer on (less or equal, so later passes draw over the first), both
    // windings drawn, and `texturing`.
    static SgPointer<SgPropertyBundle> Bundle(SgTexturingProperty* texturing) {
        SgPointer<SgPropertyBundle> bundle(new SgPropertyBundle);
        auto* z = new SgZBufferProperty;
        z->SetZBufferTest(true);
        z->SetZBufferWrite(true);
        z->SetTestFunction(SgZBufferProperty::TestFunction(3));
        bundle->ApplyProperty(z);
        auto* stencil = new SgStencilProperty;
        stencil->SetDrawMode(SgStencilProperty::DrawMode(3));
        bundle->ApplyProperty(stencil);
        bundle->ApplyProperty(texturing);
        return bundle;
    }
};

TEST_F(SgDX8TexturedSceneGLTest, MapsDecalsGlowAndProjectedLightsBlendAsTheirPassesSay) {
    SgDX8Renderer* renderer = renderer_.Get();
    // The viewport is taken in pixels of the target current when the camera is set, so the camera is
    // set again after every change of target.
    const auto setCamera = [this] { LookDownZ(); };
    const SgXform identity;
    const SgSphereBound bound;

    // Centre: a 64 x 64 rendered texture, blue with a red top-left quarter drawn through the
    // renderer, shown on a quad; the red corner must come out top left.
    SgPointer<SgRenderedTexture> rendered = SgRenderedTexture::Create(64, 64, renderer, {5, 0, 0});
    ASSERT_NE(rendered.Get(), nullptr);
    {
        SgPointer<SgTexturingProperty> redMap(new SgTexturingProperty);
        SgPointer<SgSourceTexture> red = Texture({{255, 0, 0, 255}});
        redMap->SetMap(SgTexturingProperty::BASE_MAP, MapOf(red.Get()));
        SgPointer<SgPropertyBundle> redBundle = Bundle(redMap.Get());
        SgPointer<SgTriShapeData> corner = Quad(-2.5f, 0.0f, 0.0f, 2.5f, 5.0f);
        ASSERT_TRUE(renderer->SetRenderTarget(rendered.Get()));
        setCamera();
        renderer->SetBackgroundColor(0.0f, 0.0f, 1.0f);
        renderer->ClearBuffer(nullptr, SgRenderer::kClearColor | SgRenderer::kClearDepth);
        renderer->BeginFrame(nullptr);
        ASSERT_TRUE(renderer->IsInFrame());
        renderer->SetRenderState(redBundle.Get(), nullptr);
        renderer->DrawTriShape(corner.Get(), nullptr, identity, bound);
        renderer->EndFrame();
        renderer->SetRenderState(nullptr, nullptr);
        ASSERT_TRUE(renderer->SetRenderTarget(nullptr));
    }
    setCamera();
    renderer->SetBackgroundColor(0.0f, 0.0f, 0.0f);
    SgPointer<SgTexturingProperty> shown(new SgTexturingProperty);
    shown->SetMap(SgTexturingProperty::BASE_MAP, MapOf(rendered.Get()));
    SgPointer<SgPropertyBundle> shownBundle = Bundle(shown.Get());
    SgPointer<SgTriShapeData> centre = Quad(-0.45f, -0.45f, 0.45f, 0.45f, 5.0f);

    // Top left: base (200, 100, 50), detail 128 (modulate 2x: about 1) and dark 128 (a half).
    SgPointer<SgTexturingProperty> maps(new SgTexturingProperty);
    SgPointer<SgSourceTexture> base = Texture({{200, 100, 50, 255}});
    SgPointer<SgSourceTexture> detail = Texture({{128, 128, 128, 255}});
    SgPointer<SgSourceTexture> dark = Texture({{128, 128, 128, 255}});
    ASSERT_NE(base.Get(), nullptr);
    maps->SetMap(SgTexturingProperty::BASE_MAP, MapOf(base.Get()));
    maps->SetMap(SgTexturingProperty::DETAIL_MAP, MapOf(detail.Get()));
    maps->SetMap(SgTexturingProperty::DARK_MAP, MapOf(dark.Get()));
    // Top right: blue base, a half-transparent red decal, a green glow added on top.
    SgPointer<SgTexturingProperty> layered(new SgTexturingProperty);
    SgPointer<SgSourceTexture> blue = Texture({{0, 0, 200, 255}});
    SgPointer<SgSourceTexture> decal = Texture({{255, 0, 0, 128}});
    SgPointer<SgSourceTexture> glow = Texture({{0, 60, 0, 255}});
    layered->SetMap(SgTexturingProperty::BASE_MAP, MapOf(blue.Get()));
    layered->SetMap(SgTexturingProperty::DECAL_MAP, MapOf(decal.Get()));
    layered->SetMap(SgTexturingProperty::GLOW_MAP, MapOf(glow.Get()));
    // Bottom left: base (50, 200, 100) under a projected light whose 2 x 1 texture (black, white)
    // is spread along world x so that u = x + 1.75 (0.5 at the quad's middle, x = -1.25).
    SgPointer<SgTexturingProperty> lit(new SgTexturingProperty);
    SgPointer<SgSourceTexture> green = Texture({{50, 200, 100, 255}});
    lit->SetMap(SgTexturingProperty::BASE_MAP, MapOf(green.Get()));
    SgPointer<SgTextureEffect> light(new SgTextureEffect);
    light->SetTextureMode(SgTextureEffect::PROJECTED_LIGHT);
    light->SetTextureCoordGen(SgTextureEffect::WORLD_PARALLEL);
    light->SetTexture(Texture({{0, 0, 0, 255}, {255, 255, 255, 255}}).Get());
    light->SetTextureClamp(SgTexturingProperty::CLAMP_S_CLAMP_T);
    light->SetTextureFilter(SgTexturingProperty::FILTER_NEAREST);
    light->SetModelProjectionMatrix(SgMatrix3x3(1, 0, 0, 0, 0, 0, 0, 0, 0));
    light->SetModelProjectionTranslation(SgVector3(1.75f, 0.5f, 0));
    light->ComputeWorldTransform();
    SgPointer<SgEffectState> lightState(new SgEffectState);
    lightState->AddEffect(light.Get());

    // Bottom right: base (200, 50, 200) under a white projected light clipped by the plane
    // x = 1.25 (normal +x): lit right of the plane only.
    SgPointer<SgTexturingProperty> clipped(new SgTexturingProperty);
    SgPointer<SgSourceTexture> purple = Texture({{200, 50, 200, 255}});
    clipped->SetMap(SgTexturingProperty::BASE_MAP, MapOf(purple.Get()));
    SgPointer<SgTextureEffect> clippedLight(new SgTextureEffect);
    clippedLight->SetTextureMode(SgTextureEffect::PROJECTED_LIGHT);
    clippedLight->SetTexture(Texture({{255, 255, 255, 255}}).Get());
    clippedLight->SetModelProjectionMatrix(SgMatrix3x3(0, 0, 0, 0, 0, 0, 0, 0, 0));
    clippedLight->SetModelProjectionTranslation(SgVector3(0.5f, 0.5f, 0));
    clippedLight->SetClippingPlaneEnable(1);
    clippedLight->SetModelClippingPlane(SgPlaneEq({1, 0, 0}, 1.25f));
    clippedLight->ComputeWorldTransform();
    SgPointer<SgEffectState> clippedState(new SgEffectState);
    clippedState->AddEffect(clippedLight.Get());

    SgPointer<SgTriShapeData> topLeft = Quad(-2.0f, 0.5f, -0.5f, 2.0f, 5.0f);
    SgPointer<SgTriShapeData> topRight = Quad(0.5f, 0.5f, 2.0f, 2.0f, 5.0f);
    SgPointer<SgTriShapeData> bottomLeft = Quad(-2.0f, -2.0f, -0.5f, -0.5f, 5.0f);
    SgPointer<SgPropertyBundle> mapsBundle = Bundle(maps.Get());
    SgPointer<SgPropertyBundle> layeredBundle = Bundle(layered.Get());
    SgPointer<SgPropertyBundle> litBundle = Bundle(lit.Get());
    SgPointer<SgTriShapeData> bottomRight = Quad(0.5f, -2.0f, 2.0f, -0.5f, 5.0f);
    SgPointer<SgPropertyBundle> clippedBundle = Bundle(clipped.Get());

    renderer->ClearBuffer(nullptr, SgRenderer::kClearColor | SgRenderer::kClearDepth);
    renderer->BeginFrame(nullptr);
    ASSERT_TRUE(renderer->IsInFrame());
    renderer->SetRenderState(mapsBundle.Get(), nullptr);
    renderer->DrawTriShape(topLeft.Get(), nullptr, identity, bound);
    renderer->SetRenderState(layeredBundle.Get(), nullptr);
    renderer->DrawTriShape(topRight.Get(), nullptr, identity, bound);
    renderer->SetRenderState(litBundle.Get(), lightState.Get());
    renderer->DrawTriShape(bottomLeft.Get(), nullptr, identity, bound);
    renderer->SetRenderState(clippedBundle.Get(), clippedState.Get());
    renderer->DrawTriShape(bottomRight.Get(), nullptr, identity, bound);
    renderer->SetRenderState(shownBundle.Get(), nullptr);
    renderer->DrawTriShape(centre.Get(), nullptr, identity, bound);
    renderer->EndFrame();
    renderer->SetRenderState(nullptr, nullptr);

    ReadBack("renderer-multitexture");
    renderer->DisplayFrame();

    ExpectPixel(64, 32, {0, 0, 0});  // background
    ExpectPixel(64, 48, {0, 0, 0});
    // Base x detail x 2 x dark: (200, 100, 50) x 1.004 x 0.502.
    ExpectPixel(32, 32, {101, 50, 25});
    // Decal over the base by its alpha (0.502), then the glow added: (128, 60, 100).
    ExpectPixel(96, 32, {128, 60, 100});
    // Projected light: black left of x = -1.25, white right of it, times the base.
    ExpectPixel(20, 96, {0, 0, 0});
    ExpectPixel(43, 96, {50, 200, 100});
    // Clipped light: dark behind the plane (x = 0.8), the base in front of it (x = 1.7).
    ExpectPixel(76, 96, {0, 0, 0});
    ExpectPixel(108, 96, {200, 50, 200});
    // The rendered texture on the centre quad (pixels 53..75 both ways): red top left, blue elsewhere.
    ExpectPixel(58, 58, {255, 0, 0});
    ExpectPixel(70, 58, {0, 0, 255});
    ExpectPixel(58, 70, {0, 0, 255});
    ExpectPixel(70, 70, {0, 0, 255});
}

}  // namespace

}  // namespace sg_dx8_textured_scene_gl_test
