// Feeds a models file (XML) and a scene file it may name ("fuzz.scn") to the model library, then
// makes models of the names it may hold, with their proxies, a built volume, ray picks and the
// collision set-up of a game object.

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/scene/SgNode.h"
#include "fuzz/GameDataFuzzSupport.h"
#include "fuzz/support/FuzzTarget.h"
#include "game/world/library/Model.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/objects/StaticObj.h"

namespace model_library_fuzz {

HALVORN_FUZZ_INITIALIZE(ModelLibraryFuzz)(int*, char***) {
    halvorn::fuzz::EnterOwnFolder("halvorn-models-fuzz");
    RegisterEngineClasses();
    SgObjectNET::SetCloneNaming(SgObjectNET::kCloneSameName);
    return 0;
}

HALVORN_FUZZ_TARGET(ModelLibraryFuzz)(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 18) {
        return 0;
    }
    const halvorn::fuzz::Input input = halvorn::fuzz::Split(data, size);
    ModelLibrary library;
    halvorn::fuzz::ReadXml(input.xml, [&](TGDataReader& reader) { library.Load(reader); });
    for (const char* name : {"Fuzz", "Model"}) {
        std::unique_ptr<Model> model = library.CreateModel(name);
        if (model == nullptr) {
            continue;
        }
        model->SetScene(model->GetRoot(), true, true);
        model->FindProxy("Hull");
        model->ShowProxies(true);
        model->PickDistance({0, 0, 0}, {1, 0, 0});
        SgVector3 point;
        model->PickProxy({-100, 0.5f, 0.25f}, {1, 0, 0}, point);
        model->SetVisible(false);
        StaticObj object(static_cast<ObjStats*>(nullptr));
        object.SetModel(std::move(model), 1);
        object.RefreshNode();
    }
    return 0;
}

}  // namespace model_library_fuzz
