#include "game/world/SharedModule.h"

#include "engine/core/object/SgObjectNET.h"
#include "game/world/GameClasses.h"
#include "net/game/NetPlayerObject.h"

SharedModule& SharedModule::Instance() {
    static SharedModule module;
    return module;
}

void SharedModule::Start() {
    SgObjectNET::SetCloneNaming(SgObjectNET::kCloneSameName);
    RegisterWorldClasses();
    NetPlayerObject::registerClass();
    TGModule::Start();
}
