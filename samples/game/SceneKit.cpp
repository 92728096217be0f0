/*
 * Builds scene-graph pieces for the sample game: most helpers create engine objects with new and
 * attach them to something (an object's properties or extra-data chain, a node's children, a
 * controller's target) or return them to the caller. Dress and Glowing first add a base-map
 * texture through AddTexture when a file name is given, then a material; Glowing also adds
 * vertex-colour, blend and depth properties, and Sprites and AddBurst use it for their particle
 * shapes. AddPath fills linear key arrays and binds a keyframe controller to its target.
 * TurnYUpToZUp walks a node tree, rewriting translations, vertices, normals and bounds.
 */
#include "samples/game/SceneKit.h"

#include <memory>

#include "engine/animation/SgAnimationKeys.h"
#include "engine/animation/SgKeyframeController.h"
#include "engine/animation/SgKeyframeData.h"
#include "engine/animation/SgTextKeyExtraData.h"
#include "engine/core/math/SgQuat.h"
#include "engine/core/object/SgStringExtraData.h"
#include "engine/core/properties/SgAlphaProperty.h"
#include "engine/core/properties/SgMaterialProperty.h"
#include "engine/core/properties/SgTexturingProperty.h"
#include "engine/core/properties/SgVertexColorProperty.h"
#include "engine/core/properties/SgZBufferProperty.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "engine/geometry/particle/SgParticleGrowFade.h"
#include "engine/geometry/particle/SgParticleSystemController.h"
#include "engine/geometry/particle/SgParticles.h"
#include "engine/geometry/shape/SgGeometry.h"
#include "engine/geometry/shape/SgGeometryData.h"
#include "samples/game/GameTextures.h"

namespace halvorn::samples {

namespace {

// A null file name means untextured, and no property is added. Otherwise the file's texture
// becomes the base map, wrapping in both directions and filtered bilinearly.
void AddTexture(SgAVObject& object, const char* textureFile) {
    if (textureFile == nullptr) {
        return;
    }
    SgPointer<SgSourceTexture> texture = SgSourceTexture::CreateFromFile(textureFile, SgTextureDefaultPrefs);
    auto* texturing = new SgTexturingProperty;
    texturing->SetMap(SgTexturingProperty::BASE_MAP,
                      std::make_unique<SgTexturingProperty::Map>(texture.Get(), 0, SgTexturingProperty::WRAP_S_WRAP_T,
                                                                 SgTexturingProperty::FILTER_BILERP));
    object.AttachProperty(texturing);
}

}  // namespace

SgNode* NamedNode(const char* name, const SgVector3& at) {
    auto* node = new SgNode;
    node->SetName(name);
    node->SetLocalTranslation(at);
    return node;
}

// The child keeps its own transform; `at` places the new parent node, so the child ends up at `at`
// plus its own translation.
SgNode* Holding(const char* name, SgAVObject* child, const SgVector3& at) {
    SgNode* node = NamedNode(name, at);
    node->AttachChild(child);
    return node;
}

// Ambient is set equal to diffuse, so the surface shows the same colour under ambient light.
// Specular stays at 0.4 grey whatever the diffuse is. Alpha starts at 1, and SeeThrough can lower
// it later.
void Dress(SgAVObject& object, const char* textureFile, const SgRGB& diffuse, const SgRGB& emissive, float shininess) {
    AddTexture(object, textureFile);
    auto* material = new SgMaterialProperty;
    material->SetAmbientColor(diffuse);
    material->SetDiffuseColor(diffuse);
    material->SetSpecularColor({0.4f, 0.4f, 0.4f});
    material->SetEmittance(emissive);
    material->SetShininess(shininess);
    material->SetAlpha(1.0f);
    object.AttachProperty(material);
}

// Ambient and diffuse are black, so lights add nothing. Source alpha over one adds the colour onto
// what lies behind, so overlapping glows brighten. Depth is tested but not written: solids in
// front still hide the glow, but glows never hide each other.
void Glowing(SgAVObject& object, const char* textureFile, const SgRGB& color) {
    AddTexture(object, textureFile);
    auto* material = new SgMaterialProperty;
    material->SetAmbientColor({0, 0, 0});
    material->SetDiffuseColor({0, 0, 0});
    material->SetEmittance(color);
    object.AttachProperty(material);
    auto* colors = new SgVertexColorProperty;
    colors->SetSourceMode(SgVertexColorProperty::SOURCE_EMISSIVE);
    colors->SetLightingMode(SgVertexColorProperty::LIGHTING_E);
    object.AttachProperty(colors);
    auto* blend = new SgAlphaProperty;
    blend->SetAlphaBlending(true);
    blend->SetSrcBlendMode(SgAlphaProperty::ALPHA_SRCALPHA);
    blend->SetDestBlendMode(SgAlphaProperty::ALPHA_ONE);
    object.AttachProperty(blend);
    auto* depth = new SgZBufferProperty;
    depth->SetZBufferTest(true);
    depth->SetZBufferWrite(false);
    object.AttachProperty(depth);
}

// This is ordinary alpha blending (source alpha over one minus source alpha). Only materials
// already attached get the alpha, so call it after Dress. With no material attached, only the
// blend property is added.
void SeeThrough(SgAVObject& object, float alpha) {
    auto* blend = new SgAlphaProperty;
    blend->SetAlphaBlending(true);
    blend->SetSrcBlendMode(SgAlphaProperty::ALPHA_SRCALPHA);
    blend->SetDestBlendMode(SgAlphaProperty::ALPHA_INVSRCALPHA);
    object.AttachProperty(blend);
    for (SgProperty* property : object.GetProperties()) {
        if (auto* material = SgDynamicCast<SgMaterialProperty>(property)) {
            material->SetAlpha(alpha);
        }
    }
}

void Hide(SgAVObject& object) { object.SetAppCulled(true); }

// The new record is pushed onto the front of the chain: it links to the current head, then becomes
// the head. Records added later are therefore reached first.
void AddText(SgObjectNET& object, const char* text) {
    auto* record = new SgStringExtraData;
    record->SetString(text);
    record->SetNext(object.GetExtraData());
    object.SetExtraData(record);
}

// The keys are stored in the order given; nothing here sorts them by time.
void AddTextKeys(SgObjectNET& object, std::initializer_list<std::pair<float, const char*>> keys) {
    auto* record = new SgTextKeyExtraData;
    std::vector<SgTextKeyEntry> entries;
    for (const auto& [time, text] : keys) {
        entries.emplace_back(time, text);
    }
    record->SetKeys(std::move(entries));
    record->SetNext(object.GetExtraData());
    object.SetExtraData(record);
}

// Position keys are always written, even when `positions` is empty. Rotation keys are built only
// when `turns` holds any.
SgKeyframeController* AddPath(SgObjectNET& target, const std::vector<std::pair<float, SgVector3>>& positions,
                              const std::vector<std::pair<float, SgQuat>>& turns, bool loop) {
    auto* data = new SgKeyframeData;
    SgKeyArray points(POSITION_KEY);
    for (const auto& [time, value] : positions) {
        auto key = std::make_unique<PositionKey>();
        key->time = time;
        key->value = value;
        points.Append(std::move(key));
    }
    points.SetType(LINKEY);
    points.Fill();
    data->ReplacePositionKeys(std::move(points));
    if (!turns.empty()) {
        SgKeyArray rotations(ROTATION_KEY);
        for (const auto& [time, value] : turns) {
            auto key = std::make_unique<RotationKey>();
            key->time = time;
            key->value = value;
            rotations.Append(std::move(key));
        }
        rotations.SetType(LINKEY);
        rotations.Fill();
        data->ReplaceRotationKeys(std::move(rotations));
    }
    auto* controller = new SgKeyframeController(data);
    controller->SetCycleType(loop ? SgTimeController::LOOP : SgTimeController::CLAMP);
    controller->SetTarget(&target);
    return controller;
}

SgQuat Turn(float angle, const SgVector3& axis) {
    SgQuat q;
    q.FromAngleAxis(angle, axis);
    return q;
}

namespace {

// A quarter turn about x that takes +y to +z and +z to -y; for example, (1, 2, 3) becomes (1, -3,
// 2). Writing 0.0f - v.z yields +0 rather than -0 when z is zero.
SgVector3 ZUp(const SgVector3& v) { return {v.x, 0.0f - v.z, v.y}; }

}  // namespace

// Works depth first: the object's translation is turned, then its vertices and normals if it is
// geometry, then each non-null child if it is a node. Local rotations and scales are left as they
// are.
void TurnYUpToZUp(SgAVObject& object) {
    object.SetLocalTranslation(ZUp(object.GetLocalTranslation()));
    if (auto* geometry = SgDynamicCast<SgGeometry>(&object)) {
        SgGeometryData* data = geometry->GetModelData();
        // Geometry with no model data counts as zero vertices, so the loop does nothing. Vertices
        // and normals are checked separately, because either array may be null.
        const std::uint16_t count = data != nullptr ? data->GetVertexCount() : 0;
        SgVector3* vertices = geometry->GetVertices();
        SgVector3* normals = geometry->GetNormals();
        for (std::uint16_t i = 0; i < count; ++i) {
            if (vertices != nullptr) {
                vertices[i] = ZUp(vertices[i]);
            }
            if (normals != nullptr) {
                normals[i] = ZUp(normals[i]);
            }
        }
        // The sphere bound is rebuilt from the turned vertices, so it encloses their new
        // positions.
        if (vertices != nullptr) {
            SgSphereBound bound;
            bound.ComputeFromPoints({vertices, count});
            data->SetBound(bound);
        }
    }
    if (auto* node = SgDynamicCast<SgNode>(&object)) {
        for (std::uint32_t i = 0; i < node->GetArrayCount(); ++i) {
            if (SgAVObject* child = node->GetAt(i)) {
                TurnYUpToZUp(*child);
            }
        }
    }
}

// Each point gets one particle, all in the same colour. The glow material takes only the colour's
// RGB; the alpha goes only to the particles' colours.
SgParticles* Sprites(const char* name, const std::vector<SgVector3>& points, float radius, const SgRGBA& color) {
    const auto count = static_cast<std::uint16_t>(points.size());
    auto centres = std::make_unique<SgVector3[]>(count);
    auto colors = std::make_unique<SgRGBA[]>(count);
    std::uint16_t i = 0;
    for (const SgVector3& point : points) {
        centres[i] = point;
        colors[i] = color;
        ++i;
    }
    auto* data = new SgParticlesData(count, std::move(centres), nullptr, std::move(colors));
    data->SetRadius(radius);
    auto* sprites = new SgParticles(data);
    sprites->SetName(name);
    Glowing(*sprites, texture::kGlow, {color.r, color.g, color.b});
    return sprites;
}

// The particle shape is attached to `node` before the controller is made. The controller,
// targeting that shape, emits into it.
SgParticleSystemController* AddBurst(SgNode& node, const char* name, const Burst& burst) {
    auto* data = new SgParticlesData(burst.count, std::make_unique<SgVector3[]>(burst.count), nullptr,
                                     std::make_unique<SgRGBA[]>(burst.count));
    auto* shape = new SgParticles(data);
    shape->SetName(name);
    Glowing(*shape, texture::kGlow, {burst.color.r, burst.color.g, burst.color.b});
    node.AttachChild(shape);

    auto* controller = new SgParticleSystemController;
    SgParticleSystemController::Parameters p;
    p.speed = burst.speed;
    // Speed varies by 60% of itself; with the default speed of 4, that is 2.4.
    p.speedVariation = burst.speed * 0.6f;
    // Emission about +x: the direction's angle from +z is a right angle, its azimuth from +x 0.
    p.declination = 1.5707964f;
    p.declinationVariation = burst.spread;
    p.planarAngleVariation = burst.spread;
    p.initialColor = burst.color;
    p.initialSize = burst.size;
    p.emitStartTime = 0.0f;
    p.emitStopTime = burst.emitTime;
    p.useBirthRate = true;
    // The count is spread over the emitting time: the defaults, 24 particles over 0.1 s, give 240
    // per second.
    p.birthRate = static_cast<float>(burst.count) / burst.emitTime;
    p.lifeSpan = burst.life;
    // Life varies by 40% (0.24 s for the default 0.6 s). Each side of the emitter box is half the
    // particle size (0.25 for the default 0.5).
    p.lifeSpanVariation = burst.life * 0.4f;
    p.emitterWidth = p.emitterHeight = p.emitterDepth = burst.size * 0.5f;
    controller->SetParameters(p);
    // With keys from 0 to `duration` and a clamped cycle, the burst plays once and stops.
    controller->SetKeyTimes(0.0f, burst.duration);
    controller->SetCycleType(SgTimeController::CLAMP);
    controller->SetStaticBound(false);
    controller->SetTarget(shape);
    auto* fade = new SgParticleGrowFade;
    // A particle grows over its first 15% of life and fades over the last half: 0.09 s and 0.3 s
    // for the default life of 0.6 s.
    fade->SetGrowTime(burst.life * 0.15f);
    fade->SetFadeTime(burst.life * 0.5f);
    fade->AttachToController(controller);
    return controller;
}

}  // namespace halvorn::samples
