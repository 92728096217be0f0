/*
 * Builds the sample game's effect scenes and animation sequences and lists them in two tables,
 * each entry pairing a data file name with a builder that writes one top object into a stream.
 * Effect builders go through BuildEffect, which hangs each particle burst on a named child of one
 * root and may add a flash sprite. Sequence builders go through BuildSequence, which fills one
 * sequence helper with target names, keyed paths and "start"/"end" text keys. BuildTalkSequence
 * builds the same kind of helper for a head nod of any length, rounded to whole 0.6 s nods. The
 * tables are function-local statics, built on the first call and then returned by reference.
 */
#include "samples/game/GameEffects.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <vector>

#include "engine/animation/SgKeyframeController.h"
#include "engine/animation/SgSequenceStreamHelper.h"
#include "engine/animation/SgTextKeyExtraData.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/object/SgStringExtraData.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/particle/SgParticles.h"
#include "samples/game/SceneKit.h"

namespace halvorn::samples {

namespace {

// An effect scene: one root with the given bursts, each hung on a node of its own.
void BuildEffect(SgStream& stream, const char* name, std::initializer_list<std::pair<const char*, Burst>> bursts,
                 float flashRadius, const SgRGBA& flashColor) {
    SgNode* root = NamedNode(name);
    // Each burst gets its own node named after its part, and the particle system inside it is
    // named part plus "Particles": "Sparks" gives "SparksParticles". So two bursts in one effect
    // need different part names, or their nodes and particle systems share a name.
    for (const auto& [part, burst] : bursts) {
        SgNode* emitter = NamedNode(part);
        AddBurst(*emitter, (std::string(part) + "Particles").c_str(), burst);
        root->AttachChild(emitter);
    }
    // A radius of zero or less leaves the flash out. Explosion, ComponentBlast and GrabFlash pass
    // 0.0f with an empty colour, so they have particles only.
    if (flashRadius > 0.0f) {
        root->AttachChild(Sprites("Flash", {{0, 0, 0}}, flashRadius, flashColor));
    }
    // The tree is updated once at time zero before the root becomes the stream's top object.
    root->Update(0.0f, false);
    stream.InsertTopObject(root);
}

void MuzzleFlash(SgStream& s) {
    BuildEffect(s, "MuzzleFlash",
                {{"Sparks",
                  {.count = 12,
                   .speed = 7.0f,
                   .spread = 0.35f,
                   .life = 0.15f,
                   .emitTime = 0.05f,
                   .duration = 0.25f,
                   .size = 0.35f,
                   .color = {1.0f, 0.95f, 0.6f, 1.0f}}}},
                0.9f, {1.0f, 0.9f, 0.5f, 1.0f});
}

void Explosion(SgStream& s) {
    BuildEffect(s, "Explosion",
                {{"Fire",
                  {.count = 40,
                   .speed = 5.0f,
                   .spread = 3.1415927f,
                   .life = 0.9f,
                   .emitTime = 0.2f,
                   .duration = 1.5f,
                   .size = 1.3f,
                   .color = {1.0f, 0.55f, 0.15f, 1.0f}}},
                 {"Embers",
                  {.count = 24,
                   .speed = 9.0f,
                   .spread = 3.1415927f,
                   .life = 1.2f,
                   .emitTime = 0.1f,
                   .duration = 1.5f,
                   .size = 0.35f,
                   .color = {1.0f, 0.85f, 0.4f, 1.0f}}},
                 {"Smoke",
                  {.count = 16,
                   .speed = 1.5f,
                   .spread = 3.1415927f,
                   .life = 1.4f,
                   .emitTime = 0.3f,
                   .duration = 1.5f,
                   .size = 1.8f,
                   .color = {0.35f, 0.3f, 0.3f, 0.6f}}}},
                0.0f, {});
}

void ComponentBlast(SgStream& s) {
    BuildEffect(s, "ComponentBlast",
                {{"Fire",
                  {.count = 24,
                   .speed = 4.0f,
                   .spread = 3.1415927f,
                   .life = 0.7f,
                   .emitTime = 0.15f,
                   .duration = 1.0f,
                   .size = 0.8f,
                   .color = {1.0f, 0.45f, 0.1f, 1.0f}}}},
                0.0f, {});
}

// A hit plays at its own size wherever it lands (far on a raider, close on the player's craft):
// a flash of a few units and sparks flying well clear, so it shows across the range of the guns.
void Spark(SgStream& s) {
    BuildEffect(s, "Spark",
                {{"Sparks",
                  {.count = 20,
                   .speed = 18.0f,
                   .spread = 1.2f,
                   .life = 0.35f,
                   .emitTime = 0.05f,
                   .duration = 0.5f,
                   .size = 0.6f,
                   .color = {0.7f, 0.9f, 1.0f, 1.0f}}}},
                1.6f, {0.85f, 0.95f, 1.0f, 1.0f});
}

void GrabFlash(SgStream& s) {
    BuildEffect(s, "GrabFlash",
                {{"Ring",
                  {.count = 24,
                   .speed = 3.0f,
                   .spread = 3.1415927f,
                   .life = 0.5f,
                   .emitTime = 0.1f,
                   .duration = 0.8f,
                   .size = 0.5f,
                   .color = {0.4f, 1.0f, 0.5f, 1.0f}}}},
                0.0f, {});
}

void MoteEnter(SgStream& s) {
    BuildEffect(s, "MoteEnter",
                {{"Motes",
                  {.count = 30,
                   .speed = 2.0f,
                   .spread = 3.1415927f,
                   .life = 1.0f,
                   .emitTime = 0.5f,
                   .duration = 1.2f,
                   .size = 0.35f,
                   .color = {0.7f, 1.0f, 0.3f, 1.0f}}}},
                1.2f, {0.5f, 1.0f, 0.4f, 0.8f});
}

// A sequence file: the helper named `name` holds the text keys, then one target name per entry, and
// the entries' controllers in the same order.
struct EffectEntry {
    // Name of the node the entry's path drives, stored as a text on the helper.
    const char* target;
    // Keys of (time in seconds, position). Recoil leaves turns empty, so only the barrel's place
    // moves.
    std::vector<std::pair<float, SgVector3>> positions;
    std::vector<std::pair<float, SgQuat>> turns;
};

void BuildSequence(SgStream& stream, const char* name, std::initializer_list<std::pair<float, const char*>> marks,
                   std::initializer_list<EffectEntry> entries) {
    auto* helper = new SgSequenceStreamHelper;
    helper->SetName(name);
    // Controllers and names go to the front of their chains: the last entry first.
    for (auto it = std::rbegin(entries); it != std::rend(entries); ++it) {
        AddText(*helper, it->target);
        AddPath(*helper, it->positions, it->turns, false);
    }
    AddTextKeys(*helper, marks);
    stream.InsertTopObject(helper);
}

void Recoil(SgStream& s) {
    // The barrel kicks back 0.25 along -x within 0.05 s and is back at rest by 0.3 s. "Barrel_1"
    // is the node name every turret of the models gives its barrels.
    BuildSequence(s, "Recoil", {{0.0f, "start"}, {0.3f, "end"}},
                  {{"Barrel_1", {{0.0f, {0, 0, 0}}, {0.05f, {-0.25f, 0, 0}}, {0.3f, {0, 0, 0}}}, {}}});
}

// The creature bobs up (+z) and rocks about its forward axis.
void Wobble(SgStream& s) {
    const SgVector3 ahead{1.0f, 0.0f, 0.0f};
    BuildSequence(s, "Wobble", {{0.0f, "start"}, {1.5f, "end"}},
                  {{"Body",
                    {{0.0f, {0, 0, 0}}, {0.75f, {0, 0, 0.15f}}, {1.5f, {0, 0, 0}}},
                    {{0.0f, Turn(0.0f, ahead)},
                     {0.5f, Turn(0.3f, ahead)},
                     {1.0f, Turn(-0.3f, ahead)},
                     {1.5f, Turn(0.0f, ahead)}}}});
}

// The talking head nods and sways while it speaks (its "Head" node sits 3.6 ahead of its camera).
void HeadTalk(SgStream& s) {
    const SgVector3 up{0.0f, 1.0f, 0.0f};
    const SgVector3 side{0.0f, 0.0f, 1.0f};
    // The head's x stays at 3.6, the "Head" node's place in the pilot head model, so only its
    // height and turn change over the four 0.6 s stretches.
    BuildSequence(s, "HeadTalk", {{0.0f, "start"}, {2.4f, "end"}},
                  {{"Head",
                    {{0.0f, {3.6f, -0.1f, 0}},
                     {0.6f, {3.6f, -0.05f, 0}},
                     {1.2f, {3.6f, -0.1f, 0}},
                     {1.8f, {3.6f, -0.06f, 0}},
                     {2.4f, {3.6f, -0.1f, 0}}},
                    {{0.0f, Turn(0.0f, up)},
                     {0.8f, Turn(0.14f, up) * Turn(0.05f, side)},
                     {1.6f, Turn(-0.12f, up)},
                     {2.4f, Turn(0.0f, up)}}}});
}

}  // namespace

void BuildTalkSequence(SgStream& stream, float seconds) {
    const SgVector3 up{0.0f, 1.0f, 0.0f};
    const SgVector3 side{0.0f, 0.0f, 1.0f};
    // The length is rounded to whole 0.6 s nods, never fewer than one. For 2.0 s: 2.0 / 0.6 + 0.5
    // = 3.83 gives 3 nods, ending at 1.8 s. For 0.2 s: 0.33 + 0.5 truncates to 0 and becomes 1
    // nod, ending at 0.6 s.
    const int nods = std::max(1, static_cast<int>(seconds / 0.6f + 0.5f));
    const float end = 0.6f * static_cast<float>(nods);
    std::vector<std::pair<float, SgVector3>> positions;
    std::vector<std::pair<float, SgQuat>> turns;
    // Writes nods + 1 keys, from 0 up to and including `end`. For 3 nods the keys fall at 0, 0.6,
    // 1.2 and 1.8 s, with heights -0.1, -0.05, -0.1 and -0.05.
    for (int nod = 0; nod <= nods; ++nod) {
        const float at = 0.6f * static_cast<float>(nod);
        // Down at every full nod, up between; the head turns now to one side, now to the other.
        positions.emplace_back(at, SgVector3{3.6f, nod % 2 == 0 ? -0.1f : -0.05f, 0.0f});
        // The first and last keys have no turn about the up axis. In between, odd keys turn 0.14
        // and even keys -0.12. The side tilt follows only oddness, so with an odd nod count the
        // last key keeps its 0.05 tilt.
        const float turn = nod == 0 || nod == nods ? 0.0f : (nod % 2 == 0 ? -0.12f : 0.14f);
        turns.emplace_back(at, Turn(turn, up) * Turn(nod % 2 == 0 ? 0.0f : 0.05f, side));
    }
    auto* helper = new SgSequenceStreamHelper;
    // Unlike the HeadTalk table entry, this helper is named "Talk" and its end text key is set
    // from the rounded length, not a fixed 2.4 s.
    helper->SetName("Talk");
    AddText(*helper, "Head");
    AddPath(*helper, positions, turns, false);
    AddTextKeys(*helper, {{0.0f, "start"}, {end, "end"}});
    stream.InsertTopObject(helper);
}

const std::vector<GameEffect>& GameEffects() {
    // The third field is the size each effect was made for: 4 for the explosion, 1 for the muzzle
    // flash and spark.
    static const std::vector<GameEffect> effects = {
        {"MuzzleFlash", "effects/muzzleflash.scn", 1.0f, &MuzzleFlash},
        {"Explosion", "effects/explosion.scn", 4.0f, &Explosion},
        {"ComponentBlast", "effects/componentblast.scn", 2.0f, &ComponentBlast},
        {"Spark", "effects/spark.scn", 1.0f, &Spark},
        {"GrabFlash", "effects/grabflash.scn", 1.5f, &GrabFlash},
        {"MoteEnter", "effects/moteenter.scn", 1.5f, &MoteEnter},
    };
    return effects;
}

const std::vector<GameAnimation>& GameAnimations() {
    // Each sequence file holds one helper, named as its entry here: "Recoil" drives "Barrel_1",
    // "Wobble" drives "Body" and "HeadTalk" drives "Head".
    static const std::vector<GameAnimation> animations = {
        {"Recoil", "sequences/recoil.scn", &Recoil},
        {"Wobble", "sequences/wobble.scn", &Wobble},
        {"HeadTalk", "sequences/headtalk.scn", &HeadTalk},
    };
    return animations;
}

}  // namespace halvorn::samples
