#include "tools/scenewriter/SceneRecipes.h"

#include <cstring>
#include <initializer_list>
#include <string>

#include "engine/core/SgAlphaProperty.h"
#include "engine/core/SgAmbientLight.h"
#include "engine/core/SgCamera.h"
#include "engine/core/SgDirectionalLight.h"
#include "engine/core/SgDitherProperty.h"
#include "engine/core/SgExtraData.h"
#include "engine/core/SgFogProperty.h"
#include "engine/core/SgMaterialProperty.h"
#include "engine/core/SgNode.h"
#include "engine/core/SgPointLight.h"
#include "engine/core/SgRendererSpecificProperty.h"
#include "engine/core/SgShadeProperty.h"
#include "engine/core/SgSpecularProperty.h"
#include "engine/core/SgSpotLight.h"
#include "engine/core/SgStencilProperty.h"
#include "engine/core/SgVertexColorProperty.h"
#include "engine/core/SgWireframeProperty.h"
#include "engine/core/SgZBufferProperty.h"
#include "engine/core/SgStream.h"
#include "engine/core/SgStringExtraData.h"
#include "engine/core/SgVertWeightsExtraData.h"
#include "samples/GeometryScenes.h"

namespace {

SgExtraData* Raw(const char* bytes, SgExtraData* next = nullptr) {
    auto* record = new SgExtraData;
    record->SetData({reinterpret_cast<const std::uint8_t*>(bytes), std::strlen(bytes)});
    record->SetNext(next);
    return record;
}

SgStringExtraData* Text(const char* text, SgExtraData* next = nullptr) {
    auto* record = new SgStringExtraData;
    record->SetString(text);
    record->SetNext(next);
    return record;
}

SgVertWeightsExtraData* Weights(std::span<const float> weights, SgExtraData* next = nullptr) {
    auto* record = new SgVertWeightsExtraData;
    record->SetWeights(weights);
    record->SetNext(next);
    return record;
}

void BuildEmpty(SgStream&) {}

void BuildExtraData(SgStream& stream) { stream.InsertTopObject(Raw("halvorn")); }

void BuildExtraDataChain(SgStream& stream) {
    static constexpr float kWeights[] = {1.0f, 0.5f, 0.25f, 0.0f};
    stream.InsertTopObject(Raw("raw block", Text("text record", Weights(kWeights))));
}

void BuildStrings(SgStream& stream) {
    // Two chains sharing their tail, a record without text, and an empty top-level slot.
    SgExtraData* shared = Text("shared tail");
    stream.InsertTopObject(Text("first", shared));
    stream.InsertTopObject(Text("second", shared));
    stream.InsertTopObject(Text(nullptr));
    stream.InsertTopObject(nullptr);
}

void BuildRenderStates(SgStream& stream) {
    // One property of each render-state kind, each away from its defaults.
    auto* alpha = new SgAlphaProperty;
    alpha->SetAlphaBlending(true);
    alpha->SetDestBlendMode(SgAlphaProperty::ALPHA_ONE);
    alpha->SetAlphaTesting(true);
    alpha->SetTestMode(4);
    alpha->SetTestRef(128);
    auto* dither = new SgDitherProperty;
    dither->SetDithering(true);
    auto* fog = new SgFogProperty;
    fog->SetFog(true);
    fog->SetFogFunction(SgFogProperty::FOG_RANGE_SQ);
    fog->SetDepth(0.5f);
    fog->SetFogColor({0.5f, 0.6f, 0.7f});
    auto* material = new SgMaterialProperty;
    material->SetName("hull");
    material->SetDiffuseColor({0.8f, 0.2f, 0.1f});
    material->SetSpecularColor({1.0f, 1.0f, 1.0f});
    material->SetShininess(24.0f);
    material->SetAlpha(0.75f);
    auto* shade = new SgShadeProperty;
    shade->SetSmooth(false);
    auto* specular = new SgSpecularProperty;
    specular->SetSpecular(true);
    auto* stencil = new SgStencilProperty;
    stencil->SetEnabled(1);
    stencil->SetTestFunction(SgStencilProperty::TEST_ALWAYS);
    stencil->SetReference(1);
    stencil->SetPassAction(SgStencilProperty::ACTION_REPLACE);
    stencil->SetDrawMode(SgStencilProperty::DRAW_BOTH);
    auto* vertexColor = new SgVertexColorProperty;
    vertexColor->SetSourceMode(SgVertexColorProperty::SOURCE_AMB_DIFF);
    auto* wireframe = new SgWireframeProperty;
    wireframe->SetWireframe(true);
    auto* zBuffer = new SgZBufferProperty;
    zBuffer->SetZBufferTest(true);
    zBuffer->SetZBufferWrite(true);
    for (SgObject* property : std::initializer_list<SgObject*>{alpha, dither, fog, material,
                                                               new SgRendererSpecificProperty, shade, specular,
                                                               stencil, vertexColor, wireframe, zBuffer}) {
        stream.InsertTopObject(property);
    }
}

void BuildLights(SgStream& stream) {
    // A room lit by one light of each kind, which hang below it; a table inside the room has a
    // material of its own and names the spot light once more (effect states file it once).
    auto* room = new SgNode;
    room->SetName("room");
    auto* ambient = new SgAmbientLight;
    ambient->SetAmbientColor({0.2f, 0.2f, 0.25f});
    auto* sun = new SgDirectionalLight;
    SgMatrix3x3 down;
    down.SetColumns({0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 0.0f});
    sun->SetLocalRotation(down);
    sun->SetDimmer(0.8f);
    auto* bulb = new SgPointLight;
    bulb->SetLocalTranslation({0.0f, 0.0f, 2.5f});
    bulb->SetDiffuseColor({1.0f, 0.9f, 0.7f});
    bulb->SetQuadraticAttenuation(0.1f);
    auto* lamp = new SgSpotLight;
    lamp->SetLocalTranslation({1.0f, 1.0f, 2.0f});
    lamp->SetLocalRotation(down);
    lamp->SetSpotAngle(30.0f);
    lamp->SetSpotExponent(4.0f);
    for (SgLight* light : {static_cast<SgLight*>(ambient), static_cast<SgLight*>(sun), static_cast<SgLight*>(bulb),
                           static_cast<SgLight*>(lamp)}) {
        room->AttachChild(light);
        room->AttachEffect(light);
    }
    auto* table = new SgNode;
    table->SetName("table");
    auto* wood = new SgMaterialProperty;
    wood->SetDiffuseColor({0.5f, 0.3f, 0.1f});
    table->AttachProperty(wood);
    table->AttachEffect(lamp);
    room->AttachChild(table);
    room->Update(0.0f, false);
    stream.InsertTopObject(room);
}

void BuildSceneGraph(SgStream& stream) {
    // A world node at (5, 0, 0) with a z-buffer property and a sun that lights it all; below it a
    // half-size "left" node with alpha blending, a moving "right" node lit also by a lamp, and a
    // "far" node 100 units out. A camera at the origin looking along +X draws the world.
    auto* world = new SgNode;
    world->SetName("world");
    world->SetLocalTranslation({5.0f, 0.0f, 0.0f});
    world->AttachProperty(new SgZBufferProperty);

    auto* left = new SgNode;
    left->SetName("left");
    left->SetLocalTranslation({0.0f, 0.0f, -1.0f});
    left->SetLocalScale(0.5f);
    auto* blend = new SgAlphaProperty;
    blend->SetAlphaBlending(true);
    left->AttachProperty(blend);

    auto* right = new SgNode;
    right->SetName("right");
    right->SetLocalTranslation({0.0f, 0.0f, 1.0f});
    right->SetLocalVelocity({0.0f, 1.0f, 0.0f});
    auto* lamp = new SgPointLight;
    lamp->SetName("lamp");
    lamp->SetLocalTranslation({0.0f, 1.0f, 0.0f});
    right->AttachChild(lamp);
    right->AttachEffect(lamp);

    auto* sun = new SgDirectionalLight;
    sun->SetName("sun");
    SgMatrix3x3 down;
    down.SetColumns({0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    sun->SetLocalRotation(down);

    auto* far = new SgNode;
    far->SetName("far");
    far->SetLocalTranslation({100.0f, 0.0f, 0.0f});

    world->AttachChild(left);
    world->AttachChild(right);
    world->AttachChild(sun);
    world->AttachChild(far);
    world->AttachEffect(sun);

    auto* eye = new SgCamera;
    eye->SetName("eye");
    SgViewFrustum frustum;
    frustum.farDistance = 50.0f;
    eye->SetFrustum(frustum);
    eye->SetScene(world);
    stream.InsertTopObject(world);
    stream.InsertTopObject(eye);
}

constexpr SceneRecipe kRecipes[] = {
    {"empty", "no objects", &BuildEmpty},
    {"extra-data", "one raw extra-data record", &BuildExtraData},
    {"extra-data-chain", "a raw, a text and a vertex-weight record in one chain", &BuildExtraDataChain},
    {"strings", "text records: two chains sharing a tail, one without text, an empty slot", &BuildStrings},
    {"scene-graph", "a node tree with transforms, properties, two lights and a camera", &BuildSceneGraph},
    {"render-states", "one property of each render-state kind", &BuildRenderStates},
    {"lights", "a room node lit by an ambient, a directional, a point and a spot light", &BuildLights},
    {"tri-shapes", "an indexed triangle shape and one over dynamic data", &halvorn::samples::BuildTriShapeScene},
    {"strips", "a triangle list, a strip and a set of indexed strips", &halvorn::samples::BuildStripScene},
    {"lines-and-polygon", "a polyline and a camera with a screen polygon", &halvorn::samples::BuildLinesAndPolygonScene},
    {"skin", "a mesh skinned by two bones, with partitions", &halvorn::samples::BuildSkinScene},
    {"geometry", "every kind of shape, a skinned mesh and a screen polygon", &halvorn::samples::BuildGeometryScene},
};

}  // namespace

std::span<const SceneRecipe> GetSceneRecipes() { return kRecipes; }

const SceneRecipe* FindSceneRecipe(const char* name) {
    for (const SceneRecipe& recipe : kRecipes) {
        if (std::strcmp(recipe.name, name) == 0) {
            return &recipe;
        }
    }
    return nullptr;
}
