#include "samples/game/GameWorlds.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/object/SgStream.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/particle/SgParticles.h"
#include "engine/geometry/shape/SgTriShape.h"
#include "samples/game/GameTextures.h"
#include "samples/game/MeshBuilder.h"
#include "samples/game/SceneKit.h"

namespace halvorn::samples {

namespace {

// "Camera_1" carries the ride; below it a mount node holds the main camera.
SgNode* MainCamera() {
    SgNode* ride = NamedNode("Camera_1");
    auto* camera = new SgCamera;
    camera->SetName("MainCamera");
    camera->SetFrustum(SgViewFrustum{-0.25f, 0.25f, 0.1875f, -0.1875f, 4.0f, 4000.0f});
    ride->AttachChild(Holding("CameraMount", camera));
    return ride;
}

// The ride's keys in the game's frame (+z up): the points at their times, and at each key the
// turn that points Camera_1's +z (the way the game's camera looks) along the ride, level, with its
// +y up and its +x to the left, so that the path's turns show in its x axis too.
void AddRide(SgNode& ride, const std::vector<std::pair<float, SgVector3>>& points) {
    // A third of a turn about (1, 1, 1) takes x to y, y to z and z to x.
    const float third = 0.57735026f;
    const SgQuat level = Turn(2.0943952f, {third, third, third});
    std::vector<std::pair<float, SgQuat>> turns;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const SgVector3& before = points[i > 0 ? i - 1 : i].second;
        const SgVector3& after = points[i + 1 < points.size() ? i + 1 : i].second;
        const float heading = std::atan2(after.y - before.y, after.x - before.x);
        turns.emplace_back(points[i].first, Turn(heading, {0, 0, 1}) * level);
    }
    AddPath(ride, points, turns, false);
}

// "Camera_2", the view the second player's camera takes over.
SgNode* ChaseCamera(const SgVector3& at) {
    auto* camera = new SgCamera;
    camera->SetName("ChaseCamera");
    camera->SetFrustum(SgViewFrustum{-0.25f, 0.25f, 0.1875f, -0.1875f, 4.0f, 4000.0f});
    return Holding("Camera_2", Holding("ChaseMount", camera), at);
}

// Scenery: a group of its own under the root, which the mission makes a scripted object of (no
// object type bears its name), so it is drawn once the camera comes near.
SgNode* Planet(const char* name, const SgVector3& at, float radius, const SgRGB& color) {
    MeshBuilder globe;
    globe.AddSphere(at, radius, 16, 24);
    SgTriShape* shape = globe.Build((std::string(name) + "Mesh").c_str());
    Dress(*shape, texture::kRock, color, {color.r * 0.08f, color.g * 0.08f, color.b * 0.08f}, 2.0f);
    return Holding(name, shape);
}

SgNode* Debris(const char* name, const SgVector3& at, float size) {
    MeshBuilder chunks;
    for (int k = 0; k < 6; ++k) {
        const float a = 1.0471976f * static_cast<float>(k);
        const SgVector3 c{at.x + 3.0f * size * std::cos(a), at.y + size * std::sin(2.0f * a),
                          at.z + 3.0f * size * std::sin(a)};
        chunks.AddBox({c.x - size * 0.4f, c.y - size * 0.3f, c.z - size * 0.5f},
                      {c.x + size * 0.4f, c.y + size * 0.3f, c.z + size * 0.5f});
    }
    SgTriShape* shape = chunks.Build((std::string(name) + "Mesh").c_str());
    Dress(*shape, texture::kHull, {0.45f, 0.45f, 0.5f});
    return Holding(name, shape);
}

// A freighter group with a turret component of its own (its path and script are added in the game's
// frame).
SgNode* Convoy(const char* name, const SgVector3& from) {
    SgNode* group = NamedNode(name, from);
    MeshBuilder freighter;
    freighter.AddBox({-5.0f, -1.4f, -1.6f}, {4.0f, 1.4f, 1.6f}, 2.0f);
    freighter.AddBox({-4.0f, 1.4f, -1.0f}, {-1.0f, 2.2f, 1.0f});
    freighter.AddTube(4.0f, 6.0f, 1.2f, 0.4f, 6);
    SgTriShape* hullShape = freighter.Build("FreighterMesh");
    Dress(*hullShape, texture::kArmour, {0.55f, 0.5f, 0.4f});
    SgNode* hull = Holding("Hull_1", hullShape);
    AddText(*hull, "Hitpoints=120");
    hull->AttachChild(
        Sprites("EngineGlow", {{-5.2f, 0.0f, 0.8f}, {-5.2f, 0.0f, -0.8f}}, 1.2f, {1.0f, 0.6f, 0.3f, 1.0f}));
    group->AttachChild(hull);

    SgNode* turret = NamedNode("Turret_1", {0.5f, 1.5f, 0.0f});
    AddText(*turret, "MinYaw=-150\nMaxYaw=150\nMinPitch=0\nMaxPitch=80\nHitpoints=25");
    MeshBuilder dome;
    dome.AddSphere({0, 0, 0}, 0.6f, 5, 10);
    dome.AddTube(0.0f, 1.6f, 0.12f, 0.1f, 6, 0.15f, 0.0f);
    SgTriShape* domeShape = dome.Build("TurretMesh");
    Dress(*domeShape, texture::kArmour, {0.4f, 0.42f, 0.45f});
    turret->AttachChild(domeShape);
    SgNode* point = NamedNode("FirePoint_1", {1.7f, 0.15f, 0.0f});
    AddText(*point, "WeaponType=1");
    turret->AttachChild(point);
    group->AttachChild(turret);
    return group;
}

// A raider's place: a scripted enemy that shows itself and opens fire from the start.
SgNode* Raider(const char* name, const SgVector3& at) {
    SgNode* raider = NamedNode(name, at);
    AddTextKeys(*raider, {{0.0f, "Visible"}, {0.0f, "StartFire"}});
    return raider;
}

// A station around a nested sentry: its objects get their handles before the station's own.
SgNode* Outpost(const char* name, const SgVector3& at, const char* sentry) {
    SgNode* outpost = NamedNode(name, at);
    MeshBuilder ring;
    for (int k = 0; k < 8; ++k) {
        const float a = 0.7853982f * static_cast<float>(k);
        const float x = 9.0f * std::cos(a), z = 9.0f * std::sin(a);
        ring.AddBox({x - 1.8f, -1.0f, z - 1.8f}, {x + 1.8f, 1.0f, z + 1.8f});
    }
    ring.AddTube(-1.5f, 1.5f, 3.0f, 3.0f, 10);
    SgTriShape* shape = ring.Build("StationMesh");
    Dress(*shape, texture::kHull, {0.6f, 0.65f, 0.7f});
    SgNode* station = Holding("Station", shape);
    station->AttachChild(Sprites("DockLights", {{9, 1.2f, 0}, {-9, 1.2f, 0}, {0, 1.2f, 9}, {0, 1.2f, -9}}, 0.8f,
                                 {0.3f, 1.0f, 0.6f, 1.0f}));
    station->AttachChild(NamedNode(sentry, {0.0f, 3.2f, 0.0f}));
    outpost->AttachChild(station);
    return outpost;
}

// A point given with +y up, in the game's frame (+z up).
SgVector3 At(float x, float y, float z) { return {x, -z, y}; }

// The scenes are laid out with +y up, then turned into the game's frame; keyframes are given in
// the game's frame after that.
void Training(SgStream& stream) {
    SgNode* root = NamedNode("TrainingRange");
    SgNode* ride = MainCamera();
    root->AttachChild(ride);
    root->AttachChild(ChaseCamera({300.0f, 40.0f, -60.0f}));
    root->AttachChild(NamedNode("Beacon_1", {90.0f, 4.0f, -8.0f}));
    root->AttachChild(NamedNode("Beacon_2", {160.0f, -8.0f, 30.0f}));
    root->AttachChild(NamedNode("Beacon_3", {280.0f, 22.0f, 45.0f}));
    root->AttachChild(NamedNode("Sentry_1", {130.0f, -22.0f, -40.0f}));
    root->AttachChild(NamedNode("Sentry_2", {260.0f, -15.0f, 95.0f}));
    root->AttachChild(Raider("Raider_1", {210.0f, 15.0f, 12.0f}));
    root->AttachChild(Raider("Raider_2", {508.0f, 20.0f, 187.0f}));
    const SgVector3 rocks[] = {{70, -8, 12},  {150, 12, -18},  {190, -40, 60},
                               {310, 45, 20}, {400, -35, 110}, {470, 30, 200}};
    for (std::size_t i = 0; i < std::size(rocks); ++i) {
        const std::string name = "Asteroid_" + std::to_string(i + 1);
        root->AttachChild(NamedNode(name.c_str(), rocks[i]));
    }
    SgNode* convoy = Convoy("Convoy_01", {180.0f, -10.0f, -80.0f});
    root->AttachChild(convoy);
    root->AttachChild(Outpost("Outpost", {560.0f, -12.0f, 212.0f}, "Sentry_3"));
    root->AttachChild(Planet("Planet", {1200.0f, -200.0f, -150.0f}, 260.0f, {0.55f, 0.45f, 0.7f}));
    // A moon ahead of the ride's second half.
    root->AttachChild(Planet("Moon", {1030.0f, -60.0f, 470.0f}, 120.0f, {0.6f, 0.62f, 0.7f}));
    root->AttachChild(Debris("Debris", {250.0f, -5.0f, -20.0f}, 1.5f));
    TurnYUpToZUp(*root);

    AddRide(*ride, {{0.0f, At(0, 0, 0)},
                    {10.0f, At(120, 0, 0)},
                    {20.0f, At(230, 10, 30)},
                    {30.0f, At(330, 15, 80)},
                    {40.0f, At(420, 10, 140)},
                    {50.0f, At(520, 0, 180)},
                    {60.0f, At(620, 0, 200)}});
    AddPath(*convoy, {{0.0f, At(180, -10, -80)}, {60.0f, At(420, -10, 60)}}, {}, false);
    AddTextKeys(*convoy, {{0.0f, "Invisible"},
                          {0.0f, "SpecialTarget=1(Turret_1)"},
                          {1.0f, "WhenDestroyed=Raider_1 Action=Visible"},
                          {4.0f, "StartFire"},
                          {30.0f, "StopFire=Turret_1"}});
    root->Update(0.0f, false);
    stream.InsertTopObject(root);
}

// The online mission's ride before the station is moved into place (below).
std::vector<std::pair<float, SgVector3>> KellRide() {
    return {{0.0f, At(0, 0, 0)},        {15.0f, At(150, 20, -20)}, {30.0f, At(290, 30, -80)},
            {45.0f, At(420, 20, -160)}, {60.0f, At(560, 0, -210)}, {75.0f, At(700, -10, -230)}};
}

// The key a ride is in at `seconds`: it runs from that key to the next (the last span runs on).
std::size_t SpanAt(const std::vector<std::pair<float, SgVector3>>& points, float seconds) {
    std::size_t i = 0;
    while (i + 2 < points.size() && seconds > points[i + 1].first) {
        ++i;
    }
    return i;
}

// Where a ride is `seconds` in (its keys are linear) and where it looks: the heading AddRide gives
// each key, turned evenly between two keys; the view is level.
void RideAt(const std::vector<std::pair<float, SgVector3>>& points, float seconds, SgVector3& at, float& heading) {
    const auto headingOf = [&points](std::size_t i) {
        const SgVector3& before = points[i > 0 ? i - 1 : i].second;
        const SgVector3& after = points[i + 1 < points.size() ? i + 1 : i].second;
        return std::atan2(after.y - before.y, after.x - before.x);
    };
    const std::size_t i = SpanAt(points, seconds);
    const float span = points[i + 1].first - points[i].first;
    const float f = std::clamp(span > 0.0f ? (seconds - points[i].first) / span : 0.0f, 0.0f, 1.0f);
    at = points[i].second + (points[i + 1].second - points[i].second) * f;
    heading = headingOf(i) + (headingOf(i + 1) - headingOf(i)) * f;
}

// The test game server releases the villain at the world's origin (docs/test-server.md). The
// station is laid out so that the origin lies on the ride's line of sight when he comes: he shows
// in the middle of the view, where the cross-hair rests, clear of the panels and of the player's
// craft below the sight, rather than behind the ride where no player sees him. The shift is added
// to every place of the station and every key of its paths.
SgVector3 KellShift() {
    SgVector3 at;
    float heading = 0.0f;
    RideAt(KellRide(), kOnlineVillainSeconds, at, heading);
    return -(at + SgVector3{std::cos(heading), std::sin(heading), 0.0f} * kOnlineVillainAhead);
}

std::vector<std::pair<float, SgVector3>> Shifted(std::vector<std::pair<float, SgVector3>> points) {
    const SgVector3 shift = KellShift();
    for (auto& point : points) {
        point.second = point.second + shift;
    }
    return points;
}

void Kell(SgStream& stream) {
    SgNode* root = NamedNode("KellStation");
    SgNode* ride = MainCamera();
    root->AttachChild(ride);
    root->AttachChild(ChaseCamera({400.0f, 60.0f, -100.0f}));
    SgNode* cruiser = NamedNode("Cruiser_1", {300.0f, 10.0f, -40.0f});
    root->AttachChild(cruiser);
    root->AttachChild(Raider("Raider_1", {120.0f, 30.0f, 25.0f}));
    root->AttachChild(Raider("Raider_2", {240.0f, 45.0f, -20.0f}));
    root->AttachChild(Raider("Raider_3", {460.0f, 35.0f, -120.0f}));
    root->AttachChild(NamedNode("Sentry_1", {200.0f, -25.0f, -60.0f}));
    root->AttachChild(NamedNode("Beacon_1", {350.0f, 15.0f, -110.0f}));
    const SgVector3 rocks[] = {{90, -40, -30}, {170, 50, 40}, {330, -45, -30}, {480, 55, -190}, {620, -30, -180}};
    for (std::size_t i = 0; i < std::size(rocks); ++i) {
        const std::string name = "Asteroid_" + std::to_string(i + 1);
        root->AttachChild(NamedNode(name.c_str(), rocks[i]));
    }
    SgNode* convoy = Convoy("Convoy_02", {100.0f, -20.0f, 80.0f});
    root->AttachChild(convoy);
    root->AttachChild(Outpost("Dock", {650.0f, -40.0f, -260.0f}, "Sentry_2"));
    root->AttachChild(Planet("GasGiant", {1100.0f, 200.0f, -900.0f}, 420.0f, {0.85f, 0.55f, 0.3f}));
    root->AttachChild(Debris("Wreckage", {380.0f, 0.0f, -60.0f}, 2.0f));
    TurnYUpToZUp(*root);
    // The whole station moves (the planet's and the wreckage's shapes are built around their
    // places, under nodes at the root's origin, so they move with their nodes too).
    const SgVector3 shift = KellShift();
    for (std::uint32_t i = 0; i < root->GetArrayCount(); ++i) {
        if (SgAVObject* child = root->GetAt(i)) {
            child->SetLocalTranslation(child->GetLocalTranslation() + shift);
        }
    }

    AddRide(*ride, Shifted(KellRide()));
    AddPath(*cruiser, Shifted({{0.0f, At(300, 10, -40)}, {75.0f, At(520, 30, -260)}}), {}, false);
    AddTextKeys(*cruiser, {{0.0f, "SpecialTarget=2(Turret_1,Turret_2)"}, {5.0f, "StartFire"}});
    AddPath(*convoy, Shifted({{0.0f, At(100, -20, 80)}, {75.0f, At(500, -20, -100)}}), {}, false);
    AddTextKeys(*convoy, {{0.0f, "SpecialTarget=1(Turret_1)"},
                          {2.0f, "StartFire"},
                          {3.0f, "WhenDestroyed=Cruiser_1 Action=Visible"},
                          {40.0f, "StopFire=Turret_1"}});
    root->Update(0.0f, false);
    stream.InsertTopObject(root);
}

}  // namespace

SgVector3 OnlineSightPoint(float seconds, float ahead) {
    SgVector3 at;
    float heading = 0.0f;
    RideAt(Shifted(KellRide()), seconds, at, heading);
    return at + SgVector3{std::cos(heading), std::sin(heading), 0.0f} * ahead;
}

SgVector3 OnlineRideVelocity(float seconds) {
    const std::vector<std::pair<float, SgVector3>> points = KellRide();
    const std::size_t i = SpanAt(points, seconds);
    return (points[i + 1].second - points[i].second) * (1.0f / (points[i + 1].first - points[i].first));
}

const std::vector<GameWorld>& GameWorlds() {
    static const std::vector<GameWorld> worlds = {
        {"data/trainingtimeline.xml", "data/trainingassets.xml", "scenes/training.scn", "data/trainingvoice.xml",
         "usa/voice/training.tgl", "data/trainingtargets.xml", 60.0f, &Training},
        {"data/kelltimeline.xml", "data/kelltimelineassets.xml", "scenes/kell.scn", "data/kellvoice.xml",
         "usa/voice/kell.tgl", "data/kelltargets.xml", 75.0f, &Kell},
    };
    return worlds;
}

}  // namespace halvorn::samples
