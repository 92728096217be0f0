/*
 * Keeps the game's single module and runs its start-up registrations before the base module's
 * start.
 */
#include "game/world/SharedModule.h"

#include "engine/core/object/SgObjectNET.h"
#include "game/world/GameClasses.h"
#include "game/world/objects/KeyframeObj.h"
#include "net/game/NetPlayerObject.h"

SharedModule& SharedModule::Instance() {
    // A function-local static, built once on the first call.
    static SharedModule module;
    return module;
}

void SharedModule::Start() {
    SgObjectNET::SetCloneNaming(SgObjectNET::kCloneSameName);
    RegisterWorldClasses();
    KeyframeObj::RegisterHandlers();
    NetPlayerObject::registerClass();
    TGModule::Start();
}
