#include "samples/game/GameModels.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/math/SgMatrix3x3.h"
#include "engine/core/math/SgVec3.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/properties/SgAmbientLight.h"
#include "engine/core/properties/SgDirectionalLight.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/particle/SgParticles.h"
#include "engine/geometry/shape/SgTriShape.h"
#include "samples/game/GameTextures.h"
#include "samples/game/MeshBuilder.h"
#include "samples/game/SceneKit.h"

namespace halvorn::samples {

namespace {

constexpr float kModelPi = 3.1415927f;

// --- Building blocks ----------------------------------------------------------------------------

// A node named `name` holding the mesh as a shape "<name>Mesh", dressed with texture and colours.
SgNode* Part(const char* name, const MeshBuilder& mesh, const char* textureFile, const SgRGB& diffuse,
             const SgRGB& emissive = {0, 0, 0}, const SgVector3& at = {}) {
    const std::string shapeName = std::string(name) + "Mesh";
    SgTriShape* shape = mesh.Build(shapeName.c_str());
    Dress(*shape, textureFile, diffuse, emissive);
    return Holding(name, shape, at);
}

// A hidden box proxy volume "Proxy_<component>" from `low` to `high`.
SgTriShape* Proxy(const char* component, const SgVector3& low, const SgVector3& high) {
    MeshBuilder box;
    box.AddBox(low, high);
    const std::string name = std::string("Proxy_") + component;
    SgTriShape* shape = box.Build(name.c_str());
    Hide(*shape);
    return shape;
}

// The player's craft rides 8 units below the line of sight from the camera through the cross-hair,
// and its bolts fly parallel to that line from its guns: they pass 8 units under the point the
// cross-hair is on, at every range (a little more where the line slants up or down, and the guns
// stand up to 2.4 units to the craft's sides). So a target's hit volume is its body's box reaching
// down to 11 units below the body's middle and out to 3 units to each side: a cross-hair on the
// middle hits near and far, one well above the body misses.
constexpr float kHitReachBelow = 11.0f;
constexpr float kHitReachAside = 3.0f;

// The hit volume "Proxy_<component>" of a body from `low` to `high` (+y up) whose middle the player
// aims at.
SgTriShape* HitVolume(const char* component, const SgVector3& low, const SgVector3& high) {
    const float middle = 0.5f * (low.y + high.y);
    return Proxy(component,
                 {std::min(low.x, -kHitReachAside), middle - kHitReachBelow, std::min(low.z, -kHitReachAside)},
                 {std::max(high.x, kHitReachAside), high.y, std::max(high.z, kHitReachAside)});
}

// A fire point leaf for weapon `weapon` (1 to 4).
SgNode* FirePoint(const char* name, const SgVector3& at, int weapon) {
    SgNode* point = NamedNode(name, at);
    const std::string text = "WeaponType=" + std::to_string(weapon);
    AddText(*point, text.c_str());
    return point;
}

// The charred stump left when a component is shot off; hidden until then.
SgNode* Wreck(const char* component, const SgVector3& at, float size) {
    MeshBuilder stump;
    stump.AddBox({-size, 0.0f, -size}, {size, size * 0.4f, size});
    stump.AddBox({-size * 0.3f, size * 0.4f, -size * 0.5f}, {size * 0.4f, size * 0.7f, size * 0.2f});
    const std::string name = std::string("dead_") + component;
    SgNode* wreck = Part(name.c_str(), stump, texture::kArmour, {0.18f, 0.16f, 0.15f}, {0.12f, 0.04f, 0.0f}, at);
    Hide(*wreck);
    return wreck;
}

SgNode* Root(const char* name) { return NamedNode(name); }

// Models are built with +y up and stored in the game's frame (+z up, +x ahead).
void Finish(SgStream& stream, SgNode* root) {
    TurnYUpToZUp(*root);
    root->Update(0.0f, false);
    stream.InsertTopObject(root);
}

// --- Player crafts --------------------------------------------------------------------------------

// A gun part: a barrel along +x of `length` with the fire point of weapon `weapon` at its muzzle,
// turning at most 20 degrees each way.
SgNode* CraftGun(const char* name, const SgVector3& at, float length, int weapon) {
    MeshBuilder barrel;
    const float radius = length * 0.09f;
    barrel.AddTube(-length * 0.3f, length * 0.7f, radius * 1.4f, radius, 8);
    SgNode* gun = Part(name, barrel, texture::kHull, {0.62f, 0.64f, 0.68f}, {}, at);
    AddText(*gun, "MaxYaw=20\nMinYaw=-20\nMaxPitch=20\nMinPitch=-20");
    gun->AttachChild(FirePoint((std::string("FirePoint_") + name).c_str(), {length * 0.75f, 0.0f, 0.0f}, weapon));
    return gun;
}

// The craft selection stage's lights, for a craft in the game's frame (+z up): a dim fill and a
// key light from above and behind, so the craft is seen lit from the chase camera.
void AddCraftLights(SgNode& root) {
    auto* fill = new SgAmbientLight;
    fill->SetName("CraftFill");
    fill->SetDimmer(0.5f);
    fill->SetAmbientColor({0.15f, 0.15f, 0.15f});
    fill->SetDiffuseColor({1.0f, 1.0f, 1.0f});
    fill->SetSpecularColor({1.0f, 1.0f, 1.0f});
    auto* key = new SgDirectionalLight;
    key->SetName("CraftKey");
    key->SetDimmer(0.6f);
    key->SetAmbientColor({0.5f, 0.5f, 0.5f});
    key->SetDiffuseColor({1.0f, 1.0f, 1.0f});
    key->SetSpecularColor({1.0f, 1.0f, 1.0f});
    // A directional light shines along its first axis: forward, to the left and down.
    SgVector3 along{0.45f, 0.35f, -0.75f};
    SgVec3::Normalize(along);
    const SgVector3 second = SgVec3::UnitCross({0.0f, 0.0f, 1.0f}, along);
    SgMatrix3x3 turn;
    turn.SetColumns(along, second, SgVec3::Cross(along, second));
    key->SetLocalRotation(turn);
    root.AttachChild(fill);
    root.AttachChild(key);
    root.AttachEffect(fill);
    root.AttachEffect(key);
}

// The crafts on the craft selection's stage stand about 145 units from its camera.
constexpr float kStageCraftScale = 4.0f;

struct CraftLook {
    const char* name;
    SgRGB hull;
    SgRGB accent;
    float length;      // nose to tail
    float span;        // half wing span
    float radius;      // fuselage
    bool sweptWings;   // the "02" line: swept, two-sided wings
    bool twinEngines;  // heavies: two engine pods
    SgRGBA flame;
};

// A craft for a mission (z up, flying size) or for the craft selection's stage (y up, as the stage's
// turntable turns about y, and large enough for the stage's distance).
void BuildCraft(SgStream& stream, const CraftLook& look, bool forStage) {
    SgNode* root = Root(look.name);
    const float tail = -look.length * 0.45f;
    const float noseStart = look.length * 0.25f;
    const float nose = look.length * 0.55f;

    MeshBuilder body;
    body.AddTube(tail, noseStart, look.radius * 0.8f, look.radius, 8);
    body.AddTube(noseStart, nose, look.radius, 0.0f, 8);
    body.AddFin({tail + 0.2f, look.radius * 0.6f, 0.0f}, {tail + 1.2f, look.radius * 0.6f, 0.0f},
                {tail - 0.1f, look.radius * 2.8f, 0.0f});
    // The hull is the craft's one part: the guns' fire points are found in it.
    SgNode* hull = Part("Hull_Body", body, texture::kHull, look.hull);
    root->AttachChild(hull);

    MeshBuilder wings;
    if (look.sweptWings) {
        for (const float side : {1.0f, -1.0f}) {
            wings.AddFin({noseStart * 0.6f, 0.0f, side * look.radius * 0.8f}, {tail * 0.7f, 0.0f, side * look.span},
                         {tail * 0.9f, 0.0f, side * look.radius * 0.8f});
            wings.AddFin({tail * 0.7f, 0.0f, side * look.span}, {tail * 0.95f, 0.0f, side * look.span},
                         {tail * 0.9f, 0.0f, side * look.radius * 0.8f});
        }
    } else {
        // Straight wings, tips raised a little, with a pod at each tip.
        for (const float side : {1.0f, -1.0f}) {
            const float lift = look.span * 0.18f;
            wings.AddFin({noseStart * 0.3f, 0.0f, side * look.radius}, {tail * 0.6f, lift, side * look.span},
                         {tail * 0.6f, 0.0f, side * look.radius});
            wings.AddFin({noseStart * 0.3f, 0.0f, side * look.radius}, {noseStart * 0.1f, lift, side * look.span},
                         {tail * 0.6f, lift, side * look.span});
            wings.AddTube(tail * 0.7f, noseStart * 0.35f, 0.12f, 0.16f, 6, lift, side * look.span);
        }
    }
    hull->AttachChild(Part("Wings", wings, texture::kHull, look.accent));

    MeshBuilder canopy;
    canopy.AddSphere({noseStart * 0.55f, look.radius * 0.7f, 0.0f}, look.radius * 0.45f, 6, 10);
    hull->AttachChild(Part("Canopy", canopy, nullptr, {0.1f, 0.25f, 0.45f}, {0.05f, 0.15f, 0.3f}));

    std::vector<SgVector3> flames = {{tail - 0.05f, 0.0f, 0.0f}};
    if (look.twinEngines) {
        MeshBuilder pods;
        for (const float side : {1.0f, -1.0f}) {
            pods.AddTube(tail - 0.2f, noseStart * 0.5f, look.radius * 0.45f, look.radius * 0.55f, 8, 0.0f,
                         side * look.span * 0.55f);
        }
        hull->AttachChild(Part("EnginePods", pods, texture::kHull, look.accent));
        flames = {{tail - 0.25f, 0.0f, look.span * 0.55f}, {tail - 0.25f, 0.0f, -look.span * 0.55f}};
    }
    hull->AttachChild(Sprites("EngineGlow", flames, look.radius * 1.3f, look.flame));

    // The guns are parts of their own, so that a muzzle flash is sized to the gun that fires, not
    // to the whole craft; as turrets of a player's craft they follow the cross-hair a little.
    const float gunLength = look.length * 0.24f;
    hull->AttachChild(CraftGun("Turret_GunLeft", {noseStart * 0.2f, 0.0f, look.span * 0.8f}, gunLength, 1));
    hull->AttachChild(CraftGun("Turret_GunRight", {noseStart * 0.2f, 0.0f, -look.span * 0.8f}, gunLength, 1));
    if (look.twinEngines) {
        hull->AttachChild(CraftGun("Turret_Launcher", {nose * 0.55f, -look.radius * 0.85f, 0.0f}, gunLength, 2));
    }
    root->AttachChild(Proxy("Body", {tail, -look.radius, -look.span}, {nose, look.radius * 2.0f, look.span}));
    if (forStage) {
        // The stage lights the craft itself.
        root->SetLocalScale(kStageCraftScale);
        root->Update(0.0f, false);
        stream.InsertTopObject(root);
        return;
    }
    TurnYUpToZUp(*root);
    // In a mission the craft flies outside the world's lights, which light the world's own objects:
    // it carries the stage's lights.
    AddCraftLights(*root);
    root->Update(0.0f, false);
    stream.InsertTopObject(root);
}

CraftLook PlayerLightLook() {
    return {"PlayerLight", {0.85f, 0.88f, 0.95f},   {0.2f, 0.45f, 0.95f}, 4.2f, 2.0f, 0.38f, false,
            false,         {0.4f, 0.7f, 1.0f, 1.0f}};
}
void PlayerLight(SgStream& s) { BuildCraft(s, PlayerLightLook(), false); }
void StagePlayerLight(SgStream& s) { BuildCraft(s, PlayerLightLook(), true); }
CraftLook PlayerMedLook() {
    return {"PlayerMed", {0.55f, 0.62f, 0.5f},    {0.9f, 0.85f, 0.3f}, 4.8f, 2.4f, 0.45f, false,
            false,       {1.0f, 0.8f, 0.4f, 1.0f}};
}
void PlayerMed(SgStream& s) { BuildCraft(s, PlayerMedLook(), false); }
void StagePlayerMed(SgStream& s) { BuildCraft(s, PlayerMedLook(), true); }
CraftLook PlayerHeavyLook() {
    return {"PlayerHeavy", {0.75f, 0.45f, 0.25f},    {0.35f, 0.35f, 0.38f}, 5.6f, 2.8f, 0.55f, false,
            true,          {1.0f, 0.55f, 0.2f, 1.0f}};
}
void PlayerHeavy(SgStream& s) { BuildCraft(s, PlayerHeavyLook(), false); }
void StagePlayerHeavy(SgStream& s) { BuildCraft(s, PlayerHeavyLook(), true); }
CraftLook PlayerLight02Look() {
    return {"PlayerLight02", {0.95f, 0.95f, 0.98f},   {0.85f, 0.15f, 0.2f}, 4.4f, 2.3f, 0.36f, true,
            false,           {1.0f, 0.4f, 0.5f, 1.0f}};
}
void PlayerLight02(SgStream& s) { BuildCraft(s, PlayerLight02Look(), false); }
void StagePlayerLight02(SgStream& s) { BuildCraft(s, PlayerLight02Look(), true); }
CraftLook PlayerMed02Look() {
    return {"PlayerMed02", {0.3f, 0.35f, 0.55f},    {0.3f, 0.85f, 0.8f}, 5.0f, 2.6f, 0.44f, true,
            false,         {0.3f, 1.0f, 0.9f, 1.0f}};
}
void PlayerMed02(SgStream& s) { BuildCraft(s, PlayerMed02Look(), false); }
void StagePlayerMed02(SgStream& s) { BuildCraft(s, PlayerMed02Look(), true); }
CraftLook PlayerHeavy02Look() {
    return {"PlayerHeavy02",         {0.25f, 0.25f, 0.28f}, {0.95f, 0.6f, 0.1f}, 5.8f, 3.0f, 0.55f, true, true,
            {0.7f, 0.5f, 1.0f, 1.0f}};
}
void PlayerHeavy02(SgStream& s) { BuildCraft(s, PlayerHeavy02Look(), false); }
void StagePlayerHeavy02(SgStream& s) { BuildCraft(s, PlayerHeavy02Look(), true); }

// --- Cross-hairs -----------------------------------------------------------------------------------

void BuildCrossHair(SgStream& stream, const char* name, const SgRGB& color) {
    SgNode* root = Root(name);
    MeshBuilder plate;
    // The glow takes the vertex colours.
    plate.SetColor({color.r, color.g, color.b, 1.0f});
    // Across the z axis, which faces the camera once the craft's cross-hair turner has turned the
    // cross-hair's y axis toward the craft, and across the x axis, which faces a viewer of the bare
    // model; both sides of each, so that it shows whichever way it is turned.
    plate.AddQuad({-3, -3, 0}, {3, -3, 0}, {3, 3, 0}, {-3, 3, 0});
    plate.AddQuad({-3, -3, 0}, {-3, 3, 0}, {3, 3, 0}, {3, -3, 0});
    plate.AddQuad({0, -3, -3}, {0, -3, 3}, {0, 3, 3}, {0, 3, -3});
    plate.AddQuad({0, -3, -3}, {0, 3, -3}, {0, 3, 3}, {0, -3, 3});
    SgTriShape* reticle = plate.Build("ReticleMesh");
    Glowing(*reticle, texture::kCrossHair, color);
    root->AttachChild(Holding("Reticle", reticle));
    Finish(stream, root);
}

void CrossHair(SgStream& s) { BuildCrossHair(s, "CrossHair", {0.9f, 0.95f, 1.0f}); }
void CrossHairGreen(SgStream& s) { BuildCrossHair(s, "CrossHairGreen", {0.3f, 1.0f, 0.35f}); }

// --- Enemies and targets ---------------------------------------------------------------------------

// A turret component: a dome or housing, barrels with fire points at their muzzles.
SgNode* Turret(const char* name, const SgVector3& at, float size, int barrels, const char* properties) {
    MeshBuilder housing;
    housing.AddSphere({0, 0, 0}, size, 5, 10);
    housing.AddBox({-size * 0.9f, -size * 0.3f, -size * 0.9f}, {size * 0.9f, 0.0f, size * 0.9f});
    SgNode* turret = Part(name, housing, texture::kArmour, {0.5f, 0.5f, 0.55f}, {}, at);
    AddText(*turret, properties);
    SgNode* barrelNode = NamedNode("Barrel_1");
    MeshBuilder guns;
    for (int b = 0; b < barrels; ++b) {
        const float z = barrels == 1 ? 0.0f : (b == 0 ? -size * 0.35f : size * 0.35f);
        guns.AddTube(0.0f, size * 2.6f, size * 0.16f, size * 0.13f, 6, size * 0.25f, z);
        const std::string fire = "FirePoint_" + std::to_string(b + 1);
        barrelNode->AttachChild(FirePoint(fire.c_str(), {size * 2.8f, size * 0.25f, z}, 1));
    }
    SgTriShape* gunMesh = guns.Build("BarrelMesh");
    Dress(*gunMesh, texture::kHull, {0.3f, 0.3f, 0.32f});
    barrelNode->AttachChild(gunMesh);
    turret->AttachChild(barrelNode);
    return turret;
}

void Raider(SgStream& stream) {
    SgNode* root = Root("Raider");
    MeshBuilder body;
    body.AddBox({-2.0f, -0.45f, -1.0f}, {1.5f, 0.45f, 1.0f});
    body.AddTube(1.5f, 3.4f, 0.7f, 0.0f, 6);
    body.AddFin({-1.8f, 0.0f, 1.0f}, {0.8f, 0.0f, 1.0f}, {-2.4f, 0.0f, 3.4f});
    body.AddFin({-1.8f, 0.0f, -1.0f}, {-2.4f, 0.0f, -3.4f}, {0.8f, 0.0f, -1.0f});
    SgNode* hull = Part("Hull_1", body, texture::kArmour, {0.85f, 0.2f, 0.15f});
    AddText(*hull, "Hitpoints=40");
    hull->AttachChild(
        Sprites("EngineGlow", {{-2.1f, 0.0f, 0.45f}, {-2.1f, 0.0f, -0.45f}}, 0.9f, {1.0f, 0.35f, 0.1f, 1.0f}));
    hull->AttachChild(HitVolume("Hull_1", {-2.0f, -0.45f, -2.8f}, {3.4f, 0.45f, 2.8f}));
    root->AttachChild(hull);
    root->AttachChild(Turret("Turret_1", {0.2f, 0.45f, 0.0f}, 0.42f, 1,
                             "MinYaw=-90\nMaxYaw=90\nMinPitch=-10\nMaxPitch=45\nHitpoints=20"));
    root->AttachChild(Wreck("Turret_1", {0.2f, 0.4f, 0.0f}, 0.4f));
    root->AttachChild(Proxy("Turret_1", {-0.3f, 0.4f, -0.5f}, {1.4f, 1.0f, 0.5f}));
    // A smaller gun behind it covers the rear.
    root->AttachChild(Turret("Turret_2", {-1.3f, 0.45f, 0.0f}, 0.32f, 1,
                             "MinYaw=-160\nMaxYaw=160\nMinPitch=-10\nMaxPitch=60\nHitpoints=15"));
    root->AttachChild(Wreck("Turret_2", {-1.3f, 0.4f, 0.0f}, 0.3f));
    root->AttachChild(Proxy("Turret_2", {-1.7f, 0.4f, -0.4f}, {-0.2f, 0.9f, 0.4f}));
    Finish(stream, root);
}

void Sentry(SgStream& stream) {
    SgNode* root = Root("Sentry");
    MeshBuilder base;
    base.AddBox({-1.4f, -0.8f, -1.4f}, {1.4f, 0.0f, 1.4f});
    base.AddBox({-1.0f, 0.0f, -1.0f}, {1.0f, 0.3f, 1.0f});
    base.AddTube(-0.6f, 0.6f, 0.25f, 0.25f, 6, -0.6f, 1.55f);
    SgNode* hull = Part("Hull_1", base, texture::kHull, {0.62f, 0.66f, 0.58f});
    AddText(*hull, "Hitpoints=60");
    hull->AttachChild(
        Sprites("WarningLamp", {{0.0f, 0.4f, 1.1f}, {0.0f, 0.4f, -1.1f}}, 0.6f, {1.0f, 0.15f, 0.1f, 1.0f}));
    hull->AttachChild(HitVolume("Hull_1", {-1.4f, -0.8f, -1.4f}, {1.4f, 0.3f, 1.4f}));
    root->AttachChild(hull);
    root->AttachChild(Turret("TurretTop_1", {0.0f, 0.75f, 0.0f}, 0.55f, 2,
                             "MinYaw=-180\nMaxYaw=180\nMinPitch=-5\nMaxPitch=60\nHitpoints=30"));
    root->AttachChild(Wreck("TurretTop_1", {0.0f, 0.3f, 0.0f}, 0.6f));
    root->AttachChild(Proxy("TurretTop_1", {-0.6f, 0.3f, -0.6f}, {1.7f, 1.3f, 0.6f}));
    Finish(stream, root);
}

void Cruiser(SgStream& stream) {
    SgNode* root = Root("Cruiser");
    MeshBuilder body;
    body.AddBox({-7.0f, -1.2f, -2.0f}, {5.0f, 1.0f, 2.0f}, 3.0f);
    body.AddTube(5.0f, 8.5f, 1.5f, 0.3f, 6);
    body.AddBox({-5.5f, 1.0f, -1.0f}, {-2.5f, 2.4f, 1.0f});
    body.AddTube(-8.0f, -7.0f, 0.9f, 1.1f, 8, 0.0f, 1.2f);
    body.AddTube(-8.0f, -7.0f, 0.9f, 1.1f, 8, 0.0f, -1.2f);
    SgNode* hull = Part("Hull_1", body, texture::kArmour, {0.6f, 0.64f, 0.78f});
    AddText(*hull, "Hitpoints=200");
    hull->AttachChild(
        Sprites("EngineGlow", {{-8.2f, 0.0f, 1.2f}, {-8.2f, 0.0f, -1.2f}}, 1.6f, {0.4f, 0.6f, 1.0f, 1.0f}));
    hull->AttachChild(
        Sprites("RunningLights", {{-5.0f, 2.5f, 0.0f}, {8.4f, 0.0f, 0.0f}}, 0.35f, {1.0f, 1.0f, 0.6f, 1.0f}));
    hull->AttachChild(HitVolume("Hull_1", {-8.0f, -1.2f, -2.0f}, {8.5f, 2.4f, 2.0f}));
    root->AttachChild(hull);
    const char* properties = "MinYaw=-120\nMaxYaw=120\nMinPitch=0\nMaxPitch=70\nHitpoints=35";
    root->AttachChild(Turret("Turret_1", {1.5f, 1.1f, 0.0f}, 0.6f, 2, properties));
    root->AttachChild(Wreck("Turret_1", {1.5f, 1.0f, 0.0f}, 0.6f));
    root->AttachChild(Proxy("Turret_1", {0.9f, 1.0f, -0.7f}, {3.3f, 1.9f, 0.7f}));
    root->AttachChild(Turret("Turret_2", {-1.5f, -1.3f, 0.0f}, 0.5f, 1, properties));
    root->AttachChild(Wreck("Turret_2", {-1.5f, -1.2f, 0.0f}, 0.5f));
    root->AttachChild(Proxy("Turret_2", {-2.0f, -1.9f, -0.6f}, {0.0f, -1.2f, 0.6f}));
    MeshBuilder door;
    door.AddBox({-0.9f, -0.1f, -0.7f}, {0.9f, 0.1f, 0.7f});
    SgNode* hatch = Part("Hatch_1", door, texture::kHull, {0.7f, 0.6f, 0.2f}, {}, {-4.0f, -1.3f, 0.0f});
    AddText(*hatch, "Hitpoints=15");
    root->AttachChild(hatch);
    Finish(stream, root);
}

// A navigation buoy: a steel drum with dark bands, aerials above and below and a violet lamp on
// top. It is plainly a machine, to be shot, not one of the glowing capsules a player grapples.
void Beacon(SgStream& stream) {
    SgNode* root = Root("Beacon");
    MeshBuilder drum;
    drum.AddBox({-1.1f, -1.5f, -1.1f}, {1.1f, 1.5f, 1.1f});
    drum.AddBox({-0.6f, 1.5f, -0.6f}, {0.6f, 1.9f, 0.6f});
    drum.AddBox({-0.6f, -1.9f, -0.6f}, {0.6f, -1.5f, 0.6f});
    drum.AddFin({0.05f, 1.9f, 0.0f}, {0.0f, 3.4f, 0.0f}, {-0.05f, 1.9f, 0.0f});
    drum.AddFin({0.0f, -1.9f, 0.05f}, {0.0f, -3.0f, 0.0f}, {0.0f, -1.9f, -0.05f});
    SgNode* body = Part("Body", drum, texture::kHull, {0.62f, 0.64f, 0.68f});
    MeshBuilder bands;
    bands.AddBox({-1.15f, 0.7f, -1.15f}, {1.15f, 1.0f, 1.15f});
    bands.AddBox({-1.15f, -1.0f, -1.15f}, {1.15f, -0.7f, 1.15f});
    body->AttachChild(Part("Bands", bands, texture::kArmour, {0.16f, 0.16f, 0.2f}));
    MeshBuilder panels;
    for (const float side : {1.0f, -1.0f}) {
        panels.AddBox({-0.5f, -0.5f, side * 1.12f - 0.04f}, {0.5f, 0.5f, side * 1.12f + 0.04f});
        panels.AddBox({side * 1.12f - 0.04f, -0.5f, -0.5f}, {side * 1.12f + 0.04f, 0.5f, 0.5f});
    }
    body->AttachChild(Part("Panels", panels, nullptr, {0.55f, 0.2f, 0.85f}, {0.45f, 0.12f, 0.7f}));
    body->AttachChild(Sprites("Lamp", {{0, 2.1f, 0}}, 0.9f, {0.75f, 0.3f, 1.0f, 1.0f}));
    root->AttachChild(body);
    root->AttachChild(HitVolume("Beacon", {-1.1f, -1.9f, -1.1f}, {1.1f, 1.9f, 1.1f}));
    Finish(stream, root);
}

void Asteroid(SgStream& stream) {
    SgNode* root = Root("Asteroid");
    MeshBuilder rock;
    rock.AddSphere({0, 0, 0}, 3.0f, 8, 12);
    // Lumps: every point pushed in or out by a fixed pattern of waves.
    rock.MovePositions([](const SgVector3& v) {
        const float bump = 1.0f + 0.18f * std::sin(v.x * 1.7f) * std::cos(v.y * 2.3f) + 0.1f * std::sin(v.z * 3.1f);
        return SgVector3{v.x * bump, v.y * bump * 0.8f, v.z * bump};
    });
    SgTriShape* shape = rock.Build("AsteroidMesh");
    Dress(*shape, texture::kRock, {0.75f, 0.7f, 0.62f}, {}, 4.0f);
    root->AttachChild(Holding("Body", shape));
    root->AttachChild(Proxy("Asteroid", {-2.8f, -2.3f, -2.8f}, {2.8f, 2.3f, 2.8f}));
    Finish(stream, root);
}

// --- Grapple, cells and creatures ------------------------------------------------------------------

void GrappleHook(SgStream& stream) {
    SgNode* root = Root("GrappleHook");
    MeshBuilder claw;
    claw.AddTube(-0.6f, 0.2f, 0.12f, 0.2f, 6);
    claw.AddTube(0.2f, 0.6f, 0.2f, 0.0f, 6);
    for (int k = 0; k < 3; ++k) {
        const float a = 2.0943951f * static_cast<float>(k);
        const SgVector3 out{0.0f, std::cos(a), std::sin(a)};
        claw.AddFin({0.1f, 0.2f * out.y, 0.2f * out.z}, {0.7f, 0.55f * out.y, 0.55f * out.z},
                    {0.3f, 0.15f * out.y, 0.15f * out.z});
    }
    SgNode* body = Part("Claw", claw, texture::kHull, {0.7f, 0.72f, 0.78f});
    body->AttachChild(Sprites("Tip", {{0.55f, 0, 0}}, 0.35f, {0.5f, 0.9f, 1.0f, 1.0f}));
    root->AttachChild(body);
    root->AttachChild(Proxy("Hook", {-0.6f, -0.6f, -0.6f}, {0.8f, 0.6f, 0.6f}));
    Finish(stream, root);
}

void BuildCell(SgStream& stream, const char* name, const SgRGB& color) {
    SgNode* root = Root(name);
    MeshBuilder capsule;
    capsule.AddTube(-0.45f, 0.45f, 0.32f, 0.32f, 10);
    capsule.AddSphere({-0.45f, 0, 0}, 0.32f, 5, 10);
    capsule.AddSphere({0.45f, 0, 0}, 0.32f, 5, 10);
    MeshBuilder bands;
    bands.AddTube(-0.2f, 0.2f, 0.35f, 0.35f, 10);
    SgNode* body = Part("Body", capsule, texture::kCell, color, {color.r * 0.45f, color.g * 0.45f, color.b * 0.45f});
    body->AttachChild(Part("Band", bands, texture::kHull, {0.6f, 0.62f, 0.65f}));
    body->AttachChild(Sprites("Aura", {{0, 0, 0}}, 1.1f, {color.r, color.g, color.b, 0.8f}));
    root->AttachChild(body);
    root->AttachChild(Proxy("Cell", {-0.8f, -0.4f, -0.4f}, {0.8f, 0.4f, 0.4f}));
    Finish(stream, root);
}

void ShieldCell(SgStream& s) { BuildCell(s, "ShieldCell", {0.25f, 0.55f, 1.0f}); }
void RefireCell(SgStream& s) { BuildCell(s, "RefireCell", {1.0f, 0.6f, 0.15f}); }
void BombCell(SgStream& s) { BuildCell(s, "BombCell", {1.0f, 0.2f, 0.25f}); }
// Energy cells are gold: green is the aliens' colour.
void EnergyCell(SgStream& s) { BuildCell(s, "EnergyCell", {1.0f, 0.88f, 0.2f}); }

void BuildCreature(SgStream& stream, const char* name, float size, const SgRGB& skin, const SgRGBA& eyes, bool horns) {
    SgNode* root = Root(name);
    MeshBuilder flesh;
    flesh.AddSphere({0, 0, 0}, size, 8, 12);
    flesh.AddSphere({0.2f * size, 0.9f * size, 0}, size * 0.55f, 6, 10);
    for (const float side : {1.0f, -1.0f}) {
        flesh.AddFin({0, -0.3f * size, side * 0.7f * size}, {-0.2f * size, -0.9f * size, side * 1.4f * size},
                     {0.3f * size, -0.6f * size, side * 0.6f * size});
        if (horns) {
            flesh.AddTube(0.0f, 0.9f * size, 0.18f * size, 0.0f, 5, 1.3f * size, side * 0.35f * size);
        } else {
            flesh.AddFin({0.1f * size, 1.3f * size, side * 0.1f * size}, {0.0f, 2.0f * size, side * 0.5f * size},
                         {0.3f * size, 1.3f * size, side * 0.2f * size});
        }
    }
    SgNode* body = Part("Body", flesh, texture::kCell, skin, {skin.r * 0.2f, skin.g * 0.2f, skin.b * 0.2f});
    body->AttachChild(Sprites("Eyes",
                              {{0.6f * size, 1.0f * size, 0.22f * size}, {0.6f * size, 1.0f * size, -0.22f * size}},
                              0.28f * size, eyes));
    root->AttachChild(body);
    root->AttachChild(Proxy("Body", {-size, -size, -size}, {size, 1.5f * size, size}));
    Finish(stream, root);
}

void Alien(SgStream& s) { BuildCreature(s, "Alien", 0.5f, {0.35f, 0.85f, 0.3f}, {1.0f, 0.95f, 0.3f, 1.0f}, false); }
void Villain(SgStream& s) { BuildCreature(s, "Villain", 0.9f, {0.55f, 0.25f, 0.7f}, {1.0f, 0.2f, 0.1f, 1.0f}, true); }

// --- Shots ------------------------------------------------------------------------------------------

// A bolt is seen mostly from behind, flying away from the chase camera: its glow is what shows at a
// distance. A white-hot core in a coloured glow (the head's, 0.8 units across its middle) stays
// several pixels wide where the targets fly and looks about as big as a gun beside the craft; a
// fainter trail follows it.
void BuildBolt(SgStream& stream, const char* name, const SgRGBA& color) {
    SgNode* root = Root(name);
    MeshBuilder beam;
    beam.SetColor(color);
    beam.AddBox({-1.6f, -0.12f, -0.12f}, {1.6f, 0.12f, 0.12f});
    SgTriShape* shape = beam.Build("BeamMesh");
    Glowing(*shape, nullptr, {color.r, color.g, color.b});
    SgNode* body = Holding("Beam", shape);
    body->AttachChild(Sprites("Head", {{1.4f, 0, 0}}, 0.8f, color));
    body->AttachChild(Sprites("Core", {{1.4f, 0, 0}}, 0.35f, {1.0f, 1.0f, 1.0f, 1.0f}));
    const SgRGBA trail{color.r * 0.6f, color.g * 0.6f, color.b * 0.6f, color.a};
    body->AttachChild(Sprites("Trail", {{0.2f, 0, 0}, {-1.2f, 0, 0}}, 0.5f, trail));
    root->AttachChild(body);
    root->AttachChild(Proxy("Bolt", {-0.9f, -0.15f, -0.15f}, {0.9f, 0.15f, 0.15f}));
    Finish(stream, root);
}

void LaserBolt(SgStream& s) { BuildBolt(s, "LaserBolt", {0.35f, 0.9f, 1.0f, 1.0f}); }
void LaserBoltRed(SgStream& s) { BuildBolt(s, "LaserBoltRed", {1.0f, 0.3f, 0.2f, 1.0f}); }

void Missile(SgStream& stream) {
    SgNode* root = Root("Missile");
    MeshBuilder body;
    body.AddTube(-0.7f, 0.5f, 0.11f, 0.11f, 8);
    body.AddTube(0.5f, 0.85f, 0.11f, 0.0f, 8);
    for (int k = 0; k < 4; ++k) {
        const float a = 1.5707964f * static_cast<float>(k);
        const float y = std::cos(a), z = std::sin(a);
        body.AddFin({-0.7f, 0.1f * y, 0.1f * z}, {-0.3f, 0.1f * y, 0.1f * z}, {-0.75f, 0.35f * y, 0.35f * z});
    }
    SgNode* shell = Part("Body", body, texture::kHull, {0.9f, 0.9f, 0.88f});
    shell->AttachChild(Sprites("Exhaust", {{-0.8f, 0, 0}}, 0.5f, {1.0f, 0.6f, 0.2f, 1.0f}));
    root->AttachChild(shell);
    root->AttachChild(Proxy("Missile", {-0.75f, -0.2f, -0.2f}, {0.85f, 0.2f, 0.2f}));
    Finish(stream, root);
}

// --- Dust, displays, sky --------------------------------------------------------------------------

void SpaceDust(SgStream& stream) {
    SgNode* root = Root("SpaceDust");
    MeshBuilder speck;
    // A chip of rock: a coarse ball pulled out of shape.
    speck.AddSphere({0, 0, 0}, 0.08f, 3, 5);
    speck.MovePositions([](const SgVector3& v) { return SgVector3{v.x * 1.4f, v.y * 0.7f, v.z}; });
    SgNode* body = Part("Speck", speck, texture::kRock, {0.75f, 0.72f, 0.7f}, {0.15f, 0.15f, 0.18f});
    body->AttachChild(Sprites("Glint", {{0, 0, 0}}, 0.1f, {0.7f, 0.8f, 1.0f, 0.5f}));
    root->AttachChild(body);
    Finish(stream, root);
}

void Shield(SgStream& stream) {
    SgNode* root = Root("Shield");
    MeshBuilder bubble;
    bubble.SetColor({0.25f, 0.55f, 1.0f, 0.2f});
    bubble.AddSphere({0, 0, 0}, 3.2f, 10, 16);
    SgTriShape* shape = bubble.Build("BubbleMesh");
    Glowing(*shape, texture::kCell, {0.2f, 0.45f, 0.9f});
    root->AttachChild(Holding("Bubble", shape));
    Finish(stream, root);
}

void Dizzy(SgStream& stream) {
    SgNode* root = Root("Dizzy");
    SgNode* ring = NamedNode("Stars", {0.0f, 1.4f, 0.0f});
    MeshBuilder stars;
    stars.SetColor({1.0f, 0.9f, 0.3f, 1.0f});
    std::vector<SgVector3> centres;
    for (int k = 0; k < 5; ++k) {
        const float a = 2.0f * kModelPi * static_cast<float>(k) / 5.0f;
        const SgVector3 c{1.2f * std::cos(a), 0.0f, 1.2f * std::sin(a)};
        centres.push_back(c);
        // A five-pointed star standing up, facing out from the ring.
        const SgVector3 out{std::cos(a), 0.0f, std::sin(a)};
        const SgVector3 side{-out.z, 0.0f, out.x};
        for (int p = 0; p < 5; ++p) {
            const float b = 2.0f * kModelPi * static_cast<float>(p) / 5.0f + kModelPi / 2.0f;
            const float b0 = b - kModelPi / 5.0f, b1 = b + kModelPi / 5.0f;
            const auto at = [&](float angle, float r) {
                return SgVector3{c.x + side.x * r * std::cos(angle), c.y + r * std::sin(angle),
                                 c.z + side.z * r * std::cos(angle)};
            };
            stars.AddFin(at(b0, 0.16f), at(b, 0.42f), at(b1, 0.16f));
            stars.AddFin(c, at(b0, 0.16f), at(b1, 0.16f));
        }
    }
    SgTriShape* shape = stars.Build("StarsMesh");
    Glowing(*shape, nullptr, {1.0f, 0.9f, 0.3f});
    ring->AttachChild(shape);
    ring->AttachChild(Sprites("Twinkle", centres, 0.45f, {1.0f, 0.85f, 0.3f, 0.8f}));
    root->AttachChild(ring);
    Finish(stream, root);
}

void StarSphere(SgStream& stream) {
    SgNode* root = Root("StarSphere");
    MeshBuilder sky;
    sky.AddSphere({0, 0, 0}, 900.0f, 10, 16);
    // Stars stay points: the picture repeats round the sky.
    sky.ScaleTexture(12.0f, 6.0f);
    sky.FlipFaces();
    SgTriShape* shape = sky.Build("SkyMesh");
    Dress(*shape, texture::kStars, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}, 1.0f);
    root->AttachChild(Holding("Sky", shape));
    Finish(stream, root);
}

// --- The talking head -------------------------------------------------------------------------------

// The pilot who talks in the voice panel: a helmeted head facing its own camera "Camera_1" (which
// looks along +x with +y up, so the scene stays in its authored frame), a mouth quad showing one
// cell of the 4 x 4 mouth grid, and the chin "Box01" hinged below it. It shines by its own glow, as
// no light of the mission reaches it.
void PilotHead(SgStream& stream) {
    SgNode* root = Root("PilotHead");
    auto* camera = new SgCamera;
    camera->SetName(kHeadCamera);
    camera->SetFrustum(SgViewFrustum{-0.6f, 0.6f, 0.45f, -0.45f, 0.5f, 20.0f});
    root->AttachChild(camera);

    const SgRGB skin{0.93f, 0.72f, 0.6f};
    const SgRGB glowSkin{skin.r * 0.75f, skin.g * 0.75f, skin.b * 0.75f};
    SgNode* head = NamedNode("Head", {3.6f, -0.1f, 0.0f});
    MeshBuilder face;
    face.AddSphere({0, 0.1f, 0}, 1.0f, 12, 16);
    head->AttachChild(Part("Face", face, nullptr, skin, glowSkin));

    MeshBuilder helmet;
    helmet.AddSphere({0.4f, 0.45f, 0}, 1.05f, 10, 16);
    helmet.AddBox({-0.2f, -0.9f, -1.12f}, {0.5f, 0.1f, -0.92f});
    helmet.AddBox({-0.2f, -0.9f, 0.92f}, {0.5f, 0.1f, 1.12f});
    head->AttachChild(Part("Helmet", helmet, texture::kHull, {0.3f, 0.42f, 0.6f}, {0.2f, 0.3f, 0.45f}));
    MeshBuilder visor;
    visor.AddBox({-0.85f, 0.62f, -0.7f}, {-0.5f, 0.74f, 0.7f});
    head->AttachChild(Part("Visor", visor, nullptr, {0.1f, 0.7f, 0.9f}, {0.1f, 0.6f, 0.8f}));

    MeshBuilder eyes;
    MeshBuilder pupils;
    for (const float side : {-0.34f, 0.34f}) {
        eyes.AddSphere({-0.9f, 0.25f, side}, 0.16f, 6, 8);
        pupils.AddSphere({-1.04f, 0.25f, side}, 0.075f, 4, 6);
    }
    head->AttachChild(Part("Eyes", eyes, nullptr, {1, 1, 1}, {0.9f, 0.9f, 0.9f}));
    head->AttachChild(Part("Pupils", pupils, nullptr, {0.05f, 0.1f, 0.2f}, {0.05f, 0.08f, 0.15f}));

    // The mouth: one cell of the grid (the closed mouth) on a quad in front of the face.
    MeshBuilder mouth;
    mouth.AddQuad({-1.0f, -0.62f, -0.34f}, {-1.0f, -0.62f, 0.34f}, {-1.0f, -0.22f, 0.34f}, {-1.0f, -0.22f, -0.34f});
    mouth.ScaleTexture(0.25f, 0.25f);
    SgTriShape* mouthShape = mouth.Build(kHeadMouth);
    Dress(*mouthShape, texture::kMouths, {1, 1, 1}, {0.85f, 0.85f, 0.85f});
    head->AttachChild(mouthShape);

    // The chin turns about its hinge at the back of the jaw (the z axis).
    MeshBuilder jaw;
    jaw.AddSphere({-0.5f, -0.12f, 0.0f}, 0.42f, 6, 10);
    SgNode* chin = Part("Box01", jaw, nullptr, skin, glowSkin, {0.2f, -0.6f, 0.0f});
    head->AttachChild(chin);
    MeshBuilder microphone;
    microphone.AddBox({-0.9f, -0.6f, 0.55f}, {0.3f, -0.52f, 0.62f});
    microphone.AddSphere({-0.95f, -0.56f, 0.5f}, 0.09f, 4, 6);
    head->AttachChild(Part("Microphone", microphone, texture::kHull, {0.2f, 0.2f, 0.22f}, {0.15f, 0.15f, 0.17f}));
    root->AttachChild(head);
    // A dark plate behind the head fills the panel.
    MeshBuilder plate;
    plate.AddQuad({7.0f, -3.2f, -4.3f}, {7.0f, -3.2f, 4.3f}, {7.0f, 3.2f, 4.3f}, {7.0f, 3.2f, -4.3f});
    SgTriShape* backdrop = plate.Build("BackdropMesh");
    Dress(*backdrop, texture::kHull, {0.05f, 0.1f, 0.2f}, {0.06f, 0.12f, 0.22f});
    root->AttachChild(Holding("Backdrop", backdrop));
    root->Update(0.0f, false);
    stream.InsertTopObject(root);
}

}  // namespace

const std::vector<GameModel>& GameModels() {
    static const std::vector<GameModel> models = {
        {"PlayerLight", "models/playerlight.scn", &PlayerLight, true},
        {"PlayerMed", "models/playermed.scn", &PlayerMed, true},
        {"PlayerHeavy", "models/playerheavy.scn", &PlayerHeavy, true},
        {"PlayerLight02", "models/playerlight02.scn", &PlayerLight02, true},
        {"PlayerMed02", "models/playermed02.scn", &PlayerMed02, true},
        {"PlayerHeavy02", "models/playerheavy02.scn", &PlayerHeavy02, true},
        {"CrossHair", "models/crosshair.scn", &CrossHair, true},
        {"CrossHairGreen", "models/crosshairgreen.scn", &CrossHairGreen, true},
        {"Raider", "models/raider.scn", &Raider, true},
        {"Sentry", "models/sentry.scn", &Sentry, true},
        {"Cruiser", "models/cruiser.scn", &Cruiser, true},
        {"Beacon", "models/beacon.scn", &Beacon, true},
        {"Asteroid", "models/asteroid.scn", &Asteroid, true},
        {"GrappleHook", "models/grapplehook.scn", &GrappleHook, true},
        {"ShieldCell", "models/shieldcell.scn", &ShieldCell, true},
        {"RefireCell", "models/refirecell.scn", &RefireCell, true},
        {"BombCell", "models/bombcell.scn", &BombCell, true},
        {"EnergyCell", "models/energycell.scn", &EnergyCell, true},
        {"Alien", "models/alien.scn", &Alien, true},
        {"Villain", "models/villain.scn", &Villain, true},
        {"LaserBolt", "models/laserbolt.scn", &LaserBolt, true},
        {"LaserBoltRed", "models/laserboltred.scn", &LaserBoltRed, true},
        {"Missile", "models/missile.scn", &Missile, true},
        {"SpaceDust", "models/spacedust.scn", &SpaceDust, true},
        {"StarSphere", "models/starsphere.scn", &StarSphere, true},
        {"Shield", "models/shield.scn", &Shield, false},
        {"Dizzy", "models/dizzy.scn", &Dizzy, false},
        {"PilotHead", kPilotHeadFile, &PilotHead, false},
    };
    return models;
}

const std::vector<GameModel>& StageCraftModels() {
    static const std::vector<GameModel> models = {
        {"PlayerLight", "models/stage/playerlight.scn", &StagePlayerLight, true},
        {"PlayerMed", "models/stage/playermed.scn", &StagePlayerMed, true},
        {"PlayerHeavy", "models/stage/playerheavy.scn", &StagePlayerHeavy, true},
        {"PlayerLight02", "models/stage/playerlight02.scn", &StagePlayerLight02, true},
        {"PlayerMed02", "models/stage/playermed02.scn", &StagePlayerMed02, true},
        {"PlayerHeavy02", "models/stage/playerheavy02.scn", &StagePlayerHeavy02, true},
    };
    return models;
}

}  // namespace halvorn::samples
