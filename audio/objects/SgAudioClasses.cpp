/*
 * Registers a create function under each audio class name with the scene-stream registry; the
 * source, listener and sound system records then load through these functions.
 */
#include "audio/objects/SgAudioClasses.h"

#include "audio/objects/SgListener.h"
#include "audio/objects/SgSoundSystem.h"
#include "audio/objects/SgSource.h"
#include "engine/core/object/SgClassRegistry.h"

void RegisterAudioClasses() {
    SgClassRegistry::RegisterLoader("SgSource", &SgSource::CreateFromStream);
    SgClassRegistry::RegisterLoader("SgListener", &SgListener::CreateFromStream);
    SgClassRegistry::RegisterLoader("SgSoundSystem", &SgSoundSystem::CreateFromStream);
}
