/*
 * Empties the loaded-object map at start and releases the object-id map at shut-down.
 */
#include "framework/core/TGObjectModule.h"

#include "framework/core/TGLoadedObjectMap.h"
#include "framework/core/TGObject.h"

void TGObjectModule::Create(std::int32_t /*argument*/) {}

void TGObjectModule::Start() {
    TGModule::Start();
    TGLoadedObjectMap::RemoveAll();
}

void TGObjectModule::Shutdown() { TGObject::ReleaseIdMap(); }
