/*
 * Builds one scene meant to be drawn and checked pixel by pixel. Small helpers build coloured
 * quads and lit strips in the plane x = depth; each receives its arrays through unique_ptr and
 * names its shape. BuildRenderCheckScene hangs these shapes, a blended quad, a fogged quad and one
 * particle under a root that holds the z-buffer, stencil and light. It updates the root, then sets
 * up and updates a camera on that root, and inserts both into the stream.
 */
#include "samples/RenderScenes.h"

#include <memory>

#include "engine/core/object/SgStream.h"
#include "engine/core/properties/SgAlphaProperty.h"
#include "engine/core/properties/SgDirectionalLight.h"
#include "engine/core/properties/SgFogProperty.h"
#include "engine/core/properties/SgMaterialProperty.h"
#include "engine/core/properties/SgStencilProperty.h"
#include "engine/core/properties/SgZBufferProperty.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/particle/SgParticles.h"
#include "engine/geometry/shape/SgTriShape.h"
#include "engine/geometry/shape/SgTriStrips.h"

namespace halvorn::samples {

namespace {

// Fills an array of count copies of value; it is used for per-vertex colours, normals and strip
// lengths.
template <class T>
std::unique_ptr<T[]> Filled(std::size_t count, const T& value) {
    auto array = std::make_unique<T[]>(count);
    for (std::size_t i = 0; i < count; ++i) {
        array[i] = value;
    }
    return array;
}

// A quad in the plane x = depth from (z0, y0) to (z1, y1) in one colour.
SgTriShape* ColoredQuad(const char* name, float z0, float y0, float z1, float y1, float depth, const SgRGBA& color) {
    // Vertices are {x, y, z} with x fixed at depth, so the quad faces a camera looking along +x.
    auto vertices = std::make_unique<SgVector3[]>(4);
    vertices[0] = {depth, y0, z0};
    vertices[1] = {depth, y0, z1};
    vertices[2] = {depth, y1, z1};
    vertices[3] = {depth, y1, z0};
    auto list = std::make_unique<std::uint16_t[]>(6);
    // The index list splits the quad into two triangles that share the diagonal from vertex 0 to
    // vertex 2.
    const std::uint16_t order[6] = {0, 1, 2, 0, 2, 3};
    std::copy(order, order + 6, list.get());
    auto* shape =
        new SgTriShape(4, std::move(vertices), nullptr, Filled<SgRGBA>(4, color), nullptr, 2, std::move(list));
    shape->SetName(name);
    return shape;
}

// Two strips of four vertices side by side from (z0, y0) to (z1, y1), normals towards the camera.
SgTriStrips* LitStrips(float z0, float y0, float z1, float y1, float depth) {
    // zm splits the span in two along z. Each strip's four vertices alternate between y0 and y1,
    // so the two strips of four form four triangles in all.
    const float zm = (z0 + z1) / 2;
    auto vertices = std::make_unique<SgVector3[]>(8);
    const float zs[2][2] = {{z0, zm}, {zm, z1}};
    for (int s = 0; s < 2; ++s) {
        vertices[4 * s + 0] = {depth, y0, zs[s][0]};
        vertices[4 * s + 1] = {depth, y0, zs[s][1]};
        vertices[4 * s + 2] = {depth, y1, zs[s][0]};
        vertices[4 * s + 3] = {depth, y1, zs[s][1]};
    }
    // Both strips are 4 long, and the index list is 0..7, so strip s uses vertices 4s to 4s+3.
    auto lengths = Filled<std::uint16_t>(2, 4);
    auto lists = std::make_unique<std::uint16_t[]>(8);
    for (std::uint16_t i = 0; i < 8; ++i) {
        lists[i] = i;
    }
    // The normals point along -x, back toward the camera at the origin, so the light shining along
    // +x strikes them head-on.
    auto* strips = new SgTriStrips(new SgTriStripsData(8, std::move(vertices), Filled<SgVector3>(8, {-1, 0, 0}),
                                                       nullptr, nullptr, 4, 2, std::move(lengths), std::move(lists)));
    strips->SetName("lit strips");
    auto* material = new SgMaterialProperty;
    // Only the diffuse colour is non-zero, so the strips show green only where the light reaches
    // them.
    material->SetDiffuseColor({0, 1, 0});
    material->SetAmbientColor({0, 0, 0});
    material->SetSpecularColor({0, 0, 0});
    material->SetEmittance({0, 0, 0});
    material->SetAlpha(1.0f);
    strips->AttachProperty(material);
    return strips;
}

}  // namespace

void BuildRenderCheckScene(SgStream& stream) {
    auto* root = new SgNode;
    root->SetName("render check");
    auto* z = new SgZBufferProperty;
    z->SetZBufferTest(true);
    z->SetZBufferWrite(true);
    z->SetTestFunction(SgZBufferProperty::TestFunction(3));  // less or equal
    root->AttachProperty(z);
    auto* stencil = new SgStencilProperty;
    stencil->SetDrawMode(SgStencilProperty::DrawMode(3));  // both windings
    root->AttachProperty(stencil);

    // Unrotated, a directional light shines along +x: straight into the scene.
    auto* light = new SgDirectionalLight;
    light->SetName("sun");
    light->SetDiffuseColor({1, 1, 1});
    light->SetAmbientColor({0, 0, 0});
    light->SetSpecularColor({0, 0, 0});
    // The light is attached both as a child and as an effect of the root.
    root->AttachChild(light);
    root->AttachEffect(light);

    // Right is +z and up is +y, so z from -2 to -0.5 and y from 0.5 to 2 puts the red quad at the
    // top left. The strips fill the same area mirrored to the top right.
    root->AttachChild(ColoredQuad("red", -2.0f, 0.5f, -0.5f, 2.0f, 5.0f, {1, 0, 0, 1}));
    root->AttachChild(LitStrips(0.5f, 0.5f, 2.0f, 2.0f, 5.0f));

    SgTriShape* fogged = ColoredQuad("fogged", -2.0f, -2.0f, -0.5f, -0.5f, 5.0f, {1, 1, 1, 1});
    auto* fog = new SgFogProperty;
    fog->SetFog(true);
    fog->SetDepth(1.0f);
    fog->SetFogColor({1, 0, 1});
    fogged->AttachProperty(fog);
    root->AttachChild(fogged);

    // The glass comes before what it covers: drawn in tree order it would hide the blue.
    SgTriShape* glass = ColoredQuad("glass", 0.3f, -2.2f, 2.2f, -0.3f, 4.5f, {1, 0, 0, 0.5f});
    auto* blend = new SgAlphaProperty;
    blend->SetAlphaBlending(true);
    glass->AttachProperty(blend);
    root->AttachChild(glass);
    root->AttachChild(ColoredQuad("blue", 0.5f, -2.0f, 2.0f, -0.5f, 5.0f, {0, 0, 1, 1}));

    auto centres = std::make_unique<SgVector3[]>(1);
    // The particle sits on the view axis at depth 5, which is the centre of the image.
    centres[0] = {5.0f, 0.0f, 0.0f};
    auto* sparkData = new SgParticlesData(1, std::move(centres), nullptr, Filled<SgRGBA>(1, {1, 1, 0, 1}));
    sparkData->SetRadius(0.4f);
    auto* spark = new SgParticles(sparkData);
    spark->SetName("spark");
    root->AttachChild(spark);
    root->Update(0.0f, false);

    auto* camera = new SgCamera;
    camera->SetName("eye");
    // A half-extent of 0.5 at near distance 1 widens to 0.5 × 5 = 2.5 at depth 5. Every object,
    // reaching at most 2.2 from the centre, therefore falls inside the view.
    camera->SetFrustum(SgViewFrustum{-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 9.0f});
    camera->SetScene(root);
    camera->Update(0.0f, false);
    stream.InsertTopObject(root);
    stream.InsertTopObject(camera);
}

}  // namespace halvorn::samples
