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
    // Made on first use and kept to the end of the program; it opens no device before start-up.
    static OpenALSoundLibrary deviceLibrary(OpenALSoundLibrary::Output::Device);
    return deviceLibrary;
}

void SetSoundLibrary(SoundLibrary* library) { installed = library; }

ScopedSoundLibrary::ScopedSoundLibrary(SoundLibrary& library) : previous_(installed) { installed = &library; }

ScopedSoundLibrary::~ScopedSoundLibrary() { installed = previous_; }

}  // namespace platform::sound
