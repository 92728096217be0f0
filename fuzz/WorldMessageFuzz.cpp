// Feeds the server's battery and projectile messages to a loaded mission world (the generated
// online mission): the first byte picks the message (even: batteries, odd: a partner's shot), the
// rest is the message. The world is built afresh every few hundred inputs, so that what the
// messages made stays bounded.

#include <memory>
#include <string>

#include "engine/core/object/SgEngineClasses.h"
#include "framework/resources/TGArchiveManager.h"
#include "fuzz/GameDataFuzzSupport.h"
#include "fuzz/support/FuzzTarget.h"
#include "game/world/GameClasses.h"
#include "game/world/Globals.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStatsTable.h"
#include "game/world/library/SceneCache.h"
#include "game/world/library/WeaponStatsTable.h"
#include "game/world/mission/Region.h"
#include "samples/game/GameContent.h"

namespace world_message_fuzz {

namespace {

constexpr int kInputsPerWorld = 512;

struct Mission {
    Globals globals;
    ModelLibrary models;
    ObjStatsTable types;
    WeaponStatsTable weapons;
    std::unique_ptr<Region> world;
    int inputs = 0;

    void Reload() {
        world.reset();
        SceneCache::Instance().RemoveAll();
        world = std::make_unique<Region>(globals, &models, nullptr, &types, &weapons, nullptr);
        if (!world->LoadMission("data/kelltimeline.xml", nullptr, 1, 2)) {
            std::abort();
        }
        world->Update(0.0f, 0.0f);
        world->Update(0.1f, 0.1f);
        inputs = 0;
    }
};

Mission* mission = nullptr;

}  // namespace

HALVORN_FUZZ_INITIALIZE(WorldMessageFuzz)(int*, char***) {
    halvorn::fuzz::EnterOwnFolder("halvorn-world-message-fuzz");
    RegisterEngineClasses();
    RegisterWorldClasses();
    SgObjectNET::SetCloneNaming(SgObjectNET::kCloneSameName);
    halvorn::samples::WriteGameContent(std::filesystem::current_path().string());
    // Data files open through the archive manager, which looks at the installation folder now.
    TGArchiveManager::Instance().MountArchives();
    mission = new Mission;
    mission->globals.createSecondPlayer = true;
    mission->models.Load("data/kelltimelineassets.xml");
    mission->types.Load("data/types.xml");
    mission->weapons.Load("data/weapons.xml");
    mission->Reload();
    return 0;
}

HALVORN_FUZZ_TARGET(WorldMessageFuzz)(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 1 << 12) {
        return 0;
    }
    if (++mission->inputs > kInputsPerWorld) {
        mission->Reload();
    }
    const std::span<const std::uint8_t> message(data + 1, size - 1);
    if (data[0] % 2 == 0) {
        mission->world->CreateBatteries(message);
    } else {
        mission->world->FireRemoteProjectile(message);
    }
    mission->world->Update(0.2f, 0.1f);
    return 0;
}

}  // namespace world_message_fuzz
