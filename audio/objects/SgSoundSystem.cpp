/*
 * Owns the global sound system: it starts and stops the library, scans the 3D providers into
 * records and keeps counted references to the listener and the sources. Get creates the system
 * lazily, and Startup must run before Update has any effect, since the listener needs a
 * provider-opened handle. Shutdown unloads the sources before it closes the listener and the
 * output. Then it shuts the library down, so every handle is closed before the library ends.
 */
#include "audio/objects/SgSoundSystem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "audio/objects/SgSource.h"
#include "engine/core/object/SgStream.h"

using platform::sound::GetSoundLibrary;

namespace {

// Being a function-local static, the pointer is initialised on first use; its counted reference
// keeps the system alive until ReleaseGlobal sets it to null.
SgPointer<SgSoundSystem>& Global() {
    static SgPointer<SgSoundSystem> system;
    return system;
}

void ShutDownLibraryAtExit() { GetSoundLibrary().Shutdown(); }

}  // namespace

SgSoundSystem* SgSoundSystem::Get() {
    if (!Global()) {
        Global() = new SgSoundSystem;
    }
    return Global();
}

SgSoundSystem* SgSoundSystem::Existing() { return Global(); }

void SgSoundSystem::ReleaseGlobal() {
    if (Global()) {
        Global()->Shutdown();
        Global() = nullptr;
    }
}

SgSoundSystem::SgSoundSystem() : listener_(new SgListener) {}

SgSoundSystem::~SgSoundSystem() {
    Shutdown();
    listener_ = nullptr;
}

bool SgSoundSystem::SetUnitScale(float scale) {
    if (!(scale > 0.0f)) {
        return false;
    }
    unitScale_ = scale;
    return true;
}

bool SgSoundSystem::Startup(const char* redistDirectory) {
    if (started_) {
        // A repeated call only reports whether the first start kept any provider; it does not
        // touch the library.
        return !providers_.empty();
    }
    platform::sound::SoundLibrary& library = GetSoundLibrary();
    library.SetRedistDirectory(redistDirectory);
    // The static initialiser registers the exit hook on the first Startup only, so the library's
    // Shutdown is queued once even when ReleaseGlobal is followed by a new system.
    static const bool hookRegistered = std::atexit(&ShutDownLibraryAtExit) == 0;
    (void)hookRegistered;
    library.Startup();
    // started_ is set before QuickStartup, so if the output fails to start, Shutdown still closes
    // the output and shuts the library down.
    started_ = true;
    if (library.QuickStartup(1, 0, 0, 0, 0) == 0) {
        return false;
    }
    driver_ = library.QuickHandles();
    std::uint32_t iterator = 0;
    platform::sound::ProviderEntry entry;
    while (library.Enumerate3DProviders(iterator, entry)) {
        // Each provider is opened only to test it and is closed straight away; every record
        // therefore starts closed, and SgProvider_Info::Open opens it again when needed.
        if (library.Open3DProvider(entry.provider) == 0) {
            providers_.emplace_back(new SgProvider_Info(entry.name.c_str(), entry.provider));
            library.Close3DProvider(entry.provider);
        }
    }
    return !providers_.empty();
}

void SgSoundSystem::Shutdown() {
    if (!started_) {
        return;
    }
    // Sources may leave the list while they unload; work on a copy.
    const std::vector<SgPointer<SgSource>> sources = sources_;
    for (SgSource* source : sources) {
        source->Unload();
    }
    sources_.clear();
    providers_.clear();
    if (listener_) {
        listener_->Close();
    }
    platform::sound::SoundLibrary& library = GetSoundLibrary();
    library.WaveOutClose(driver_);
    library.QuickShutdown();
    library.Shutdown();
    driver_ = 0;
    started_ = false;
}

void SgSoundSystem::CloseProviders() {
    if (listener_) {
        listener_->Close();
    }
    for (SgProvider_Info* provider : providers_) {
        provider->Close();
    }
}

SgProvider_Info* SgSoundSystem::GetFirstProvider(std::size_t& iterator) const {
    iterator = 0;
    return GetNextProvider(iterator);
}

SgProvider_Info* SgSoundSystem::GetNextProvider(std::size_t& iterator) const {
    // The iterator is an index: with two providers, positions 0 and 1 return them, and position 2
    // returns null without advancing.
    if (iterator >= providers_.size()) {
        return nullptr;
    }
    return providers_[iterator++];
}

SgProvider_Info* SgSoundSystem::FindProvider(const char* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    for (SgProvider_Info* provider : providers_) {
        if (provider->GetName() == name) {
            return provider;
        }
    }
    return nullptr;
}

SgProvider_Info* SgSoundSystem::ChooseProvider(const char* part) const {
    if (providers_.empty()) {
        return nullptr;
    }
    for (SgProvider_Info* provider : providers_) {
        // An empty part matches the first provider, because find("") returns 0.
        if (part == nullptr || provider->GetName().find(part) != std::string::npos) {
            return provider;
        }
    }
    return providers_.front();
}

void SgSoundSystem::AddSource(SgSource* source) {
    if (source != nullptr) {
        sources_.emplace_back(source);
    }
}

void SgSoundSystem::RemoveSource(SgSource* source) {
    if (source == nullptr || source->GetRefCount() == 0) {
        return;
    }
    // hold keeps the source alive through the erase, so if the list held the last reference, the
    // source is destroyed only when hold goes out of scope at return.
    SgPointer<SgSource> hold = source;
    auto it =
        std::find_if(sources_.begin(), sources_.end(), [source](const SgPointer<SgSource>& s) { return s == source; });
    if (it != sources_.end()) {
        sources_.erase(it);
    }
}

void SgSoundSystem::RemoveAllSources() {
    // Sources may reach the list while they go; take the list first.
    std::vector<SgPointer<SgSource>> sources;
    // The local vector drops the references when the function ends, and by then sources_ is
    // already empty.
    sources.swap(sources_);
}

void SgSoundSystem::Update(bool update) {
    // Without an open listener handle, no source is updated either.
    if (!listener_ || listener_->GetHandle() == 0 || !update) {
        return;
    }
    listener_->Update();
    for (SgSource* source : sources_) {
        source->Update3D();
    }
}

void SgSoundSystem::LoadFromStream(SgStream& stream) {
    SgObject::LoadFromStream(stream);
    float scale = 0.0f;
    // A scale that fails to read or is not above 0 leaves the current scale; the flag byte is read
    // in either case.
    if (stream.ReadFloat(scale)) {
        SetUnitScale(scale);
    }
    stream.ReadUInt8(flag_);
}

void SgSoundSystem::SaveToStream(SgStream& stream) {
    SgObject::SaveToStream(stream);
    stream.WriteFloat(unitScale_);
    stream.WriteUInt8(flag_);
}

bool SgSoundSystem::IsEqualTo(const SgObject* other) const {
    // The flag is not part of the comparison; two systems with equal unit scales but different
    // flags count as equal.
    return SgObject::IsEqualTo(other) && unitScale_ == static_cast<const SgSoundSystem*>(other)->unitScale_;
}

void SgSoundSystem::CreateFromStream(SgStream& stream) { Get()->LoadFromStream(stream); }
