/*
 * Builds a small scene tree in code in which nodes, a material, a light, a texturing property and
 * two shapes each carry an animation controller, and hands its root to a stream as the single
 * top-level object. The key helpers turn (time, value) pairs into linear key arrays and wrap them
 * in newly allocated data objects. The anonymous helpers copy literal lists into owned buffers,
 * set a controller's key range and target in one call, and create named child nodes already linked
 * to a parent. BuildControllerScene creates every object with new and links it into the tree. It
 * then updates the root once at time 0 and inserts it into the stream.
 */
#include "samples/ControllerScenes.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "engine/animation/SgAlphaController.h"
#include "engine/animation/SgFlipController.h"
#include "engine/animation/SgGeomMorpherController.h"
#include "engine/animation/SgLightColorController.h"
#include "engine/animation/SgLookAtController.h"
#include "engine/animation/SgMaterialColorController.h"
#include "engine/animation/SgMorphData.h"
#include "engine/animation/SgPathController.h"
#include "engine/animation/SgRollController.h"
#include "engine/animation/SgUVController.h"
#include "engine/animation/SgVisController.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/properties/SgMaterialProperty.h"
#include "engine/core/properties/SgPointLight.h"
#include "engine/core/properties/SgTexturingProperty.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/image/SgPixelData.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "engine/geometry/shape/SgTriShape.h"

namespace halvorn::samples {

// Each pair becomes one float key, in the order given. The key type is set to linear only after
// every key is appended, so the returned array is linear whatever the constructor chose. Times are
// neither sorted nor checked here; every caller in this file passes them in rising order.
SgKeyArray LinearFloatKeys(std::vector<std::pair<float, float>> keys) {
    SgKeyArray array(FLOAT_KEY);
    for (const auto& [time, value] : keys) {
        auto key = std::make_unique<FloatKey>();
        key->time = time;
        key->value = value;
        array.Append(std::move(key));
    }
    array.SetType(LINKEY);
    return array;
}

// Returns a raw pointer to a new float data object that has taken over the key array built from
// the pairs. Whoever receives it passes it on to a controller.
SgFloatData* LinearFloats(std::vector<std::pair<float, float>> keys) {
    auto* data = new SgFloatData;
    data->ReplaceKeys(LinearFloatKeys(std::move(keys)));
    return data;
}

// Built the same way as LinearFloatKeys but with position keys holding SgVector3 values. This file
// uses it both for path points and for the colour keys of the material and light controllers.
SgPosData* LinearPoints(std::vector<std::pair<float, SgVector3>> keys) {
    SgKeyArray array(POSITION_KEY);
    for (const auto& [time, value] : keys) {
        auto key = std::make_unique<PositionKey>();
        key->time = time;
        key->value = value;
        array.Append(std::move(key));
    }
    array.SetType(LINKEY);
    auto* data = new SgPosData;
    data->ReplaceKeys(std::move(array));
    return data;
}

namespace {

// Copies the list into a newly allocated array of exactly its length, which is the owned-buffer
// form the SgTriShape constructor below takes.
template <class T>
std::unique_ptr<T[]> ControllerArray(std::initializer_list<T> values) {
    auto array = std::make_unique<T[]>(values.size());
    std::copy(values.begin(), values.end(), array.get());
    return array;
}

// Sets the key range and the target in one call and returns the controller, so a freshly created
// controller can be passed straight in. Every call below passes the first and last key times as lo
// and hi.
template <class C>
C* Attach(C* controller, SgObjectNET* target, float lo, float hi) {
    controller->SetKeyTimes(lo, hi);
    controller->SetTarget(target);
    return controller;
}

// Creates the node, names it and attaches it under parent before returning it, so every node made
// this way is already in the tree. The parent is dereferenced, so it must be non-null.
SgNode* Named(const char* name, SgNode* parent) {
    auto* node = new SgNode;
    node->SetName(name);
    parent->AttachChild(node);
    return node;
}

}  // namespace

void BuildControllerScene(SgStream& stream) {
    auto* stage = new SgNode;
    stage->SetName("stage");

    SgNode* panel = Named("panel", stage);
    auto* paint = new SgMaterialProperty;
    paint->SetName("paint");
    panel->AttachProperty(paint);
    auto* alpha = new SgAlphaController;
    // Alpha falls linearly from 1 at 0 s to 0 at 2 s, so halfway, at 1 s, it is 0.5.
    alpha->SetFloatData(LinearFloats({{0.0f, 1.0f}, {2.0f, 0.0f}}));
    Attach(alpha, paint, 0.0f, 2.0f);
    // The last key goes outside 0..1 in two channels (1.5 and -0.2). Nothing here clamps those
    // values.
    auto* diffuse = new SgMaterialColorController(
        LinearPoints({{0.0f, {1.0f, 0.0f, 0.0f}}, {1.0f, {0.0f, 1.0f, 0.0f}}, {2.0f, {1.5f, -0.2f, 0.5f}}}));
    diffuse->SetField(SgMaterialColorController::DIFFUSE);
    Attach(diffuse, paint, 0.0f, 2.0f);

    auto* lamp = new SgPointLight;
    lamp->SetName("lamp");
    // The light is linked to stage twice, as a child and as an effect, and each link needs its own
    // call.
    stage->AttachChild(lamp);
    stage->AttachEffect(lamp);
    Attach(new SgLightColorController(LinearPoints({{0.0f, {0.0f, 0.0f, 0.0f}}, {1.0f, {1.0f, 1.0f, 1.0f}}})), lamp,
           0.0f, 1.0f);

    SgNode* screen = Named("screen", stage);
    auto* pictures = new SgTexturingProperty;
    screen->AttachProperty(pictures);
    auto* flip = new SgFlipController;
    // Four 2x2 RGB24 frames that differ only in their first byte: 0, 64, 128 and 192 for frames 0
    // to 3.
    for (std::uint32_t frame = 0; frame < 4; ++frame) {
        const SgPointer<SgPixelData> pixels = SgPixelData::Create(2, 2, SgPixelLayout::RGB24);
        pixels->GetPixels()[0] = static_cast<std::uint8_t>(64 * frame);
        flip->SetTexture(SgSourceTexture::CreateFromPixelData(pixels.Get(), SgTextureDefaultPrefs).Get(), frame);
    }
    // The flip controller is given its target directly rather than through Attach. Its timing
    // comes from seconds per frame and the start time instead, so four frames at 0.25 s span 0 to
    // 1 s.
    flip->SetSecondsPerFrame(0.25f);
    flip->SetStartTime(0.0f);
    flip->SetTarget(pictures);

    SgNode* blinker = Named("blinker", stage);
    auto* blinks = new SgVisData;
    // Visibility data takes (time, bool) pairs directly rather than a key array built by the
    // helpers above.
    blinks->ReplaceKeys({{0.0f, true}, {1.0f, false}, {2.0f, true}});
    Attach(new SgVisController(blinks), blinker, 0.0f, 2.0f);

    SgNode* wheel = Named("wheel", stage);
    auto* roll = new SgRollController;
    // Roll rises linearly from 0 at 0 s to 1 at 2 s, so it is 0.5 at 1 s.
    roll->SetFloatData(LinearFloats({{0.0f, 0.0f}, {2.0f, 1.0f}}));
    Attach(roll, wheel, 0.0f, 2.0f);

    SgNode* mover = Named("mover", stage);
    // The path points form two straight segments of length 2: (0,0,0) to (2,0,0), then (2,0,0) to
    // (2,2,0). The corner key sits at 0.25 s, not at the halfway time, and the percent keys run 0
    // to 1 over the same second.
    auto* path = new SgPathController(
        LinearPoints({{0.0f, {0.0f, 0.0f, 0.0f}}, {0.25f, {2.0f, 0.0f, 0.0f}}, {1.0f, {2.0f, 2.0f, 0.0f}}}),
        LinearFloats({{0.0f, 0.0f}, {1.0f, 1.0f}}));
    path->SetFlag(SgPathController::kConstantVelocityBit, true);
    path->SetFlag(SgPathController::kFollowBit, true);
    Attach(path, mover, 0.0f, 1.0f);

    SgNode* beacon = Named("beacon", stage);
    beacon->SetLocalTranslation({10.0f, 0.0f, 0.0f});
    SgNode* turret = Named("turret", stage);
    SgMatrix3x3 quarterTurn;
    // 1.5707964 is pi/2 in radians, so the turret is turned a quarter turn about Z. The watcher
    // beneath it inherits that rotation, and the look-at has to aim through it.
    quarterTurn.MakeZRotation(1.5707964f);
    turret->SetLocalRotation(quarterTurn);
    SgNode* watcher = Named("watcher", turret);
    auto* aim = new SgLookAtController(beacon);
    aim->SetAxis(0);
    aim->SetFlip(true);
    // The look-at has no keys, so its key range is the empty span 0..0.
    Attach(aim, watcher, 0.0f, 0.0f);

    // A unit quad whose texture scrolls along U by half a texture in a second while V tiles up to 2.
    auto* sheet = new SgTriShape(4, ControllerArray<SgVector3>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}), nullptr,
                                 nullptr, ControllerArray<SgTexCoord>({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), 2,
                                 ControllerArray<std::uint16_t>({0, 1, 2, 0, 2, 3}));
    sheet->SetName("sheet");
    stage->AttachChild(sheet);
    auto* scroll = new SgUVData;
    scroll->ReplaceKeys(SgUVData::U_OFFSET, LinearFloatKeys({{0.0f, 0.0f}, {1.0f, 0.5f}}));
    scroll->ReplaceKeys(SgUVData::V_TILING, LinearFloatKeys({{0.0f, 1.0f}, {1.0f, 2.0f}}));
    (new SgUVController(scroll))->SetTarget(sheet);

    // A triangle morphed by relative targets: a base triangle and an offset that rises from
    // weight 0 to 1 over a second.
    auto* morph = new SgMorphData;
    // There are two targets of three vertices each. Target 0 is the base triangle and target 1
    // holds per-vertex offsets. With relative targets and target 1's weight w, vertex 0 moves to
    // (0,0,w) and vertex 2 to (0,1,-w); at w = 0.5 those are (0,0,0.5) and (0,1,-0.5).
    morph->SetNumTargets(2);
    morph->SetNumVertsPerTarget(3);
    morph->SetRelativeTargets(true);
    morph->ReplaceTargetVertices(0, {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}});
    morph->ReplaceTargetVertices(1, {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -1.0f}});
    // Only target 1 gets weight keys; target 0 is the base those offsets are added to.
    morph->ReplaceTargetKeys(1, LinearFloatKeys({{0.0f, 0.0f}, {1.0f, 1.0f}}));
    auto* blob = new SgTriShape(3, ControllerArray<SgVector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), nullptr, nullptr,
                                nullptr, 1, ControllerArray<std::uint16_t>({0, 1, 2}));
    blob->SetName("blob");
    stage->AttachChild(blob);
    (new SgGeomMorpherController(morph))->SetTarget(blob);

    // The whole tree is brought to time 0 once before the stream takes the root.
    stage->Update(0.0f, false);
    stream.InsertTopObject(stage);
}

}  // namespace halvorn::samples
