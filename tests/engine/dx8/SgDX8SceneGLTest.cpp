// A small scene drawn through the renderer on the OpenGL backend under the offscreen driver: an
// unlit vertex-coloured shape, a lit strip set, a fogged shape and an alpha-blended shape over an
// opaque one. Pixels are read back at chosen points and the picture is kept as a PNG.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/SgAlphaProperty.h"
#include "engine/core/SgDirectionalLight.h"
#include "engine/core/SgEffectState.h"
#include "engine/core/SgFogProperty.h"
#include "engine/core/SgMaterialProperty.h"
#include "engine/core/SgPropertyBundle.h"
#include "engine/core/SgRGBA.h"
#include "engine/core/SgSphereBound.h"
#include "engine/core/SgStencilProperty.h"
#include "engine/core/SgXform.h"
#include "engine/core/SgZBufferProperty.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/geometry/SgTexCoord.h"
#include "engine/geometry/SgTriShapeData.h"
#include "engine/geometry/SgTriStripsData.h"
#include "platform/PngFile.h"
#include "platform/Window.h"
#include "platform/d3d8/D3D8Library.h"
#include "tests/support/EngineTest.h"

namespace {

using namespace platform::d3d8;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

constexpr std::uint32_t kSize = 128;

// A quad from (x0, y0) to (x1, y1) at depth z, in one colour, as two counter-clockwise triangles.
SgPointer<SgTriShapeData> Quad(float x0, float y0, float x1, float y1, float z, const SgRGBA& color) {
    auto v = std::make_unique<SgVector3[]>(4);
    v[0] = SgVector3(x0, y0, z), v[1] = SgVector3(x1, y0, z), v[2] = SgVector3(x1, y1, z), v[3] = SgVector3(x0, y1, z);
    auto c = std::make_unique<SgRGBA[]>(4);
    for (int i = 0; i < 4; ++i)
        c[i] = color;
    auto list = std::make_unique<std::uint16_t[]>(6);
    const std::uint16_t order[6] = {0, 1, 2, 0, 2, 3};
    std::copy(order, order + 6, list.get());
    return SgPointer<SgTriShapeData>(
        new SgTriShapeData(4, std::move(v), nullptr, std::move(c), nullptr, 2, std::move(list)));
}

// Two strips of four vertices side by side from (x0, y0) to (x1, y1), facing the camera.
SgPointer<SgTriStripsData> Strips(float x0, float y0, float x1, float y1, float z) {
    const float xm = (x0 + x1) / 2;
    auto v = std::make_unique<SgVector3[]>(8);
    auto n = std::make_unique<SgVector3[]>(8);
    const float xs[2][2] = {{x0, xm}, {xm, x1}};
    for (int s = 0; s < 2; ++s) {
        v[4 * s + 0] = SgVector3(xs[s][0], y0, z);
        v[4 * s + 1] = SgVector3(xs[s][1], y0, z);
        v[4 * s + 2] = SgVector3(xs[s][0], y1, z);
        v[4 * s + 3] = SgVector3(xs[s][1], y1, z);
    }
    for (int i = 0; i < 8; ++i)
        n[i] = SgVector3(0, 0, -1);
    auto lengths = std::make_unique<std::uint16_t[]>(2);
    lengths[0] = lengths[1] = 4;
    auto lists = std::make_unique<std::uint16_t[]>(8);
    for (std::uint16_t i = 0; i < 8; ++i)
        lists[i] = i;
    return SgPointer<SgTriStripsData>(new SgTriStripsData(8, std::move(v), std::move(n), nullptr, nullptr, 4, 2,
                                                          std::move(lengths), std::move(lists)));
}

struct Rgb {
    int r, g, b;
};

class SgDX8SceneGLTest : public halvorn::test::EngineTest {
protected:
    void SetUp() override {
        SgProperty::CreateDefaults();
        EngineTest::SetUp();
    }

    // A bundle with the z-buffer on and both windings drawn, plus `extra`.
    static SgPointer<SgPropertyBundle> Bundle(std::initializer_list<SgProperty*> extra) {
        SgPointer<SgPropertyBundle> bundle(new SgPropertyBundle);
        auto* z = new SgZBufferProperty;
        z->SetZBufferTest(true);
        z->SetZBufferWrite(true);
        z->SetTestFunction(SgZBufferProperty::TestFunction(3));  // less or equal
        bundle->ApplyProperty(z);
        auto* stencil = new SgStencilProperty;
        stencil->SetDrawMode(SgStencilProperty::DrawMode(3));
        bundle->ApplyProperty(stencil);
        for (SgProperty* p : extra)
            bundle->ApplyProperty(p);
        return bundle;
    }

    std::vector<std::uint8_t> pixels_;
    std::uint32_t pitch_ = 0;

    Rgb At(std::uint32_t x, std::uint32_t y) const {
        const std::uint8_t* p = pixels_.data() + y * pitch_ + x * 4;
        return Rgb{p[2], p[1], p[0]};
    }
    void ExpectPixel(std::uint32_t x, std::uint32_t y, Rgb want, int tolerance = 4) const {
        const Rgb got = At(x, y);
        EXPECT_TRUE(std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
                    std::abs(got.b - want.b) <= tolerance)
            << "pixel (" << x << ", " << y << ") is " << got.r << " " << got.g << " " << got.b << ", wanted " << want.r
            << " " << want.g << " " << want.b;
    }
};

TEST_F(SgDX8SceneGLTest, ASceneOfShapesStripsLightFogAndBlendingDrawsWhereItShould) {
    if (kSanitized) {
        GTEST_SKIP() << "the software rasteriser is tested in the unsanitised build";
    }
    platform::d3d8::SelectBackend(nullptr);
    platform::UniqueWindow window = platform::CreateWindow("Halvorn", kSize, kSize, true);
    ASSERT_NE(window, nullptr);
    SgPointer<SgDX8Renderer> renderer =
        SgDX8Renderer::Create(0, 0, 0, window.get(), window.get(), 0, 0, 0, 0, 1, 0, 0, 1, 0);
    ASSERT_NE(renderer.Get(), nullptr) << SgDX8Renderer::GetFailureText();

    // Looking down +z; at depth 5 the view spans -2.5..2.5 both ways. Near 1, far 9.
    renderer->SetCameraData(SgVector3(0, 0, 0), SgVector3(0, 0, 1), SgVector3(0, 1, 0), SgVector3(1, 0, 0),
                            SgViewFrustum{-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 9.0f}, SgRenderer::Rect{});
    renderer->SetBackgroundColor(0.0f, 0.0f, 0.25f);

    // One white directional light shining along +z, into the scene.
    SgPointer<SgDirectionalLight> light(new SgDirectionalLight);
    light->SetLocalRotation(SgMatrix3x3(0, 0, -1, 0, 1, 0, 1, 0, 0));
    light->SetDiffuseColor(SgRGB(1, 1, 1));
    light->SetAmbientColor(SgRGB(0, 0, 0));
    light->SetSpecularColor(SgRGB(0, 0, 0));
    light->Update(0.0f, false);
    SgPointer<SgEffectState> lit(new SgEffectState);
    lit->AddEffect(light.Get());

    SgPointer<SgTriShapeData> red = Quad(-2.0f, 0.5f, -0.5f, 2.0f, 5.0f, SgRGBA(1, 0, 0, 1));
    SgPointer<SgTriStripsData> green = Strips(0.5f, 0.5f, 2.0f, 2.0f, 5.0f);
    SgPointer<SgTriShapeData> fogged = Quad(-2.0f, -2.0f, -0.5f, -0.5f, 5.0f, SgRGBA(1, 1, 1, 1));
    SgPointer<SgTriShapeData> blue = Quad(0.5f, -2.0f, 2.0f, -0.5f, 5.0f, SgRGBA(0, 0, 1, 1));
    SgPointer<SgTriShapeData> glass = Quad(0.3f, -2.2f, 2.2f, -0.3f, 4.5f, SgRGBA(1, 0, 0, 0.5f));

    auto* material = new SgMaterialProperty;
    material->SetDiffuseColor(SgRGB(0, 1, 0));
    material->SetAmbientColor(SgRGB(0, 0, 0));
    material->SetSpecularColor(SgRGB(0, 0, 0));
    material->SetEmittance(SgRGB(0, 0, 0));
    material->SetAlpha(1.0f);
    auto* fog = new SgFogProperty;
    fog->SetFog(true);
    fog->SetDepth(1.0f);
    fog->SetFogColor(SgRGB(1, 0, 1));
    auto* blend = new SgAlphaProperty;
    blend->SetAlphaBlending(true);
    SgPointer<SgPropertyBundle> plain = Bundle({});
    SgPointer<SgPropertyBundle> shiny = Bundle({material});
    SgPointer<SgPropertyBundle> foggy = Bundle({fog});
    SgPointer<SgPropertyBundle> blended = Bundle({blend});

    const SgXform identity;
    const SgSphereBound bound;
    renderer->ClearBuffer(nullptr, SgRenderer::kClearColor | SgRenderer::kClearDepth);
    renderer->BeginFrame(nullptr);
    ASSERT_TRUE(renderer->IsInFrame());
    renderer->SetRenderState(plain.Get(), nullptr);
    renderer->DrawTriShape(red.Get(), nullptr, identity, bound);
    renderer->SetRenderState(shiny.Get(), lit.Get());
    renderer->DrawTriStrips(green.Get(), nullptr, identity, bound);
    renderer->SetRenderState(foggy.Get(), nullptr);
    renderer->DrawTriShape(fogged.Get(), nullptr, identity, bound);
    renderer->SetRenderState(plain.Get(), nullptr);
    renderer->DrawTriShape(blue.Get(), nullptr, identity, bound);
    renderer->SetRenderState(blended.Get(), nullptr);
    renderer->DrawTriShape(glass.Get(), nullptr, identity, bound);
    renderer->EndFrame();
    renderer->SetRenderState(nullptr, nullptr);

    IDirect3DSurface8* back = renderer->GetBackBuffer().color;
    ASSERT_NE(back, nullptr);
    D3DLOCKED_RECT locked;
    ASSERT_EQ(back->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
    pitch_ = static_cast<std::uint32_t>(locked.Pitch);
    pixels_.assign(static_cast<const std::uint8_t*>(locked.pBits),
                   static_cast<const std::uint8_t*>(locked.pBits) + pitch_ * kSize);
    back->UnlockRect();
    const std::filesystem::path folder = std::filesystem::current_path() / ".." / ".." / "screenshots";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "renderer-scene.png").string();
    EXPECT_TRUE(
        platform::WritePngFile(path.c_str(), kSize, kSize, platform::PngPixels::kBGRX8, pixels_.data(), pitch_));
    renderer->DisplayFrame();

    ExpectPixel(64, 64, {0, 0, 64});   // background
    ExpectPixel(32, 32, {255, 0, 0});  // unlit vertex colours
    ExpectPixel(96, 32, {0, 255, 0});  // lit green strips, light straight on
    // Linear fog from near (1) to far (9): half way at depth 5, white into magenta.
    ExpectPixel(32, 96, {255, 128, 255}, 8);
    // Half-transparent red over opaque blue.
    ExpectPixel(96, 96, {128, 0, 127}, 6);
}

}  // namespace
