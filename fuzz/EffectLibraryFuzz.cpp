// Feeds an effects file (XML) and a scene file it may name ("fuzz.scn") to the effect library, then
// plays the effects it may hold attached and placed in the world, and runs them out.

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/scene/SgNode.h"
#include "fuzz/GameDataFuzzSupport.h"
#include "fuzz/support/FuzzTarget.h"
#include "game/world/library/EffectLibrary.h"
#include "tests/support/TestWorld.h"

namespace effect_library_fuzz {

HALVORN_FUZZ_INITIALIZE(EffectLibraryFuzz)(int*, char***) {
    halvorn::fuzz::EnterOwnFolder("halvorn-effects-fuzz");
    RegisterEngineClasses();
    SgObjectNET::SetCloneNaming(SgObjectNET::kCloneSameName);
    return 0;
}

HALVORN_FUZZ_TARGET(EffectLibraryFuzz)(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 18) {
        return 0;
    }
    const halvorn::fuzz::Input input = halvorn::fuzz::Split(data, size);
    EffectLibrary library;
    halvorn::fuzz::ReadXml(input.xml, [&](TGDataReader& reader) { library.Load(reader); });
    halvorn::test::TestWorld world;
    SgPointer<SgNode> holder(new SgNode);
    world.dynamicRoot->AttachChild(holder.Get());
    const SgVector3 drift{0, 1, 0};
    for (const char* name : {"Fuzz", "Flash"}) {
        library.PlayEffect(name, holder.Get(), {1, 2, 3}, &world, true, 6.0f, nullptr);
        library.PlayEffect(name, holder.Get(), {1, 2, 3}, &world, false, 6.0f, &drift);
        library.PlayEffect(name, nullptr, {0, 0, 0}, &world, true, 0.0f, nullptr);
    }
    for (int frame = 0; frame < 8; ++frame) {
        world.time = 0.5f * static_cast<float>(frame);
        world.dynamicRoot->Update(world.time, true);
        library.Update(world.time, 0.5f);
    }
    library.DeleteAllClones();
    return 0;
}

}  // namespace effect_library_fuzz
