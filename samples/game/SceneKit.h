#pragma once
// Small builders shared by the sample game scenes: named nodes, looks (texture, material, glow,
// blending), the game's text records on nodes, keyframed paths and turns, glowing particle
// sprites and particle bursts.

#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/core/math/SgQuat.h"
#include "engine/core/math/SgRGB.h"
#include "engine/core/math/SgRGBA.h"
#include "engine/core/math/SgVector3.h"

class SgAVObject;
class SgExtraData;
class SgKeyframeController;
class SgNode;
class SgParticles;
class SgParticleSystemController;
class SgObjectNET;

namespace halvorn::samples {

// A new node named `name` (null: no name) at `at`.
SgNode* NamedNode(const char* name, const SgVector3& at = {});
// A new node named `name` holding `child`.
SgNode* Holding(const char* name, SgAVObject* child, const SgVector3& at = {});

// The look of a lit surface: the texture file (a data name, none for null) as the base map
// (repeated, bilinear), a material of that diffuse colour (ambient the same, a soft white
// highlight) and that glow.
void Dress(SgAVObject& object, const char* textureFile, const SgRGB& diffuse, const SgRGB& emissive = {0, 0, 0},
           float shininess = 24.0f);
// A surface that shines by itself: no lighting (the vertex colours and glow only), blended
// additively, written to no depth buffer, optionally textured.
void Glowing(SgAVObject& object, const char* textureFile, const SgRGB& color);
// Blended over what lies behind by its alpha (the texture's and the material's alpha).
void SeeThrough(SgAVObject& object, float alpha);
// Hidden from drawing (a part that shows only later, such as a wreck).
void Hide(SgAVObject& object);

// Chains a string record "text" to the front of the object's extra data (a component's
// properties, a fire point's "WeaponType=N").
void AddText(SgObjectNET& object, const char* text);
// Sets the object's text keys (time, command) in front of its extra data.
void AddTextKeys(SgObjectNET& object, std::initializer_list<std::pair<float, const char*>> keys);

// A keyframe controller on `target` (made its first controller): linear positions, and the
// rotations at the given times (none: no rotation keys). Runs on application time, clamped, or
// looping.
SgKeyframeController* AddPath(SgObjectNET& target, const std::vector<std::pair<float, SgVector3>>& positions,
                              const std::vector<std::pair<float, SgQuat>>& turns, bool loop);
// The rotation by `angle` radians about the unit `axis` (counter-clockwise seen from its tip).
SgQuat Turn(float angle, const SgVector3& axis);

// Turns a scene built with +y up into the game's frame, where +z is up and +x ahead: a quarter
// turn about x, applied to node translations, shapes' vertices and normals and particle positions
// (keyframes are left alone).
void TurnYUpToZUp(SgAVObject& object);

// Glowing sprites (one particle each) of `radius` at the given points, in `color`, with the glow
// texture: engine flames, lamps, cores.
SgParticles* Sprites(const char* name, const std::vector<SgVector3>& points, float radius, const SgRGBA& color);

// A burst of up to `count` particles thrown from the node's origin with the glow texture:
// `speed` units per second over a cone of half angle `spread` about +x (pi: every way), living
// `life` seconds, grown and faded, emitted during `emitTime` seconds; the controller's key range
// is 0 to `duration`.
struct Burst {
    std::uint16_t count = 24;
    float speed = 4.0f;
    float spread = 3.1415927f;
    float life = 0.6f;
    float emitTime = 0.1f;
    float duration = 1.0f;
    float size = 0.5f;
    SgRGBA color{1.0f, 0.8f, 0.4f, 1.0f};
};
SgParticleSystemController* AddBurst(SgNode& node, const char* name, const Burst& burst);

}  // namespace halvorn::samples
