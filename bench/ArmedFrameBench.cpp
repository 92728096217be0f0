// One frame of armed objects: 100 keyframed enemies of 20 parts each (19 turrets aiming at a
// player within their limits, a refire check per enemy) and 200 guided shots flying, against the
// engine's update of the same scene trees without any game logic, the transform update the game
// frame rides on.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStringExtraData.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/shape/SgTriShape.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStats.h"
#include "game/world/library/WeaponStats.h"
#include "game/world/objects/KeyframeObj.h"
#include "game/world/objects/PlayerObj.h"
#include "game/world/objects/Projectile.h"
#include "game/world/objects/Weapon.h"
#include "samples/game/MeshBuilder.h"
#include "tests/support/TestWorld.h"

namespace {

constexpr int kEnemies = 100;
constexpr int kTurrets = 19;
constexpr int kShots = 200;
constexpr float kFrame = 1.0f / 60.0f;

SgNode* Node(const char* name, const SgVector3& at, const char* properties = nullptr) {
    auto* node = new SgNode;
    node->SetName(name);
    node->SetLocalTranslation(at);
    if (properties != nullptr) {
        auto* text = new SgStringExtraData;
        text->SetString(properties);
        node->SetExtraData(text);
    }
    return node;
}

SgTriShape* Box(const char* name, float half) {
    halvorn::samples::MeshBuilder mesh;
    mesh.AddBox({-half, -half, -half}, {half, half, half});
    return mesh.Build(name);
}

// A hull carrying 19 turrets in a ring, each with a dome and a fire point.
SgNode* Enemy() {
    SgNode* root = Node("Enemy", {});
    SgNode* hull = Node("Hull_1", {}, "Hitpoints=100");
    hull->AttachChild(Box("HullMesh", 4.0f));
    for (int i = 0; i < kTurrets; ++i) {
        const std::string name = "Turret_" + std::to_string(i + 1);
        const float angle = 6.2831853f * static_cast<float>(i) / kTurrets;
        SgNode* turret = Node(name.c_str(), {5.0f * std::cos(angle), 5.0f * std::sin(angle), 2.0f},
                              "MinYaw=-120\nMaxYaw=120\nMinPitch=-10\nMaxPitch=80\nHitpoints=10");
        turret->AttachChild(Box("Dome", 0.5f));
        turret->AttachChild(Node("FirePoint_1", {1, 0, 0}));
        hull->AttachChild(turret);
    }
    root->AttachChild(hull);
    return root;
}

class Scene {
public:
    Scene() {
        RegisterEngineClasses();
        library_.AddScene("Enemy", Enemy());
        SgNode* shot = Node("Shot", {});
        shot->AttachChild(Box("Bolt", 0.2f));
        library_.AddScene("Shot", shot);
        SgNode* craft = Node("Craft", {});
        craft->AttachChild(Box("CraftMesh", 1.0f));
        library_.AddScene("Craft", craft);
        enemyType_.side = BaseObj::ENEMY;
        shotType_.turnRate = 1.5f;
        shotType_.life = 1e9f;
        shotType_.fallOffTime = 1e9f;
        weapon_.delayBetweenRounds = 1e6f;
        world_.frameTime = kFrame;
        world_.hasView = true;
        world_.view.direction = {1, 0, 0};
        player_ = std::make_unique<PlayerObj>();
        player_->SetModel(library_.CreateModel("Craft"), 1);
        world_.Add(*player_);
        world_.players.push_back(player_.get());
        for (int i = 0; i < kEnemies; ++i) {
            auto enemy = std::make_unique<KeyframeObj>(&enemyType_);
            enemy->SetModel(library_.CreateModel("Enemy"), 1);
            world_.Add(*enemy);
            enemy->GetRootNode()->SetLocalTranslation({200.0f + 10.0f * (i % 10), 20.0f * (i / 10) - 100.0f, 0});
            enemy->SetWeapon(0, std::make_unique<Weapon>(weapon_));
            enemy->AddCommand("StartFire", 0.0f);
            enemies_.push_back(std::move(enemy));
        }
        for (int i = 0; i < kShots; ++i) {
            auto shot = std::make_unique<Projectile>(&shotType_);
            shot->SetModel(library_.CreateModel("Shot"), 1);
            world_.Add(*shot);
            shot->GetRootNode()->SetLocalTranslation({150.0f + 0.5f * i, static_cast<float>(i % 20) - 10.0f, 5.0f});
            shot->SetVelocity({-100.0f, 3.0f, 0.0f});
            shot->SetLinkedObjectId(player_->GetObjectId());
            shots_.push_back(std::move(shot));
        }
        world_.dynamicRoot->Update(0.0f, true);
    }
    ~Scene() {
        for (std::uint32_t i = 0; i < world_.dynamicRoot->GetArrayCount(); ++i) {
            world_.dynamicRoot->DetachChildAt(i);
        }
    }

    // The game's frame: objects' updates, then their weapons, then the scene's transforms.
    void GameFrame() {
        Advance();
        for (const auto& enemy : enemies_) {
            enemy->Update(world_.time);
            enemy->FireWeapons(world_.time);
        }
        for (const auto& shot : shots_) {
            shot->Update(world_.time);
        }
        world_.dynamicRoot->Update(world_.time, true);
    }
    // The same trees' transform update alone.
    void EngineFrame() {
        Advance();
        world_.dynamicRoot->Update(world_.time, true);
    }

private:
    void Advance() {
        world_.time += kFrame;
        // Shots that flew past come round again, so the work stays the same from frame to frame.
        for (const auto& shot : shots_) {
            SgNode* root = shot->GetRootNode();
            if (root->GetLocalTranslation().x < -50.0f) {
                root->SetLocalTranslation({150.0f, root->GetLocalTranslation().y, 5.0f});
                shot->SetVelocity({-100.0f, 3.0f, 0.0f});
            }
        }
    }

    halvorn::test::ScopedGameCloneNaming naming_;
    ModelLibrary library_;
    ObjStats enemyType_, shotType_;
    WeaponStats weapon_;
    halvorn::test::TestWorld world_;
    std::unique_ptr<PlayerObj> player_;
    std::vector<std::unique_ptr<KeyframeObj>> enemies_;
    std::vector<std::unique_ptr<Projectile>> shots_;
};

void BM_ArmedFrame(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        scene.GameFrame();
    }
}

void BM_EngineUpdate(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        scene.EngineFrame();
    }
}

BENCHMARK(BM_ArmedFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    constexpr std::array<halvorn::bench::RatioPair, 1> pairs{{
        {"BM_ArmedFrame", "BM_EngineUpdate", halvorn::bench::AtMost(2.0), "game logic on top of the transform update"},
    }};
    // Interleaved: on a shared machine the same frame's pace moves by a third between runs (engine
    // update 240 to 370 us at load 3 to 5), and run one after the other a change of pace decided
    // the ratio (1.2 to 2.3x from one build).
    return halvorn::bench::RunAndPrintRatios(argc, argv, pairs, {.interleaveRepetitions = true});
}
