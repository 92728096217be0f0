// A rendered cube map on the OpenGL backend under the offscreen driver: each face is cleared to a
// colour of its own through the renderer, then the cube map lights two spheres as an environment
// map looked up by their normals. The faces must show in the directions the device layer's face
// order names them (0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z); the picture is kept as a PNG.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/math/SgMatrix3x3.h"
#include "engine/core/math/SgSphereBound.h"
#include "engine/core/math/SgXform.h"
#include "engine/core/properties/SgEffectState.h"
#include "engine/core/properties/SgPropertyBundle.h"
#include "engine/core/properties/SgStencilProperty.h"
#include "engine/core/properties/SgTextureEffect.h"
#include "engine/core/properties/SgZBufferProperty.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/geometry/image/SgRenderedCubeMap.h"
#include "engine/geometry/shape/SgTriShapeData.h"
#include "tests/support/GLRendererTest.h"

namespace sg_dx8_cube_map_gl_test {

namespace {

using halvorn::test::Rgb;

// A sphere of `radius` around `centre` with outward normals, in rings and segments.
SgPointer<SgTriShapeData> Sphere(const SgVector3& centre, float radius) {
    constexpr std::uint32_t kRings = 16;
    constexpr std::uint32_t kSegments = 24;
    constexpr std::uint32_t kVertices = (kRings + 1) * (kSegments + 1);
    constexpr float kPi = 3.14159265f;
    auto positions = std::make_unique<SgVector3[]>(kVertices);
    auto normals = std::make_unique<SgVector3[]>(kVertices);
    for (std::uint32_t ring = 0; ring <= kRings; ++ring) {
        const float polar = kPi * static_cast<float>(ring) / kRings;
        for (std::uint32_t segment = 0; segment <= kSegments; ++segment) {
            const float around = 2.0f * kPi * static_cast<float>(segment) / kSegments;
            const SgVector3 n(std::sin(polar) * std::cos(around), std::cos(polar), std::sin(polar) * std::sin(around));
            const std::uint32_t i = ring * (kSegments + 1) + segment;
            normals[i] = n;
            positions[i] = SgVector3(centre.x + radius * n.x, centre.y + radius * n.y, centre.z + radius * n.z);
        }
    }
    constexpr std::uint32_t kTriangles = kRings * kSegments * 2;
    auto list = std::make_unique<std::uint16_t[]>(3 * kTriangles);
    std::uint16_t* out = list.get();
    for (std::uint32_t ring = 0; ring < kRings; ++ring) {
        for (std::uint32_t segment = 0; segment < kSegments; ++segment) {
            const auto a = static_cast<std::uint16_t>(ring * (kSegments + 1) + segment);
            const auto b = static_cast<std::uint16_t>(a + kSegments + 1);
            for (const std::uint16_t index :
                 {a, b, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 1), b,
                  static_cast<std::uint16_t>(b + 1)}) {
                *out++ = index;
            }
        }
    }
    return SgPointer<SgTriShapeData>(new SgTriShapeData(kVertices, std::move(positions), std::move(normals), nullptr,
                                                        nullptr, kTriangles, std::move(list)));
}

// A cube-map environment effect whose projection carries the world normal to the lookup vector.
SgPointer<SgTextureEffect> Environment(SgTexture* cubeMap, const SgMatrix3x3& projection) {
    SgPointer<SgTextureEffect> effect(new SgTextureEffect);
    effect->SetTextureMode(SgTextureEffect::ENVIRONMENT_MAP);
    effect->SetTextureCoordGen(SgTextureEffect::DIFFUSE_CUBE_MAP);
    effect->SetTexture(cubeMap);
    effect->SetModelProjectionMatrix(projection);
    effect->ComputeWorldTransform();
    return effect;
}

class SgDX8CubeMapGLTest : public halvorn::test::GLRendererTest {};

TEST_F(SgDX8CubeMapGLTest, EachFacesColourShowsInTheDirectionItsNumberNames) {
    SgDX8Renderer* renderer = renderer_.Get();
    SgPointer<SgRenderedCubeMap> cubeMap = SgRenderedCubeMap::Create(64, renderer, {5, 0, 0});
    ASSERT_NE(cubeMap.Get(), nullptr);
    // +x red, -x green, +y blue, -y yellow, +z magenta, -z cyan.
    const float faceColours[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
    for (std::uint32_t face = 0; face < SgRenderedCubeMap::kFaceCount; ++face) {
        ASSERT_TRUE(cubeMap->SetCurrentFace(face));
        ASSERT_TRUE(renderer->SetRenderTarget(cubeMap.Get()));
        renderer->SetBackgroundColor(faceColours[face][0], faceColours[face][1], faceColours[face][2]);
        renderer->ClearBuffer(nullptr, SgRenderer::kClearColor | SgRenderer::kClearDepth);
    }
    ASSERT_TRUE(renderer->SetRenderTarget(nullptr));
    LookDownZ();
    renderer->SetBackgroundColor(0.0f, 0.0f, 0.0f);
    renderer->ClearBuffer(nullptr, SgRenderer::kClearColor | SgRenderer::kClearDepth);

    // Unlit black spheres (no light shines) to which the environment map's colour is added. The
    // left one looks the cube map up by its world normals; the right one with z reversed, so that
    // the face behind the camera shows in its middle.
    SgPointer<SgPropertyBundle> bundle(new SgPropertyBundle);
    auto* z = new SgZBufferProperty;
    z->SetZBufferTest(true);
    z->SetZBufferWrite(true);
    bundle->ApplyProperty(z);
    auto* stencil = new SgStencilProperty;
    stencil->SetDrawMode(SgStencilProperty::DrawMode(3));  // both windings
    bundle->ApplyProperty(stencil);
    SgPointer<SgTriShapeData> left = Sphere(SgVector3(-1.3f, 0.0f, 6.0f), 1.0f);
    SgPointer<SgTriShapeData> right = Sphere(SgVector3(1.3f, 0.0f, 6.0f), 1.0f);
    SgPointer<SgEffectState> plain(new SgEffectState);
    plain->AddEffect(Environment(cubeMap.Get(), SgMatrix3x3(1, 0, 0, 0, 1, 0, 0, 0, 1)).Get());
    SgPointer<SgEffectState> reversed(new SgEffectState);
    reversed->AddEffect(Environment(cubeMap.Get(), SgMatrix3x3(1, 0, 0, 0, 1, 0, 0, 0, -1)).Get());

    renderer->BeginFrame(nullptr);
    ASSERT_TRUE(renderer->IsInFrame());
    renderer->SetRenderState(bundle.Get(), plain.Get());
    renderer->DrawTriShape(left.Get(), nullptr, SgXform(), SgSphereBound());
    renderer->SetRenderState(bundle.Get(), reversed.Get());
    renderer->DrawTriShape(right.Get(), nullptr, SgXform(), SgSphereBound());
    renderer->EndFrame();
    renderer->SetRenderState(nullptr, nullptr);
    ReadBack("renderer-cubemap");
    renderer->DisplayFrame();

    // Where the spheres' normals point (x, y, z), worked out through the camera (pixel = 64 + 128
    // x / z across, 64 - 128 y / z down, of the surface point): on the left sphere (0, 0, -1) at
    // (31, 64), and (-0.85, 0, -0.53), (0.85, 0, -0.53), (0, 0.85, -0.53), (0, -0.85, -0.53) at
    // (14, 64), (53, 64), (34, 44) and (34, 84); on the right one (0, 0, -1) at (97, 64).
    ExpectPixel(31, 64, {0, 255, 255});  // -z: face 5
    ExpectPixel(14, 64, {0, 255, 0});    // -x: face 1
    ExpectPixel(53, 64, {255, 0, 0});    // +x: face 0
    ExpectPixel(34, 44, {0, 0, 255});    // +y: face 2
    ExpectPixel(34, 84, {255, 255, 0});  // -y: face 3
    ExpectPixel(97, 64, {255, 0, 255});  // z reversed: face 4
    ExpectPixel(64, 8, {0, 0, 0});       // background
}

}  // namespace

}  // namespace sg_dx8_cube_map_gl_test
