// Feeds an animations file (XML) and a sequence file it may name ("fuzz.scn") to the animation
// library, then plays the animations it may hold on a small model and runs them out.

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/scene/SgNode.h"
#include "fuzz/GameDataFuzzSupport.h"
#include "fuzz/support/FuzzTarget.h"
#include "game/world/library/AnimationLibrary.h"

namespace animation_library_fuzz {

HALVORN_FUZZ_INITIALIZE(AnimationLibraryFuzz)(int*, char***) {
    halvorn::fuzz::EnterOwnFolder("halvorn-animations-fuzz");
    RegisterEngineClasses();
    return 0;
}

HALVORN_FUZZ_TARGET(AnimationLibraryFuzz)(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 18) {
        return 0;
    }
    const halvorn::fuzz::Input input = halvorn::fuzz::Split(data, size);
    AnimationLibrary library;
    halvorn::fuzz::ReadXml(input.xml, [&](TGDataReader& reader) { library.Load(reader); });
    SgPointer<SgNode> model(new SgNode);
    model->SetName("model");
    for (const char* part : {"Body", "Barrel_1", "arm"}) {
        auto* node = new SgNode;
        node->SetName(part);
        model->AttachChild(node);
    }
    for (const char* name : {"Fuzz", "Recoil"}) {
        library.PlayOnNode(1.0f, model.Get(), name, false);
        library.PlayOnNode(2.0f, model.Get(), name, true);
    }
    for (int frame = 0; frame < 8; ++frame) {
        const float time = 1.0f + 0.5f * static_cast<float>(frame);
        model->Update(time, true);
        library.Update(time, time);
    }
    library.DeleteAllClones();
    return 0;
}

}  // namespace animation_library_fuzz
