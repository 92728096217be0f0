/*
 * Registers the stream create functions of the three audio classes by their class names, so that
 * records carrying those names are loaded through them.
 */
#include "audio/SgAudioClasses.h"

#include "audio/SgListener.h"
#include "audio/SgSoundSystem.h"
#include "audio/SgSource.h"
#include "engine/core/SgClassRegistry.h"

void RegisterAudioClasses() {
    SgClassRegistry::RegisterLoader("SgSource", &SgSource::CreateFromStream);
    SgClassRegistry::RegisterLoader("SgListener", &SgListener::CreateFromStream);
    SgClassRegistry::RegisterLoader("SgSoundSystem", &SgSoundSystem::CreateFromStream);
}
