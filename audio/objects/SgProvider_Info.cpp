/*
 * Opens and closes one library 3D provider, and opened_ tracks whether this record holds it open.
 * Because of that flag, Open and Close can be called repeatedly without opening or closing the
 * provider twice.
 */
#include "audio/objects/SgProvider_Info.h"

using platform::sound::GetSoundLibrary;

SgProvider_Info::SgProvider_Info(const char* name, platform::sound::ProviderHandle provider)
    : name_(name != nullptr ? name : ""), provider_(provider) {}

SgProvider_Info::~SgProvider_Info() { Close(); }

bool SgProvider_Info::Open() {
    if (opened_ != 0) {
        return true;
    }
    // A return of 0 is success here; any other value leaves opened_ at 0 and the speaker type
    // unset.
    if (GetSoundLibrary().Open3DProvider(provider_) != 0) {
        return false;
    }
    GetSoundLibrary().Set3DSpeakerType(provider_, platform::sound::kSpeakerTypeTwoSpeakers);
    opened_ = 1;
    return true;
}

void SgProvider_Info::Close() {
    if (opened_ != 0) {
        GetSoundLibrary().Close3DProvider(provider_);
        opened_ = 0;
    }
}
