#include "audio/SgAudioClasses.h"

#include "audio/SgListener.h"
#include "audio/SgSoundSystem.h"
#include "audio/SgSource.h"
#include "engine/core/SgStream.h"

void RegisterAudioClasses() {
    SgStream::RegisterLoader("SgSource", &SgSource::CreateFromStream);
    SgStream::RegisterLoader("SgListener", &SgListener::CreateFromStream);
    SgStream::RegisterLoader("SgSoundSystem", &SgSoundSystem::CreateFromStream);
}
