#include "platform/sound/SoundLibrary.h"

#include "platform/sound/openal/OpenALSoundLibrary.h"

namespace platform::sound {

namespace {

SoundLibrary* installed = nullptr;

}  // namespace

SoundLibrary& GetSoundLibrary() {
    if (installed != nullptr) {
        return *installed;
    }
    // Made on first use and never destroyed, so that the exit hook and the destructors of objects
    // that outlive main may still call it; it opens no device before start-up.
    static OpenALSoundLibrary* deviceLibrary = new OpenALSoundLibrary(OpenALSoundLibrary::Output::Device);
    return *deviceLibrary;
}

void SetSoundLibrary(SoundLibrary* library) { installed = library; }

ScopedSoundLibrary::ScopedSoundLibrary(SoundLibrary& library) : previous_(installed) { installed = &library; }

ScopedSoundLibrary::~ScopedSoundLibrary() { installed = previous_; }

}  // namespace platform::sound
