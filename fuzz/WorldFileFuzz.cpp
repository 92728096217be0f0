// Feeds a world file (XML) and an environment scene it may name ("fuzz.scn") to the mission world:
// the mission is built from them with two players, run for a few frames and taken down.

#include <fstream>

#include "engine/core/object/SgEngineClasses.h"
#include "framework/resources/TGArchiveManager.h"
#include "fuzz/GameDataFuzzSupport.h"
#include "fuzz/support/FuzzTarget.h"
#include "game/world/GameClasses.h"
#include "game/world/Globals.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStatsTable.h"
#include "game/world/library/SceneCache.h"
#include "game/world/mission/Region.h"

namespace world_file_fuzz {

namespace {

// Types the scene's names may take: a few classes with a model each, and the craft.
constexpr const char* kTypes =
    "<TypeStats>"
    "<Type><Name>Enemy</Name><Type>ComponentObj</Type><Model>Fuzz</Model></Type>"
    "<Type><Name>Turret</Name><Type>StaticObj</Type><Model>Fuzz</Model></Type>"
    "<Type><Name>Door</Name><Type>KeyframeObj</Type><Model>Fuzz</Model></Type>"
    "<Type><Name>Mover</Name><Type>MovingObj</Type><Model>Fuzz</Model></Type>"
    "<Type><Name>Battery4</Name><Type>GrabbableObj</Type><Model>Fuzz</Model></Type>"
    "<Type><Name>PlayerMed</Name><Type>PlayerObj</Type><Model>Fuzz</Model></Type>"
    "</TypeStats>";

ObjStatsTable* types = nullptr;
ModelLibrary* models = nullptr;

}  // namespace

HALVORN_FUZZ_INITIALIZE(WorldFileFuzz)(int*, char***) {
    halvorn::fuzz::EnterOwnFolder("halvorn-world-fuzz");
    RegisterEngineClasses();
    RegisterWorldClasses();
    SgObjectNET::SetCloneNaming(SgObjectNET::kCloneSameName);
    std::ofstream("types.xml") << kTypes;
    // Data files open through the archive manager, which looks at the installation folder now.
    TGArchiveManager::Instance().MountArchives();
    types = new ObjStatsTable;
    types->Load("types.xml");
    models = new ModelLibrary;
    return 0;
}

HALVORN_FUZZ_TARGET(WorldFileFuzz)(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 18) {
        return 0;
    }
    const halvorn::fuzz::Input input = halvorn::fuzz::Split(data, size);
    std::ofstream("world.xml", std::ios::binary | std::ios::trunc)
        .write(input.xml.data(), static_cast<std::streamsize>(input.xml.size()));
    {
        Globals globals;
        globals.createSecondPlayer = true;
        Region world(globals, models, nullptr, types, nullptr, nullptr);
        if (world.LoadMission("world.xml", nullptr, 1, 7)) {
            for (int frame = 0; frame < 4; ++frame) {
                world.Update(static_cast<float>(frame) * 0.5f, frame == 0 ? 0.0f : 0.5f);
            }
        }
        world.Unload();
    }
    SceneCache::Instance().RemoveAll();
    return 0;
}

}  // namespace world_file_fuzz
