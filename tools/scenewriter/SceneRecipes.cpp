/*
 * Builds the named sample scenes: each recipe is a function that fills an SgStream with top-level
 * objects, and kRecipes pairs it with a name and a one-line description. The builders here create
 * their objects with new and reach the stream either through InsertTopObject or by hanging below a
 * node or controller target that is inserted. Several builders call Update on their root once it
 * is fully assembled and before inserting it. The remaining recipes come from the samples library
 * with the same signature. GetSceneRecipes exposes the table in its fixed order, and
 * FindSceneRecipe looks one up by exact name.
 */
#include "tools/scenewriter/SceneRecipes.h"

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

#include "engine/animation/SgColorData.h"
#include "engine/animation/SgKeyframeController.h"
#include "engine/animation/SgKeyframeManager.h"
#include "engine/animation/SgSequenceStreamHelper.h"
#include "engine/animation/SgTextKeyExtraData.h"
#include "engine/core/object/SgExtraData.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/object/SgStringExtraData.h"
#include "engine/core/object/SgVertWeightsExtraData.h"
#include "engine/core/properties/SgAlphaProperty.h"
#include "engine/core/properties/SgAmbientLight.h"
#include "engine/core/properties/SgDirectionalLight.h"
#include "engine/core/properties/SgDitherProperty.h"
#include "engine/core/properties/SgFogProperty.h"
#include "engine/core/properties/SgMaterialProperty.h"
#include "engine/core/properties/SgPointLight.h"
#include "engine/core/properties/SgRendererSpecificProperty.h"
#include "engine/core/properties/SgShadeProperty.h"
#include "engine/core/properties/SgSpecularProperty.h"
#include "engine/core/properties/SgSpotLight.h"
#include "engine/core/properties/SgStencilProperty.h"
#include "engine/core/properties/SgTextureEffect.h"
#include "engine/core/properties/SgTexturingProperty.h"
#include "engine/core/properties/SgVertexColorProperty.h"
#include "engine/core/properties/SgWireframeProperty.h"
#include "engine/core/properties/SgZBufferProperty.h"
#include "engine/core/scene/SgBSPNode.h"
#include "engine/core/scene/SgBillboardNode.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgCollisionSwitch.h"
#include "engine/core/scene/SgFltAnimationNode.h"
#include "engine/core/scene/SgLODNode.h"
#include "engine/core/scene/SgNode.h"
#include "engine/core/scene/SgSortAdjustNode.h"
#include "engine/core/scene/SgSwitchNode.h"
#include "engine/core/sorting/SgAlphaAccumulator.h"
#include "engine/core/sorting/SgClusterAccumulator.h"
#include "engine/geometry/image/SgPixelData.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "samples/ControllerScenes.h"
#include "samples/GeometryScenes.h"
#include "samples/ParticleScenes.h"
#include "samples/RenderScenes.h"

namespace {

// Makes a raw record from the string's bytes without the terminator, so "halvorn" gives 7 bytes.
// `next` puts it ahead of an existing chain, so chains are built from the tail inward.
SgExtraData* Raw(const char* bytes, SgExtraData* next = nullptr) {
    auto* record = new SgExtraData;
    record->SetData({reinterpret_cast<const std::uint8_t*>(bytes), std::strlen(bytes)});
    record->SetNext(next);
    return record;
}

// Text-record counterpart of Raw; BuildStrings passes null text here for a record without text.
SgStringExtraData* RecipeText(const char* text, SgExtraData* next = nullptr) {
    auto* record = new SgStringExtraData;
    record->SetString(text);
    record->SetNext(next);
    return record;
}

// Vertex-weight record filled from a span; the one caller here passes a static array, which
// outlives the call.
SgVertWeightsExtraData* Weights(std::span<const float> weights, SgExtraData* next = nullptr) {
    auto* record = new SgVertWeightsExtraData;
    record->SetWeights(weights);
    record->SetNext(next);
    return record;
}

// Inserts nothing, so the written file has zero top-level objects.
void BuildEmpty(SgStream&) {}

// A single raw record is the only top-level object.
void BuildExtraData(SgStream& stream) { stream.InsertTopObject(Raw("halvorn")); }

void BuildExtraDataChain(SgStream& stream) {
    static constexpr float kWeights[] = {1.0f, 0.5f, 0.25f, 0.0f};
    // Arguments are evaluated innermost first: the weights record becomes the chain's tail, the
    // text record points at it, and the raw record heads the chain.
    stream.InsertTopObject(Raw("raw block", RecipeText("text record", Weights(kWeights))));
}

void BuildStrings(SgStream& stream) {
    // Two chains sharing their tail, a record without text, and an empty top-level slot.
    SgExtraData* shared = RecipeText("shared tail");
    // Both heads link to the same `shared` object, so one record is reachable from two chains in
    // the file.
    stream.InsertTopObject(RecipeText("first", shared));
    stream.InsertTopObject(RecipeText("second", shared));
    stream.InsertTopObject(RecipeText(nullptr));
    // Three records plus this null slot give four top-level entries, and the scene dump prints the
    // last one as "(empty)".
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
    // The list order is the order of the top-level slots. It holds eleven objects: ten configured
    // above plus a renderer-specific property on which no setter is called.
    for (SgObject* property :
         std::initializer_list<SgObject*>{alpha, dither, fog, material, new SgRendererSpecificProperty, shade, specular,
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
    // The same matrix is reused for the sun and the spot lamp, so both get one orientation.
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
    // Each light is attached twice: as a child it hangs below the room, and as an effect it acts
    // on the room. The casts give the braced list a single element type so the range-for can
    // deduce it.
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
    // The lamp stays a child of the room only; the table just adds it to its own effects as well.
    table->AttachEffect(lamp);
    room->AttachChild(table);
    // Called last, once every child, property and effect is attached, so the update sees the
    // finished tree.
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
    // Only the velocity is set here; nothing in this builder advances the node by it.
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
    // The sun is both a child and an effect of world, while the lamp is an effect only of right,
    // so right is the one node with both lights.
    world->AttachEffect(sun);

    auto* eye = new SgCamera;
    eye->SetName("eye");
    SgViewFrustum frustum;
    // Only the far distance changes from the default frustum. World is at x = 5 and far is 100
    // beyond it, at x = 105, well past 50 from the camera at the origin.
    frustum.farDistance = 50.0f;
    eye->SetFrustum(frustum);
    // The camera refers to world as its scene instead of being its child, and it is inserted as a
    // separate top-level object after it.
    eye->SetScene(world);
    stream.InsertTopObject(world);
    stream.InsertTopObject(eye);
}

void BuildTexturing(SgStream& stream) {
    // A crate with a base map from a file, a detail map from pixel data kept in the file, a bump
    // map and a decal; a projected shadow clipped by a plane and an environment map act on it.
    using P = SgTexturingProperty;
    auto* crate = new SgNode;
    crate->SetName("crate");
    // The constructor takes the base map's file name; GetBaseMap reads that map back below so the
    // decal can share its texture.
    auto* skin = new P("textures/crate.tga");
    skin->SetApplyMode(0);
    skin->SetBaseClampMode(P::CLAMP_S_WRAP_T);
    const SgPointer<SgSourceTexture> speckle =
        SgSourceTexture::CreateFromPixelData(SgPixelData::Create(4, 4, SgPixelLayout::RGB24), SgTextureDefaultPrefs);
    skin->SetMap(P::DETAIL_MAP, std::make_unique<P::Map>(speckle.Get(), 1, P::WRAP_S_WRAP_T, P::FILTER_TRILERP));
    auto bump = std::make_unique<P::BumpMap>();
    bump->SetTexture(SgSourceTexture::CreateFromFile("textures/crate-bump.tga", SgTextureDefaultPrefs).Get());
    bump->SetLumaScale(0.75f);
    bump->SetBumpMat(0, 1, 0.25f);
    skin->SetMap(P::BUMP_MAP, std::move(bump));
    // The decal reuses the base map's texture object with clamping on both axes and bilinear
    // filtering, instead of loading a second file.
    auto decal = std::make_unique<P::Map>(skin->GetBaseMap()->GetTexture(), 0, P::CLAMP_S_CLAMP_T, P::FILTER_BILERP);
    decal->SetK(-40);
    decal->SetFirstFlag(true);
    skin->SetMap(P::DECAL_MAP, std::move(decal));
    crate->AttachProperty(skin);

    auto* shadow = new SgTextureEffect;
    shadow->SetName("shadow");
    shadow->SetTexture(SgSourceTexture::CreateFromFile("textures/shadow.tga", SgTextureDefaultPrefs).Get());
    shadow->SetTextureMode(SgTextureEffect::PROJECTED_SHADOW);
    shadow->SetTextureClamp(P::CLAMP_S_CLAMP_T);
    shadow->SetTextureFilter(P::FILTER_BILERP);
    // The matrix halves x and y and drops z, and the translation adds 0.5 to each. A model point
    // (1, -1, z) maps to (1, 0, 0), so coordinates from -1 to 1 land in 0 to 1.
    shadow->SetModelProjectionMatrix(SgMatrix3x3(0.5f, 0.0f, 0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f));
    shadow->SetModelProjectionTranslation({0.5f, 0.5f, 0.0f});
    shadow->SetClippingPlaneEnable(1);
    shadow->SetModelClippingPlane({{0.0f, 0.0f, 1.0f}, 0.25f});
    shadow->SetLocalTranslation({0.0f, 0.0f, 4.0f});
    auto* chrome = new SgTextureEffect;
    chrome->SetName("chrome");
    chrome->SetTexture(SgSourceTexture::CreateFromFile("textures/sky.tga", SgTextureDefaultPrefs).Get());
    chrome->SetTextureMode(SgTextureEffect::ENVIRONMENT_MAP);
    chrome->SetTextureCoordGen(SgTextureEffect::SPHERE_MAP);
    // As with the lights, each texture effect is both a child and an effect of the crate.
    for (SgTextureEffect* effect : {shadow, chrome}) {
        crate->AttachChild(effect);
        crate->AttachEffect(effect);
    }
    crate->Update(0.0f, false);
    stream.InsertTopObject(crate);
}

// --- Animation ---

template <class K>
std::unique_ptr<K> Key(float time) {
    // Only the time is set; callers fill in the value and whatever interpolation fields the key
    // type has.
    auto key = std::make_unique<K>();
    key->time = time;
    return key;
}

SgKeyArray Positions(std::initializer_list<std::pair<float, SgVector3>> keys) {
    // Keys are appended in the order given, and the array is typed linear only after all of them
    // are in.
    SgKeyArray array(POSITION_KEY);
    for (const auto& [time, value] : keys) {
        auto key = Key<PositionKey>(time);
        key->value = value;
        array.Append(std::move(key));
    }
    array.SetType(LINKEY);
    return array;
}

SgKeyframeController* KeyframeController(SgKeyframeData* data, bool loop) {
    // The controller comes back unattached; callers either call SetTarget on it or add it as a
    // sequence entry. Without `loop` it keeps its default cycle type.
    auto* controller = new SgKeyframeController(data);
    if (loop) {
        controller->SetCycleType(SgTimeController::LOOP);
    }
    return controller;
}

// Rotation about x by `angle` at `time`.
std::unique_ptr<SgAnimationKey> TurnKey(float time, float angle) {
    auto key = Key<RotationKey>(time);
    SgQuat q;
    q.FromAngleAxis(angle, {1.0f, 0.0f, 0.0f});
    key->value = q;
    return key;
}

void BuildWalkSequence(SgStream& stream) {
    // The root "walker" moves 2 units along x per pass, "leg" swings half a radian.
    auto* walker = new SgKeyframeData;
    walker->ReplacePositionKeys(Positions({{0.0f, {0.0f, 0.0f, 0.0f}}, {1.0f, {2.0f, 0.0f, 0.0f}}}));
    auto* leg = new SgKeyframeData;
    SgKeyArray turns(ROTATION_KEY);
    turns.Append(TurnKey(0.0f, 0.0f));
    turns.Append(TurnKey(1.0f, 0.5f));
    turns.SetType(LINKEY);
    turns.Fill();
    leg->ReplaceRotationKeys(std::move(turns));

    auto* helper = new SgSequenceStreamHelper;
    helper->SetName("walk");
    auto* textKeys = new SgTextKeyExtraData;
    // The text keys mark start and end at 0 and 1, the same times as the first and last keyframes
    // of both tracks.
    textKeys->SetKeys({SgTextKeyEntry(0.0f, "start"), SgTextKeyEntry(1.0f, "end")});
    textKeys->SetNext(RecipeText("walker", RecipeText("leg")));
    helper->SetExtraData(textKeys);
    // Each controller goes to the front of the chain: the last entry first.
    KeyframeController(leg, true)->SetTarget(helper);
    KeyframeController(walker, true)->SetTarget(helper);
    stream.InsertTopObject(helper);
}

void BuildKeyframes(SgStream& stream) {
    // A spinner with Euler, Bezier and TCB keys, a model whose manager holds an inline sequence,
    // and colour key data.
    auto* data = new SgKeyframeData;
    auto euler = std::make_unique<EulerRotationKey>();
    euler->axisOrder = 4;
    // Only axes[2] gets keys, 0 at time 0 and 3 at time 2; the other two axes stay empty.
    for (const auto& [time, angle] : {std::pair{0.0f, 0.0f}, std::pair{2.0f, 3.0f}}) {
        auto key = Key<FloatKey>(time);
        key->value = angle;
        euler->axes[2].Append(std::move(key));
    }
    // Each Euler axis carries its own key type, linear here, while the outer array holding the
    // single Euler key is typed EULERKEY.
    euler->axes[2].SetType(LINKEY);
    SgKeyArray rotations(ROTATION_KEY);
    rotations.Append(std::move(euler));
    rotations.SetType(EULERKEY);
    data->ReplaceRotationKeys(std::move(rotations));
    SgKeyArray positions(POSITION_KEY);
    for (const auto& [time, y] : {std::pair{0.0f, 0.0f}, std::pair{2.0f, 1.0f}}) {
        auto key = Key<BezierPositionKey>(time);
        key->value = {0.0f, y, 0.0f};
        // Both keys share the same tangents, +x out and -x in, while the value rises from y = 0 to
        // y = 1.
        key->outTangent = {1.0f, 0.0f, 0.0f};
        key->inTangent = {-1.0f, 0.0f, 0.0f};
        positions.Append(std::move(key));
    }
    positions.SetType(BEZKEY);
    positions.Fill();
    data->ReplacePositionKeys(std::move(positions));
    SgKeyArray scales(FLOAT_KEY);
    // Scale goes 1, 1.5, 1 at times 0, 1, 2, so the curve ends where it started. Every key has
    // tension 0.25, and the other TCB fields keep their defaults.
    for (const auto& [time, s] : {std::pair{0.0f, 1.0f}, std::pair{1.0f, 1.5f}, std::pair{2.0f, 1.0f}}) {
        auto key = Key<TCBFloatKey>(time);
        key->value = s;
        key->tension = 0.25f;
        scales.Append(std::move(key));
    }
    scales.SetType(TCBKEY);
    scales.Fill();
    data->ReplaceScaleKeys(std::move(scales));
    auto* spinner = new SgNode;
    spinner->SetName("spinner");
    // The spinner's controller targets it directly, unlike the model below, whose animation lives
    // in a keyframe manager.
    KeyframeController(data, true)->SetTarget(spinner);

    auto* model = new SgNode;
    model->SetName("model");
    auto* arm = new SgNode;
    arm->SetName("arm");
    model->AttachChild(arm);
    // The manager is built on the model, and the sequence names its target by the string "arm",
    // the child attached just above.
    auto* manager = new SgKeyframeManager(model);
    auto wave = std::make_unique<SgKeyframeSequence>("wave");
    auto* armData = new SgKeyframeData;
    armData->ReplacePositionKeys(Positions({{0.0f, {0.0f, 0.0f, 0.0f}}, {0.5f, {0.0f, 0.5f, 0.0f}}}));
    // The arm rises 0.5 along y between times 0 and 0.5 and loops; the text key at 0.25 falls
    // midway.
    wave->AddEntry("arm", KeyframeController(armData, true));
    auto* marks = new SgTextKeyExtraData;
    marks->SetKeys({SgTextKeyEntry(0.25f, "wave")});
    wave->SetTextKeys(marks);
    // `wave` is moved into the manager and is empty after this line.
    manager->AddSequence(std::move(wave));

    auto* colors = new SgColorData;
    SgKeyArray colorKeys(COLOR_KEY);
    for (const auto& [time, c] :
         {std::pair{0.0f, SgRGBA(1.0f, 0.0f, 0.0f, 1.0f)}, std::pair{1.0f, SgRGBA(0.0f, 0.0f, 1.0f, 0.5f)}}) {
        auto key = Key<ColorKey>(time);
        key->value = c;
        colorKeys.Append(std::move(key));
    }
    colorKeys.SetType(LINKEY);
    colors->SetKeys(std::move(colorKeys));

    stream.InsertTopObject(spinner);
    stream.InsertTopObject(model);
    // The colour data is its own top-level object; no controller here refers to it.
    stream.InsertTopObject(colors);
}

// Makes a plain named node; `at` defaults to the origin.
SgNode* Named(const char* name, const SgVector3& at = {}) {
    auto* node = new SgNode;
    node->SetName(name);
    node->SetLocalTranslation(at);
    return node;
}

void BuildNodeKinds(SgStream& stream) {
    // One node of each kind below a root, each with plain nodes standing where its shapes would.
    auto* root = Named("root");

    auto* choice = new SgSwitchNode;
    choice->SetName("switch");
    choice->AttachChild(Named("off"));
    choice->AttachChild(Named("on"));
    // Index 1 is the second child attached, "on".
    choice->SetIndex(1);

    auto* flipbook = new SgFltAnimationNode;
    flipbook->SetName("flipbook");
    for (const char* frame : {"frame0", "frame1", "frame2", "frame3"}) {
        flipbook->AttachChild(Named(frame));
    }
    flipbook->SetPeriod(2.0f);
    flipbook->SetBounce(true);

    auto* lod = new SgLODNode;
    lod->SetName("lod");
    // lod sits 50 along x from root, and its centre is offset 1 along y.
    lod->SetLocalTranslation({50.0f, 0.0f, 0.0f});
    lod->SetCenter({0.0f, 1.0f, 0.0f});
    lod->AttachChild(Named("detailed"));
    lod->AttachChild(Named("coarse"));
    // SetRangeCount(2) comes before the SetRange calls for indices 0 and 1. The ranges 0 to 50 and
    // 50 to 200 meet at 50.
    lod->SetRangeCount(2);
    lod->SetRange(0, 0.0f, 50.0f);
    lod->SetRange(1, 50.0f, 200.0f);

    auto* bsp = new SgBSPNode;
    bsp->SetName("bsp");
    // The plane has normal +x through the origin, and the two children sit on either side of it at
    // x = -5 and x = 5.
    bsp->SetModelPlane(SgPlaneEq({1.0f, 0.0f, 0.0f}, 0.0f));
    bsp->AttachChild(Named("behind", {-5.0f, 0.0f, 0.0f}));
    bsp->AttachChild(Named("in front", {5.0f, 0.0f, 0.0f}));

    auto* billboard = new SgBillboardNode;
    billboard->SetName("billboard");
    billboard->SetMode(SgBillboardNode::ALWAYS_FACE_CAMERA);
    billboard->AttachChild(Named("sprite"));

    // Both sort-adjust nodes use subsort mode; they differ only in the accumulator and in the
    // alpha property that "sorted" carries.
    auto* sorted = new SgSortAdjustNode;
    sorted->SetName("sorted");
    sorted->SetSortingMode(SgSortAdjustNode::SORTING_SUBSORT);
    sorted->SetAccumulator(new SgAlphaAccumulator);
    auto* blend = new SgAlphaProperty;
    blend->SetAlphaBlending(true);
    sorted->AttachProperty(blend);
    sorted->AttachChild(Named("glass"));

    auto* clustered = new SgSortAdjustNode;
    clustered->SetName("clustered");
    clustered->SetSortingMode(SgSortAdjustNode::SORTING_SUBSORT);
    clustered->SetAccumulator(new SgClusterAccumulator);
    clustered->AttachChild(Named("crowd"));

    auto* solid = new SgCollisionSwitch;
    solid->SetName("solid");
    solid->SetCollisionOn(false);
    solid->AttachChild(Named("ghost"));

    for (SgNode* kind :
         std::initializer_list<SgNode*>{choice, flipbook, lod, bsp, billboard, sorted, clustered, solid}) {
        root->AttachChild(kind);
    }
    // Update runs once all eight node kinds are below the root.
    root->Update(0.0f, false);
    stream.InsertTopObject(root);
}

// FindSceneRecipe matches these names exactly, and GetSceneRecipes returns the entries in this
// order. Entries from the samples library share the SgStream& builder signature of the functions
// above.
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
    {"lines-and-polygon", "a polyline and a camera with a screen polygon",
     &halvorn::samples::BuildLinesAndPolygonScene},
    {"skin", "a mesh skinned by two bones, with partitions", &halvorn::samples::BuildSkinScene},
    {"geometry", "every kind of shape, a skinned mesh and a screen polygon", &halvorn::samples::BuildGeometryScene},
    {"texturing", "a node with base, detail, bump and decal maps, a clipped projected shadow and a sphere map",
     &BuildTexturing},
    {"walk-sequence", "a sequence file: a walk clip whose root moves 2 units per pass, with text keys",
     &BuildWalkSequence},
    {"keyframes", "Euler, Bezier and TCB keys, a keyframe manager with an inline sequence, colour keys",
     &BuildKeyframes},
    {"node-kinds", "a switch, animation, LOD, BSP, billboard, two sort-adjust and a collision-switch node",
     &BuildNodeKinds},
    {"controllers", "alpha, colour, light colour, flip, visibility, roll, path and look-at controllers on a node tree",
     &halvorn::samples::BuildControllerScene},
    {"particles", "a fountain with every modifier and both colliders", &halvorn::samples::BuildParticleScene},
    {"particle-kinds", "camera-facing, rotating and mesh particles", &halvorn::samples::BuildParticleKindsScene},
    {"render-check", "quads, lit strips, fog, a blended quad and a particle before a camera, for pixel checks",
     &halvorn::samples::BuildRenderCheckScene},
};

}  // namespace

// The span covers the whole table, which has static storage, so it stays valid for the life of the
// program.
std::span<const SceneRecipe> GetSceneRecipes() { return kRecipes; }

// Linear, case-sensitive search by exact name; returns null when nothing matches, and the first
// entry if a name repeated.
const SceneRecipe* FindSceneRecipe(const char* name) {
    for (const SceneRecipe& recipe : kRecipes) {
        if (std::strcmp(recipe.name, name) == 0) {
            return &recipe;
        }
    }
    return nullptr;
}
