// Scene-file records of the particle classes: hand-built byte fixtures of every record kind, saving,
// cloning and comparing, and records whose counts the data cannot hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/animation/SgColorData.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgMemoryByteStream.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/particle/SgAutoNormalParticles.h"
#include "engine/geometry/particle/SgGravity.h"
#include "engine/geometry/particle/SgParticleBomb.h"
#include "engine/geometry/particle/SgParticleColorModifier.h"
#include "engine/geometry/particle/SgParticleGrowFade.h"
#include "engine/geometry/particle/SgParticleMeshModifier.h"
#include "engine/geometry/particle/SgParticleMeshes.h"
#include "engine/geometry/particle/SgParticleMeshesData.h"
#include "engine/geometry/particle/SgParticleRotation.h"
#include "engine/geometry/particle/SgParticleSystemController.h"
#include "engine/geometry/particle/SgParticles.h"
#include "engine/geometry/particle/SgPlanarCollider.h"
#include "engine/geometry/particle/SgSphericalCollider.h"
#include "samples/ParticleScenes.h"
#include "tests/engine/geometry/shape/GeometryRecords.h"
#include "tests/support/EngineTest.h"
#include "tests/support/SceneRoundTrip.h"

namespace sg_particle_record_test {

using namespace halvorn::test;

namespace {

// The id that stands for an empty link in these fixtures: written where a record has no next
// modifier, no target, no controller or no chain.
constexpr std::uint32_t kNone = SceneBytes::kNone;

class SgParticleRecordTest : public EngineTest {
protected:
    // Runs once before the suite's first test, so every engine class is registered and loading can
    // build each record from its class name.
    static void SetUpTestSuite() { RegisterEngineClasses(); }
};

// A shape record with a controller: the named-object part names the controller.
SceneBytes& WriteShapeWithController(SceneBytes& b, std::string_view className, std::uint32_t controller,
                                     std::uint32_t data) {
    // The object is named "sparks"; the third argument is left empty and the fourth links the
    // controller by its object id.
    b.ObjectHead(className, "sparks", kNone, controller);
    b.U16(0x000C);
    // Sixteen floats in all: three of translation, nine for the identity rotation's rows, one
    // scale and three of velocity.
    for (float v : {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f}) {
        b.F32(v);  // translation, rotation rows, scale, velocity
    }
    b.U32(0).U32(0);  // no properties, no bounding volume
    // The data link comes next and a closing empty link ends the record; returning the builder
    // lets callers chain more fields on.
    return b.U32(data).U32(kNone);
}

// Particle data of `count` vertices on the x axis: geometry data, triangle count, radius, active
// count and sizes (when given).
SceneBytes& WriteParticlesData(SceneBytes& b, std::string_view className, std::uint16_t count, std::uint16_t active,
                               const std::vector<float>& sizes) {
    // Only the vertex count and vertices are set here; the rest of the geometry record keeps
    // GeomDataRecord's defaults.
    GeomDataRecord r;
    r.vertexCount = count;
    std::vector<float> vertices;
    for (std::uint16_t i = 0; i < count; ++i) {
        // Vertex i sits at (i, 0, 0): a count of 3 gives (0,0,0), (1,0,0) and (2,0,0).
        vertices.insert(vertices.end(), {static_cast<float>(i), 0.0f, 0.0f});
    }
    r.vertices = vertices;
    WriteGeomData(b, className, r);
    b.U16(count);  // triangle count
    // A radius of 0.25, the active count, then a has-sizes flag that is 1 only when sizes are
    // given. The sizes written may be fewer than `count`, which the refusal test uses to cut them
    // short.
    b.F32(0.25f).U16(active).U32(sizes.empty() ? 0 : 1);
    for (float s : sizes) {
        b.F32(s);
    }
    return b;
}

// The time-controller part: next link, flags (active, clamped), frequency, phase, key range, target.
SceneBytes& WriteTimeController(SceneBytes& b, std::string_view className, std::uint32_t target) {
    b.String(className);
    // The key range runs from 0 to 4; `target` is the shape's object id, or kNone for a controller
    // stored with no shape.
    return b.U32(kNone).U16(0x000C).F32(1.0f).F32(0.0f).F32(0.0f).F32(4.0f).U32(target);
}

// Default controller fixture: two slots, one live particle in slot 0, no modifier or collider
// chain. recordsWritten is kept apart from capacity so a test can claim more slots than it writes
// records for.
struct ControllerRecord {
    std::uint16_t capacity = 2;
    std::uint16_t live = 1;
    std::uint16_t firstSlot = 0;
    std::uint32_t modifiers = kNone;
    std::uint32_t colliders = kNone;
    std::size_t recordsWritten = 2;
};

// Writes the time-controller part, then the emission parameters, the spawn settings, the particle
// records and the chain links. The first load test reads every field back.
SceneBytes& WriteControllerRecord(SceneBytes& b, std::uint32_t target, const ControllerRecord& r) {
    WriteTimeController(b, "SgParticleSystemController", target);
    for (float v : {1.5f, 0.5f, 0.25f, 0.125f, 2.0f, 0.75f}) {
        // Six floats in order; the sixth, 0.75, is what the first load test reads back as
        // planarAngleVariation.
        b.F32(v);  // speed .. planar angle variation
    }
    b.F32(0.0f).F32(1.0f).F32(0.0f);            // initial normal
    b.F32(1.0f).F32(0.0f).F32(0.0f).F32(0.5f);  // initial colour
    b.F32(2.0f).F32(0.5f).F32(3.5f);            // initial size, emit start, emit stop
    b.U8(1);                                    // reset on loop
    b.F32(12.0f).F32(1.25f).F32(0.5f);          // birth rate, life span, variation
    b.U8(1).U8(1);                              // use birth rate, spawn on death
    b.F32(1.0f).F32(2.0f).F32(3.0f);            // emitter box
    b.U32(kNone);                               // emitter
    // The first load test reads spawnGenerations 3, spawnMultiplier 4 and spawnDirectionChaos 0.2
    // from these fields.
    b.U16(3).F32(0.5f).U16(4).F32(0.1f).F32(0.2f);
    // Capacity and live count come first and are checked against each other on load: a live count
    // of 3 with a capacity of 2 is refused.
    b.U16(r.capacity).U16(r.live);
    for (std::size_t i = 0; i < r.recordsWritten; ++i) {
        b.F32(1.0f).F32(2.0f).F32(3.0f);   // velocity
        b.F32(0.0f).F32(0.0f).F32(1.0f);   // rotation axis
        b.F32(0.5f).F32(1.0f).F32(0.25f);  // age, life span, last update
        // Generation 1, then the slot index. The first record takes r.firstSlot, so firstSlot = 2
        // with a capacity of 2 points past the last slot; every later record uses its own index.
        b.U16(1).U16(i == 0 ? r.firstSlot : static_cast<std::uint16_t>(i));
    }
    // After a first empty link come the ids of the first modifier and the first collider. Each
    // modifier record links back to this controller through WriteModifierBase's `controller`.
    return b.U32(kNone).U32(r.modifiers).U32(r.colliders).U8(0);
}

// Shared head of every modifier and collider record: class name, the next link in its chain (kNone
// ends the chain) and the owning controller.
SceneBytes& WriteModifierBase(SceneBytes& b, std::string_view className, std::uint32_t next, std::uint32_t controller) {
    return b.String(className).U32(next).U32(controller);
}

SceneBytes& WriteVector(SceneBytes& b, float x, float y, float z) { return b.F32(x).F32(y).F32(z); }

// Saves `top` as the stream's only top object. A failed save is flagged without ending the test,
// and the bytes gathered so far are returned.
std::vector<std::uint8_t> Save(SgObject* top) {
    SgStream stream;
    stream.InsertTopObject(top);
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(stream.SaveToMemory(bytes));
    return bytes;
}

// The particle systems of a scene's root, in child order.
std::vector<SgParticleSystemController*> SystemsOf(const SgObject* top) {
    // Only direct children are looked at. A top object that is not a node yields an empty list, as
    // does a child whose first controller is not a particle system.
    std::vector<SgParticleSystemController*> systems;
    const auto* root = SgDynamicCast<SgNode>(top);
    for (std::uint32_t i = 0; root != nullptr && i < root->GetArrayCount(); ++i) {
        if (const auto* shape = SgDynamicCast<SgParticles>(root->GetAt(i))) {
            if (auto* system = SgDynamicCast<SgParticleSystemController>(shape->GetControllers())) {
                systems.push_back(system);
            }
        }
    }
    return systems;
}

// The particle-kinds sample with the first child link of its mesh particles' mesh node naming the
// scene's root (link id 0): mesh node, root, mesh particles, their data and the mesh node again.
std::vector<std::uint8_t> MeshNodeLoopFile() {
    SgStream writer;
    halvorn::samples::BuildParticleKindsScene(writer);
    // The sample places its scene's root as the writer's first top object.
    auto* root = static_cast<SgNode*>(writer.GetTopObject(0));
    SgNode* meshNode = nullptr;
    for (std::uint32_t i = 0; i < root->GetArrayCount(); ++i) {
        if (const auto* shape = SgDynamicCast<SgParticleMeshes>(root->GetAt(i))) {
            // If several mesh-particle children exist, the last one's mesh node is used.
            meshNode = static_cast<SgParticleMeshesData*>(shape->GetParticlesData())->GetMeshNode();
        }
    }
    // When no mesh node is found, the empty byte vector returned trips the caller's non-empty
    // assertion.
    EXPECT_NE(meshNode, nullptr);
    std::vector<std::uint8_t> bytes;
    if (meshNode != nullptr) {
        // Made in memory only to be written, and taken apart again at once.
        const SgPointer<SgAVObject> first = meshNode->SetAt(0, root);
        EXPECT_TRUE(writer.SaveToMemory(bytes));
        meshNode->SetAt(0, first.Get());
    }
    return bytes;
}

}  // namespace

// Six objects with ids in write order: shape 0, controller 1, gravity 2, planar collider 3,
// spherical collider 4, data 5.
TEST_F(SgParticleRecordTest, SystemWithItsDataModifierAndCollidersLoadsFromBytes) {
    SceneBytes b;
    b.Header(6);
    // In the order saving registers them: shape, controller, its chains, then the shape's data.
    WriteShapeWithController(b, "SgParticles", 1, 5);
    WriteControllerRecord(b, 0, {.modifiers = 2, .colliders = 3});
    // The force-type field holds 1, which the test reads back as FORCE_SPHERICAL, and the strength
    // field holds 9. The two vectors that follow give the position (1,2,3) and the direction
    // (0,0,-1).
    WriteModifierBase(b, "SgGravity", kNone, 1).F32(0.5f).F32(9.0f).U32(1);
    WriteVector(b, 1.0f, 2.0f, 3.0f);
    WriteVector(b, 0.0f, 0.0f, -1.0f);
    // The plane has no next modifier, which ends the modifier chain. Its next link is 4, which
    // chains the sphere as the second collider. Bounce 0.75, then the extents 4 and 6.
    WriteModifierBase(b, "SgPlanarCollider", 4, 1).F32(0.75f).F32(4.0f).F32(6.0f);
    WriteVector(b, 0.0f, 0.0f, -2.0f);  // position
    WriteVector(b, 1.0f, 0.0f, 0.0f);   // first axis
    WriteVector(b, 0.0f, 1.0f, 0.0f);   // second axis
    // The normal (0,0,1) and the plane constant -2.
    WriteVector(b, 0.0f, 0.0f, 1.0f).F32(-2.0f);
    // The last collider: bounce 0.5 and radius 3, centred at (1,1,1).
    WriteModifierBase(b, "SgSphericalCollider", kNone, 1).F32(0.5f).F32(3.0f);
    WriteVector(b, 1.0f, 1.0f, 1.0f);
    WriteParticlesData(b, "SgParticlesData", 2, 1, {0.5f, 1.5f});
    // Only the shape is a top object; the other five are reached through its links.
    WriteTopLevel(b, {0});

    const SgPointer<SgObject> top = LoadOne(b.Span());
    auto* shape = SgDynamicCast<SgParticles>(top.Get());
    ASSERT_NE(shape, nullptr);
    SgParticlesData* data = shape->GetParticlesData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetRadius(), 0.25f);
    // The second of the two stored sizes proves the sizes array was read in full.
    EXPECT_EQ(data->GetSizes()[1], 1.5f);
    auto* controller = SgDynamicCast<SgParticleSystemController>(shape->GetControllers());
    ASSERT_NE(controller, nullptr);
    const SgParticleSystemController::Parameters& p = controller->GetParameters();
    EXPECT_EQ(p.planarAngleVariation, 0.75f);
    EXPECT_EQ(p.initialColor, SgRGBA(1.0f, 0.0f, 0.0f, 0.5f));
    EXPECT_EQ(p.emitStopTime, 3.5f);
    EXPECT_TRUE(p.resetOnLoop && p.useBirthRate && p.spawnOnDeath);
    EXPECT_EQ(p.emitterDepth, 3.0f);
    EXPECT_EQ(p.spawnGenerations, 3);
    EXPECT_EQ(p.spawnMultiplier, 4);
    EXPECT_EQ(p.spawnDirectionChaos, 0.2f);
    EXPECT_EQ(controller->GetCapacity(), 2);
    EXPECT_EQ(controller->GetLiveCount(), 1);
    EXPECT_EQ(data->GetActiveVertexCount(), 1);  // the live count, once linked
    EXPECT_EQ(controller->GetParticle(0).lifeSpan, 1.0f);
    EXPECT_EQ(controller->GetParticle(0).generation, 1);
    EXPECT_FALSE(controller->GetStaticBound());

    auto* gravity = SgDynamicCast<SgGravity>(controller->GetModifiers());
    ASSERT_NE(gravity, nullptr);
    EXPECT_EQ(gravity->GetController(), controller);
    EXPECT_EQ(gravity->GetStrength(), 9.0f);
    EXPECT_EQ(gravity->GetForceType(), SgGravity::FORCE_SPHERICAL);
    EXPECT_EQ(gravity->GetDirection(), SgVector3(0.0f, 0.0f, -1.0f));
    auto* plane = SgDynamicCast<SgPlanarCollider>(controller->GetColliders());
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->GetBounce(), 0.75f);
    EXPECT_EQ(plane->GetShape().secondExtent, 6.0f);
    EXPECT_EQ(plane->GetShape().constant, -2.0f);
    auto* ball = SgDynamicCast<SgSphericalCollider>(plane->GetNext());
    ASSERT_NE(ball, nullptr);
    // The record stores the radius 3; the collider keeps its square, 3 × 3 = 9.
    EXPECT_EQ(ball->GetRadiusSquared(), 9.0f);
    EXPECT_EQ(ball->GetCenter(), SgVector3(1.0f, 1.0f, 1.0f));

    // Saving writes the same bytes back.
    EXPECT_EQ(Save(shape), b.Bytes());
}

TEST_F(SgParticleRecordTest, EachModifierAndDataRecordLoadsFromBytes) {
    struct Case {
        const char* name;
        std::function<void(SceneBytes&)> record;
        std::function<SgObject*()> expected;
        bool savedAsRead = true;  // false: a missing array comes back as the default array
    };
    // Each case writes one record on its own and builds by hand the object it should load as.
    const Case cases[] = {
        {"bomb",
         [](SceneBytes& b) {
             WriteModifierBase(b, "SgParticleBomb", kNone, kNone).F32(2.0f).F32(0.5f).F32(3.0f).F32(1.0f);
             // The fields 1 and 2 load as DECAY_LINEAR and SYMMETRY_PLANAR in the expected
             // settings. The position (1,2,3) and the direction (0,1,0) follow.
             b.U32(1).U32(2);
             WriteVector(b, 1.0f, 2.0f, 3.0f);
             WriteVector(b, 0.0f, 1.0f, 0.0f);
         },
         [] {
             auto* bomb = new SgParticleBomb;
             bomb->SetSettings({2.0f,
                                0.5f,
                                3.0f,
                                1.0f,
                                SgParticleBomb::DECAY_LINEAR,
                                SgParticleBomb::SYMMETRY_PLANAR,
                                {1.0f, 2.0f, 3.0f},
                                {0.0f, 1.0f, 0.0f}});
             return bomb;
         }},
        {"grow and fade",
         [](SceneBytes& b) { WriteModifierBase(b, "SgParticleGrowFade", kNone, kNone).F32(0.25f).F32(0.75f); },
         [] {
             auto* fade = new SgParticleGrowFade;
             fade->SetGrowTime(0.25f);
             fade->SetFadeTime(0.75f);
             return fade;
         }},
        {"rotation",
         [](SceneBytes& b) {
             WriteModifierBase(b, "SgParticleRotation", kNone, kNone).U8(1);
             WriteVector(b, 0.0f, 0.0f, 1.0f).F32(6.0f);
         },
         [] {
             auto* rotation = new SgParticleRotation;
             rotation->SetRandomInitialAxis(true);
             rotation->SetInitialAxis({0.0f, 0.0f, 1.0f});
             rotation->SetRotationSpeed(6.0f);
             return rotation;
         }},
        {"spherical gravity",
         [](SceneBytes& b) {
             // The first field and the force type hold 0. The expected gravity leaves both unset,
             // so these must match a new gravity's defaults.
             WriteModifierBase(b, "SgGravity", kNone, kNone).F32(0.0f).F32(2.0f).U32(0);
             WriteVector(b, 0.0f, 0.0f, 0.0f);
             WriteVector(b, 0.0f, -1.0f, 0.0f);
         },
         [] {
             auto* gravity = new SgGravity;
             gravity->SetStrength(2.0f);
             gravity->SetDirection({0.0f, -1.0f, 0.0f});
             return gravity;
         }},
        {"auto-normal data without sizes",
         [](SceneBytes& b) { WriteParticlesData(b, "SgAutoNormalParticlesData", 2, 1, {}); },
         [] {
             SgGeometryData::Vectors v(new SgVector3[2]{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}});
             auto* data = new SgAutoNormalParticlesData(2, std::move(v), nullptr);
             data->SetRadius(0.25f);
             data->SetActiveVertexCount(1);
             // The record carries no normals; the loaded object has none either.
             data->ReplaceArrays(2, data->GetVertices(), nullptr, nullptr, nullptr);
             // Equality covers the bound, so the expected object gets a default bound to match the
             // loaded one.
             data->SetBound(SgSphereBound());
             return data;
         },
         false},
        {"rotating data with rotations",
         [](SceneBytes& b) {
             WriteParticlesData(b, "SgRotatingParticlesData", 1, 1, {2.0f});
             // A has-rotations flag of 1, then one quaternion (0,1,0,0) for the single vertex.
             b.U32(1).F32(0.0f).F32(1.0f).F32(0.0f).F32(0.0f);
         },
         [] {
             SgGeometryData::Vectors v(new SgVector3[1]{{0.0f, 0.0f, 0.0f}});
             auto* data = new SgRotatingParticlesData(1, std::move(v), nullptr, nullptr);
             data->SetRadius(0.25f);
             data->GetSizes()[0] = 2.0f;
             data->GetRotations()[0] = SgQuat(0.0f, 1.0f, 0.0f, 0.0f);
             data->SetBound(SgSphereBound());
             return data;
         }},
        {"rotating data without rotations",
         [](SceneBytes& b) {
             WriteParticlesData(b, "SgRotatingParticlesData", 1, 0, {});
             // A has-rotations flag of 0 with no quaternions. The loaded data then has the default
             // rotation array, which saves differently, hence savedAsRead is false.
             b.U32(0);
         },
         [] {
             SgGeometryData::Vectors v(new SgVector3[1]{{0.0f, 0.0f, 0.0f}});
             auto* data = new SgRotatingParticlesData(1, std::move(v), nullptr, nullptr);
             data->SetRadius(0.25f);
             data->SetActiveVertexCount(0);
             data->SetBound(SgSphereBound());
             return data;
         },
         false},
    };
    // Each record is wrapped as a one-object file and loaded. The loaded object is compared with
    // the expected one, and the bytes are compared only where the record saves as read.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SceneBytes file = OneObjectFile(c.record);
        const SgPointer<SgObject> loaded = LoadOne(file.Span());
        const SgPointer<SgObject> expected(c.expected());
        ASSERT_NE(loaded, nullptr);
        // IsEqualTo decides the match, so every field the expected factory sets must come from the
        // record.
        EXPECT_TRUE(loaded->IsEqualTo(expected.Get()));
        if (c.savedAsRead) {
            EXPECT_EQ(Save(loaded.Get()), file.Bytes());
        }
    }
}

TEST_F(SgParticleRecordTest, MeshRecordsLinkTheirNodesAndMeshes) {
    SceneBytes b;
    // Five objects: data 0, node "meshes" 1, mesh modifier 2, nodes "rock" 3 and "pebble" 4.
    b.Header(5);
    WriteParticlesData(b, "SgParticleMeshesData", 2, 0, {});
    b.U32(0).U32(1);  // no rotations; mesh node
    WriteNodeRecord(b, AVRecord("meshes"), {});
    // A mesh count of 3, then the links 3, empty and 4: mesh 0 is "rock", mesh 1 is null and mesh
    // 2 is "pebble".
    WriteModifierBase(b, "SgParticleMeshModifier", kNone, kNone).U32(3).U32(3).U32(kNone).U32(4);
    WriteNodeRecord(b, AVRecord("rock"), {});
    WriteNodeRecord(b, AVRecord("pebble"), {});
    // Data and modifier are the top objects; the three nodes load only because they are linked.
    WriteTopLevel(b, {0, 2});

    SgStream stream;
    ASSERT_TRUE(stream.LoadFromMemory(b.Span())) << stream.GetLastResult().detail;
    auto* data = SgDynamicCast<SgParticleMeshesData>(stream.GetTopObject(0));
    auto* modifier = SgDynamicCast<SgParticleMeshModifier>(stream.GetTopObject(1));
    ASSERT_NE(data, nullptr);
    ASSERT_NE(modifier, nullptr);
    ASSERT_NE(data->GetMeshNode(), nullptr);
    EXPECT_STREQ(data->GetMeshNode()->GetName(), "meshes");
    ASSERT_EQ(modifier->GetMeshCount(), 3u);
    EXPECT_STREQ(modifier->GetMesh(0)->GetName(), "rock");
    EXPECT_EQ(modifier->GetMesh(1), nullptr);
    EXPECT_STREQ(modifier->GetMesh(2)->GetName(), "pebble");
}

TEST_F(SgParticleRecordTest, CountsTheDataCannotHoldAreRefused) {
    struct Case {
        const char* name;
        std::function<void(SceneBytes&)> record;
    };
    // Each record claims more than its own fields or data can hold, and each must fail with
    // kErrorCannotLoad.
    const Case cases[] = {
        {"active count above the vertex count",
         [](SceneBytes& b) { WriteParticlesData(b, "SgParticlesData", 2, 3, {}); }},
        {"sizes cut short", [](SceneBytes& b) { WriteParticlesData(b, "SgParticlesData", 3, 1, {1.0f}); }},
        {"rotations cut short",
         [](SceneBytes& b) {
             WriteParticlesData(b, "SgRotatingParticlesData", 2, 1, {});
             // Two vertices, but only one quaternion follows the has-rotations flag.
             b.U32(1).F32(1.0f).F32(0.0f).F32(0.0f).F32(0.0f);
         }},
        {"live count above the capacity",
         [](SceneBytes& b) { WriteControllerRecord(b, kNone, {.capacity = 2, .live = 3}); }},
        {"live particle's slot beyond the capacity",
         [](SceneBytes& b) { WriteControllerRecord(b, kNone, {.firstSlot = 2}); }},
        {"more records than the file holds",
         [](SceneBytes& b) { WriteControllerRecord(b, kNone, {.capacity = 60000, .live = 0}); }},
        {"mesh count beyond the file",
         [](SceneBytes& b) { WriteModifierBase(b, "SgParticleMeshModifier", kNone, kNone).U32(0x40000000); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SceneBytes file = OneObjectFile(c.record);
        SgStream stream;
        EXPECT_FALSE(stream.LoadFromMemory(file.Span()));
        EXPECT_EQ(stream.GetLastResult().code, SgStream::kErrorCannotLoad);
    }
}

// A controller whose stored particles cannot sit in its linked data keeps the data's size and
// starts with no live particles.
TEST_F(SgParticleRecordTest, StoredParticlesThatDoNotFitTheLinkedDataStartEmpty) {
    struct Case {
        const char* name;
        std::uint16_t vertexCount;
        ControllerRecord record;
        std::uint16_t capacity;
        std::uint16_t live;
    };
    const Case cases[] = {
        {"data of another size", 3, {.capacity = 2, .live = 1}, 3, 0},
        {"every slot live", 2, {.capacity = 2, .live = 2}, 2, 0},
        {"fits", 2, {.capacity = 2, .live = 1}, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneBytes b;
        b.Header(3);
        // Three objects: shape 0 linking controller 1 and data 2, while the controller targets
        // shape 0.
        WriteShapeWithController(b, "SgParticles", 1, 2);
        WriteControllerRecord(b, 0, c.record);
        WriteParticlesData(b, "SgParticlesData", c.vertexCount, c.vertexCount, {});
        WriteTopLevel(b, {0});
        const SgPointer<SgObject> top = LoadOne(b.Span());
        auto* shape = SgDynamicCast<SgParticles>(top.Get());
        ASSERT_NE(shape, nullptr);
        auto* controller = static_cast<SgParticleSystemController*>(shape->GetControllers());
        EXPECT_EQ(controller->GetCapacity(), c.capacity);
        EXPECT_EQ(controller->GetLiveCount(), c.live);
        EXPECT_EQ(shape->GetParticlesData()->GetActiveVertexCount(), c.live);
    }
}

// A controller without particle data (no target, or one let go after linking as a link on a
// cycle of counted references) simulates nothing, and keeps the stored particles, so that what it
// saves loads back to the same bytes, whether or not it had data while it loaded.
TEST_F(SgParticleRecordTest, StoredParticlesWithoutDataStayAsStored) {
    SceneBytes b;
    b.Header(1);
    // No target is linked, so the controller loads with no particle data to check its records
    // against.
    WriteControllerRecord(b, kNone, {.capacity = 2, .live = 1});
    WriteTopLevel(b, {0});
    const SgPointer<SgObject> top = LoadOne(b.Span());
    auto* controller = SgDynamicCast<SgParticleSystemController>(top.Get());
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetCapacity(), 2);
    EXPECT_EQ(controller->GetLiveCount(), 1);
    const std::vector<std::uint8_t> saved = Save(controller);
    // Loads the saved copy a second time, so both loading paths are covered: with the stored
    // particles read once, and read again.
    const SgPointer<SgObject> again = LoadOne(saved);
    ASSERT_NE(SgDynamicCast<SgParticleSystemController>(again.Get()), nullptr);
    EXPECT_EQ(static_cast<SgParticleSystemController*>(again.Get())->GetLiveCount(), 1);
    EXPECT_EQ(Save(again.Get()), saved);
}

TEST_F(SgParticleRecordTest, EveryClassSavesLoadsClonesAndCompares) {
    auto* root = new SgNode;
    const SgPointer<SgNode> held(root);
    auto* emitter = new SgNode;
    root->AttachChild(emitter);
    const auto addSystem = [root, emitter](SgParticles* shape, bool rotation) {
        root->AttachChild(shape);
        auto* controller = new SgParticleSystemController;
        SgParticleSystemController::Parameters p;
        p.speed = 2.0f;
        p.lifeSpan = 1.0f;
        p.emitStopTime = 10.0f;
        p.spawnOnDeath = true;
        p.spawnMultiplier = 2;
        controller->SetParameters(p);
        controller->SetKeyTimes(0.0f, 10.0f);
        controller->SetStaticBound(false);
        // The target shape must be set before Start, so the controller has particle data to emit
        // into.
        controller->SetTarget(shape);
        controller->SetEmitter(emitter);
        auto* gravity = new SgGravity;
        gravity->SetDirection({0.0f, 0.0f, -1.0f});
        gravity->AttachToController(controller);
        auto* bomb = new SgParticleBomb;
        bomb->AttachToController(controller);
        auto* colors = new SgParticleColorModifier;
        colors->SetColorData(new SgColorData);
        colors->AttachToController(controller);
        (new SgParticleGrowFade)->AttachToController(controller);
        // Only the mesh-particle system gets rotation and mesh modifiers, so their records are
        // saved inside a full chain.
        if (rotation) {
            (new SgParticleRotation)->AttachToController(controller);
            auto* meshes = new SgParticleMeshModifier;
            meshes->AddMesh(new SgNode);
            meshes->AttachToController(controller);
        }
        auto* plane = new SgPlanarCollider;
        plane->AttachToController(controller);
        auto* ball = new SgSphericalCollider;
        ball->SetRadius(2.0f);
        ball->AttachToController(controller);
        controller->Start(0.0f);
        return controller;
    };
    const auto arrays = [](std::uint16_t n) {
        auto v = std::make_unique<SgVector3[]>(n);
        return v;
    };
    addSystem(new SgParticles(new SgParticlesData(8, arrays(8), nullptr, std::make_unique<SgRGBA[]>(8))), false);
    addSystem(new SgAutoNormalParticles(new SgAutoNormalParticlesData(8, arrays(8), nullptr)), false);
    addSystem(new SgParticleMeshes(new SgParticleMeshesData(8, arrays(8), nullptr, nullptr)), true);
    // Runs the root through times 0 to 1.1 seconds, so the saved records hold simulated particles,
    // not just the state right after starting.
    for (int frame = 0; frame < 12; ++frame) {
        root->Update(static_cast<float>(frame) * 0.1f, true);
    }

    const std::vector<std::uint8_t> bytes = Save(root);
    const SgPointer<SgObject> loaded = LoadOne(bytes);
    ASSERT_NE(loaded, nullptr);
    // Equality is checked both ways, the loaded object against the root and the root against it.
    EXPECT_TRUE(loaded->IsEqualTo(root));
    EXPECT_TRUE(root->IsEqualTo(loaded.Get()));
    // Saving what loaded must give the very same bytes.
    EXPECT_EQ(Save(loaded.Get()), bytes);

    // The clone is taken from the running root, not from the loaded copy.
    const SgPointer<SgObject> copy(root->Clone());
    EXPECT_TRUE(copy->IsEqualTo(root));
    auto* copyRoot = static_cast<SgNode*>(copy.Get());
    auto* copyController = static_cast<SgParticleSystemController*>(copyRoot->GetAt(1)->GetControllers());
    EXPECT_EQ(copyController->GetEmitter(), copyRoot->GetAt(0));  // the emitter was cloned with it

    // A changed parameter makes the systems differ.
    auto* sourceController = static_cast<SgParticleSystemController*>(root->GetAt(1)->GetControllers());
    // Changes a single field the systems did not set, so any difference seen comes from the
    // parameter comparison alone.
    SgParticleSystemController::Parameters p = sourceController->GetParameters();
    p.spawnSpeedChaos = 0.5f;
    sourceController->SetParameters(p);
    EXPECT_FALSE(copy->IsEqualTo(root));
}

TEST_F(SgParticleRecordTest, RotationModifiersLeaveTheChainOfPlainRotatingParticles) {
    // Rotating particles with the chain rotation, gravity, rotation, in attach order.
    auto* shape =
        new SgRotatingParticles(new SgRotatingParticlesData(4, std::make_unique<SgVector3[]>(4), nullptr, nullptr));
    const SgPointer<SgRotatingParticles> held(shape);
    auto* controller = new SgParticleSystemController;
    controller->SetStaticBound(false);
    controller->SetTarget(shape);
    (new SgParticleRotation)->AttachToController(controller);
    (new SgGravity)->AttachToController(controller);
    (new SgParticleRotation)->AttachToController(controller);

    // After one save and one load, both rotation modifiers are gone and gravity alone heads the
    // chain.
    const SgPointer<SgObject> loaded = LoadOne(Save(shape));
    auto* loadedController =
        static_cast<SgParticleSystemController*>(static_cast<SgRotatingParticles*>(loaded.Get())->GetControllers());
    ASSERT_NE(loadedController->GetModifiers(), nullptr);
    EXPECT_TRUE(loadedController->GetModifiers()->IsExactly(SgGravity::kClassInfo));
    EXPECT_EQ(loadedController->GetModifiers()->GetNext(), nullptr);
}

TEST_F(SgParticleRecordTest, StaticBoundIsPrecomputedOnceLinkedAndFollowsTheEmitter) {
    auto* root = new SgNode;
    const SgPointer<SgNode> held(root);
    auto* shape = new SgParticles(new SgParticlesData(64, std::make_unique<SgVector3[]>(64), nullptr, nullptr));
    root->AttachChild(shape);
    auto* emitter = new SgNode;
    root->AttachChild(emitter);
    // SetStaticBound is never called here, so the controller keeps its default flag, and loading
    // precomputes the bound.
    auto* controller = new SgParticleSystemController;
    SgParticleSystemController::Parameters p;
    p.speed = 3.0f;
    p.lifeSpan = 1.0f;
    p.emitStopTime = 4.0f;
    controller->SetParameters(p);
    controller->SetKeyTimes(0.0f, 4.0f);
    controller->SetTarget(shape);
    controller->SetEmitter(emitter);
    controller->Start(0.0f);

    // The shape was attached first and the emitter second, so in the loaded root they are children
    // 0 and 1.
    const SgPointer<SgObject> loaded = LoadOne(Save(root));
    auto* loadedShape = static_cast<SgParticles*>(static_cast<SgNode*>(loaded.Get())->GetAt(0));
    const SgSphereBound& bound = loadedShape->GetParticlesData()->GetBound();
    // Straight up at speed 3 for up to a second: the merged samples reach about 3 units up.
    EXPECT_GT(bound.radius, 1.0f);
    EXPECT_LT(bound.radius, 3.5f);
    // From the next update on, the bound follows the emitter.
    EXPECT_EQ(loadedShape->GetBoundCarrier(), nullptr);
    static_cast<SgNode*>(loaded.Get())->Update(0.5f, true);
    EXPECT_EQ(loadedShape->GetBoundCarrier(), static_cast<SgNode*>(loaded.Get())->GetAt(1));
}

TEST_F(SgParticleRecordTest, SampleScenesLoadBackEqual) {
    // Both sample scenes go through a save and a load; each must give one top object that equals
    // the one built.
    for (void (*build)(SgStream&) :
         {&halvorn::samples::BuildParticleScene, &halvorn::samples::BuildParticleKindsScene}) {
        SgStream writer;
        build(writer);
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(writer.SaveToMemory(bytes));
        SgStream reader;
        ASSERT_TRUE(reader.LoadFromMemory(bytes)) << reader.GetLastResult().detail;
        ASSERT_EQ(reader.GetTopObjectCount(), 1u);
        EXPECT_TRUE(reader.GetTopObject(0)->IsEqualTo(writer.GetTopObject(0)));
    }
}

// A file whose mesh node links back to the scene loads no longer: the mesh node lies outside the
// node tree, so only the check of every counted reference sees the loop. Nothing of the refused
// load stays alive (the fixture counts the engine objects).
TEST_F(SgParticleRecordTest, AMeshNodeThatLinksBackToTheSceneIsRefused) {
    // The built file holds a mesh node whose first child is the scene's root.
    const std::vector<std::uint8_t> file = MeshNodeLoopFile();
    ASSERT_FALSE(file.empty());
    SgStream stream;
    EXPECT_FALSE(stream.LoadFromMemory(file));
    // The refusal names the cycle of counted references as the cause.
    EXPECT_EQ(stream.GetLastResult().detail, "a link closes a cycle of counted references");
    // The same bytes read through a memory reader must fail the same way and leave no top objects
    // behind.
    SgMemoryReader unsized(file);
    EXPECT_FALSE(stream.LoadFromFile(&unsized));
    EXPECT_EQ(stream.GetTopObjectCount(), 0u);

    // The same loop built field by field: mesh data 0 holds mesh node 1, whose child 2 is the mesh
    // particles drawing data 0.
    SceneBytes b;
    // Three objects: mesh data 0, node "meshes" 1 with child 2, and mesh particles 2 with no
    // controller, drawing data 0.
    b.Header(3);
    WriteParticlesData(b, "SgParticleMeshesData", 2, 0, {});
    b.U32(0).U32(1);  // no rotations; mesh node
    WriteNodeRecord(b, AVRecord("meshes"), {2});
    WriteShapeWithController(b, "SgParticleMeshes", kNone, 0);
    // Only the node is a top object; the shape and data are reached through its child link.
    WriteTopLevel(b, {1});
    EXPECT_FALSE(stream.LoadFromMemory(b.Span()));
    EXPECT_EQ(stream.GetLastResult().detail, "a link closes a cycle of counted references");
    // Without the loop (the child slot empty) the same records load.
    SceneBytes open;
    open.Header(3);
    WriteParticlesData(open, "SgParticleMeshesData", 2, 0, {});
    open.U32(0).U32(1);
    // The child slot holds the empty id, so nothing closes the loop.
    WriteNodeRecord(open, AVRecord("meshes"), {kNone});
    WriteShapeWithController(open, "SgParticleMeshes", kNone, 0);
    // The shape is no longer a child of the node, so it becomes a top object of its own to be
    // written at all.
    WriteTopLevel(open, {1, 2});
    EXPECT_TRUE(stream.LoadFromMemory(open.Span())) << stream.GetLastResult().detail;
}

// Mesh particles whose mesh node holds more mesh particles, and so on: each node tree is shallow,
// but the counted references run deeper than the recursive walks (cloning, saving) may follow.
TEST_F(SgParticleRecordTest, CountedReferencesDeeperThanTheLimitAreRefused) {
    SgPointer<SgNode> top = new SgNode;
    SgNode* node = top.Get();
    // Each level adds three links: node to mesh particles, to their data, to the data's mesh node.
    // kMaxLinkDepth / 3 + 2 levels therefore run past the limit: a limit of 30 gives 12 levels and
    // 36 links.
    const std::size_t levels = SgStream::kMaxLinkDepth / 3 + 2;
    for (std::size_t i = 0; i < levels; ++i) {
        auto* data = new SgParticleMeshesData(1, std::make_unique<SgVector3[]>(1), nullptr, nullptr);
        node->AttachChild(new SgParticleMeshes(data));
        // The next level hangs under this data's own mesh node, so each node tree stays one child
        // deep.
        node = data->GetMeshNode();
    }
    // Saving this chain is expected to succeed; only loading refuses it.
    const std::vector<std::uint8_t> file = Save(top.Get());
    SgStream stream;
    EXPECT_FALSE(stream.LoadFromMemory(file));
    EXPECT_EQ(stream.GetLastResult().detail,
              "counted references reach more than " + std::to_string(SgStream::kMaxLinkDepth) + " links deep");
    // Taken apart from the bottom, so that releasing the top does not recurse through every level.
    std::vector<SgPointer<SgNode>> chain;
    // Holds a pointer to every node, from the top down, following each level's mesh node.
    for (SgNode* at = top.Get(); at != nullptr;) {
        chain.emplace_back(at);
        const auto* shape = SgDynamicCast<SgParticleMeshes>(at->GetAt(0));
        at = shape != nullptr ? static_cast<SgParticleMeshesData*>(shape->GetParticlesData())->GetMeshNode() : nullptr;
    }
    // The chain vector still holds every node, so dropping the top releases only the top.
    top = nullptr;
    // Detaching from the deepest node upwards means each detach releases a shape whose data's mesh
    // node is already childless. Each release is therefore one level deep, not a walk through the
    // whole chain.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        (*it)->DetachChildAt(0);
    }
}

// A static-bound flag (a new controller's default) precomputes the bound once the file is linked.
// The precomputation moves nothing the file holds, so what loads saves back to the same bytes.
TEST_F(SgParticleRecordTest, StaticBoundPrecomputationLeavesTheLoadedParticlesAsTheyWere) {
    // The particle-kinds sample, run for a second, with its static-bound flags set again.
    SgStream writer;
    halvorn::samples::BuildParticleKindsScene(writer);
    // The three particle systems among the sample's root children, taken as built.
    const std::vector<SgParticleSystemController*> stored = SystemsOf(writer.GetTopObject(0));
    for (SgParticleSystemController* system : stored) {
        // Sets the flag on the stored systems so the file carries it, and loading precomputes each
        // bound.
        system->SetStaticBound(true);
    }
    std::vector<std::uint8_t> file;
    ASSERT_TRUE(writer.SaveToMemory(file));

    SgStream first;
    ASSERT_TRUE(first.LoadFromMemory(file)) << first.GetLastResult().detail;
    const std::vector<SgParticleSystemController*> loaded = SystemsOf(first.GetTopObject(0));
    // The sample scene holds three particle systems among its root's children.
    ASSERT_EQ(loaded.size(), 3u);
    ASSERT_EQ(stored.size(), 3u);
    for (std::size_t i = 0; i < loaded.size(); ++i) {
        EXPECT_TRUE(loaded[i]->GetStaticBound()) << i;
        ASSERT_EQ(loaded[i]->GetCapacity(), stored[i]->GetCapacity()) << i;
        EXPECT_EQ(loaded[i]->GetLiveCount(), stored[i]->GetLiveCount()) << i;
        EXPECT_GT(loaded[i]->GetLiveCount(), 0) << i;
        // Every record, live or free, must match the one saved, across the full capacity.
        EXPECT_TRUE(std::equal(loaded[i]->GetRecords(), loaded[i]->GetRecords() + loaded[i]->GetCapacity(),
                               stored[i]->GetRecords()))
            << i;
        const SgParticlesData* data = loaded[i]->GetParticlesData();
        const SgParticlesData* original = stored[i]->GetParticlesData();
        EXPECT_EQ(data->GetActiveVertexCount(), original->GetActiveVertexCount()) << i;
        // Each vertex is compared component by component with exact equality, so any move by the
        // precomputation fails the test.
        EXPECT_TRUE(
            std::equal(data->GetVertices(), data->GetVertices() + data->GetVertexCount(), original->GetVertices(),
                       [](const SgVector3& a, const SgVector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }))
            << i;
        // A positive radius shows that a bound was computed after loading.
        EXPECT_GT(data->GetBound().radius, 0.0f) << i;
    }

    // A second load and save must reproduce the first save's bytes exactly.
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(first.SaveToMemory(saved));
    SgStream second;
    ASSERT_TRUE(second.LoadFromMemory(saved)) << second.GetLastResult().detail;
    std::vector<std::uint8_t> again;
    ASSERT_TRUE(second.SaveToMemory(again));
    EXPECT_EQ(again, saved);
}

// A controller whose active bit is clear runs no update of its own, yet its precomputed bound
// must come from the system it runs once active, never from the bound the file held: else every
// load and save widens it by the bound's margin. Each flag word below clears the active bit.
TEST_F(SgParticleRecordTest, AnInactiveControllersStaticBoundStaysTheSameRoundAfterRound) {
    for (const std::uint16_t flags :
         {std::uint16_t{0x04}, std::uint16_t{0x14}, std::uint16_t{0x44}, std::uint16_t{0x84}}) {
        SCOPED_TRACE(::testing::Message() << "flags 0x" << std::hex << flags);
        SgStream writer;
        halvorn::samples::BuildParticleKindsScene(writer);
        for (SgParticleSystemController* system : SystemsOf(writer.GetTopObject(0))) {
            system->SetStaticBound(true);
        }
        // Saved while the systems are still active; it gives the bound that the inactive ones are
        // checked against.
        std::vector<std::uint8_t> activeFile;
        ASSERT_TRUE(writer.SaveToMemory(activeFile));
        for (SgParticleSystemController* system : SystemsOf(writer.GetTopObject(0))) {
            // Overwrites each system's whole flag word with the case's value.
            system->SetFlags(flags);
        }
        std::vector<std::uint8_t> file;
        ASSERT_TRUE(writer.SaveToMemory(file));

        // Three rounds of load and save: the second and third save the bytes of the first.
        std::vector<std::vector<std::uint8_t>> rounds;
        // Each round loads the bytes the previous round saved; the first round loads the inactive
        // file.
        for (int round = 0; round < 3; ++round) {
            SgStream reader;
            ASSERT_TRUE(reader.LoadFromMemory(rounds.empty() ? file : rounds.back())) << reader.GetLastResult().detail;
            rounds.emplace_back();
            ASSERT_TRUE(reader.SaveToMemory(rounds.back()));
        }
        // Equal rounds mean loading and saving do not change the precomputed bound.
        EXPECT_EQ(rounds[1], rounds[0]);
        EXPECT_EQ(rounds[2], rounds[0]);

        // The bound is the one the same systems get when active.
        SgStream active;
        ASSERT_TRUE(active.LoadFromMemory(activeFile)) << active.GetLastResult().detail;
        SgStream inactive;
        // The last round's bytes are loaded again, to be compared with a load of the active file.
        ASSERT_TRUE(inactive.LoadFromMemory(rounds.back())) << inactive.GetLastResult().detail;
        const std::vector<SgParticleSystemController*> on = SystemsOf(active.GetTopObject(0));
        const std::vector<SgParticleSystemController*> off = SystemsOf(inactive.GetTopObject(0));
        ASSERT_EQ(on.size(), 3u);
        ASSERT_EQ(off.size(), 3u);
        for (std::size_t i = 0; i < on.size(); ++i) {
            EXPECT_FALSE(off[i]->IsActive()) << i;
            // Radii are compared exactly: the inactive bound must equal the active one, not merely
            // lie close to it.
            EXPECT_EQ(off[i]->GetParticlesData()->GetBound().radius, on[i]->GetParticlesData()->GetBound().radius) << i;
        }
    }
}

}  // namespace sg_particle_record_test
