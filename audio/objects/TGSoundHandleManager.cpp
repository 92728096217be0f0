/*
 * Reserves the sound library's sample handles in pools at start-up and lends them out. Each pool
 * is keyed by a provider, and the null key holds 2D handles on the digital driver. Startup chooses
 * a provider configuration, starts the sound system, and then fills the pools through
 * EnsureHandles, ReserveAll and ReserveHandles. TakeHandle moves a handle from a pool's free list
 * to its in-use list, and ReleaseHandle moves it back. Every pool is reached through FindProvider
 * for a config_ entry, so config_ drives both reservation and lookup. Shutdown releases the
 * configured pools' handles and closes the providers.
 */
#include "audio/objects/TGSoundHandleManager.h"

#include <algorithm>

#include "audio/objects/SgListener.h"
#include "audio/objects/SgProvider_Info.h"
#include "audio/objects/SgSoundSystem.h"
#include "framework/trace/TGTrace.h"

using platform::sound::GetSoundLibrary;
using platform::sound::Handle;

TGSoundHandleManager::TGSoundHandleManager() = default;

TGSoundHandleManager::~TGSoundHandleManager() { Shutdown(); }

// A second call while started returns true and does nothing else. The directory string is copied,
// so the caller's string need not outlive the call.
bool TGSoundHandleManager::Startup(void* window, const char* redistDirectory) {
    if (started_) {
        return started_;
    }
    redistDirectory_.reset();
    if (redistDirectory != nullptr) {
        redistDirectory_ = redistDirectory;
    }
    ConfigureProviders(kSoundConfig);
    SgSoundSystem* system = SgSoundSystem::Get();
    system->SetWindow(window);
    if (!system->Startup(redistDirectory_ ? redistDirectory_->c_str() : nullptr)) {
        TGTRACE(TGSOUND, "SgSoundSystem Startup failed: %s\n", GetSoundLibrary().LastError().c_str());
        system->Shutdown();
        return false;
    }
    started_ = EnsureHandles();
    if (!started_) {
        // Nothing may stay open behind a start-up that reports failure.
        ReleaseAllHandles();
        // ReleaseAllHandles does nothing when EnsureHandles has failed, because handlesReserved_
        // is then false. Any pool already created is therefore destroyed here instead. The
        // iterator moves on before DestroyPool erases its entry.
        for (auto it = pools_.begin(); it != pools_.end();) {
            const SgProvider_Info* provider = (it++)->first;
            DestroyPool(const_cast<SgProvider_Info*>(provider));
        }
        system->Shutdown();
    }
    return started_;
}

// Only a started manager releases its handles and shuts the sound system down.
void TGSoundHandleManager::Shutdown() {
    if (!started_) {
        return;
    }
    ReleaseAllHandles();
    SgSoundSystem::Get()->Shutdown();
    started_ = false;
}

// Rebuilds config_ and resets the rate, bit depth, handle cap and slot count on every call, and
// always returns true. With kSoundConfig, the hardware provider may take every handle up to the
// cap and the software provider up to 16. The unnamed entry stands for up to 16 2D handles. Any
// other name leaves config_ empty, so ReserveAll later reserves nothing and fails.
bool TGSoundHandleManager::ConfigureProviders(const char* name) {
    config_.clear();
    configName_ = name != nullptr ? name : "";
    if (configName_ == kSoundConfig) {
        config_.push_back({kAllRemaining, std::string(platform::sound::kHardwareProviderName)});
        config_.push_back({16, std::string(platform::sound::kSoftwareProviderName)});
        config_.push_back({16, std::nullopt});
    } else {
        TGTRACE(TGSOUND, "Unknown sound configuration %s\n", configName_.c_str());
    }
    outputRate_ = 22050;
    outputBits_ = 16;
    handleCap_ = 32;
    slotCount_ = 32;
    return true;
}

// An entry with no provider name maps to null, which is the 2D pool's key. A named provider that
// the system cannot find also maps to null.
SgProvider_Info* TGSoundHandleManager::FindProvider(const ProviderConfig& entry) const {
    if (!entry.providerName) {
        return nullptr;
    }
    return SgSoundSystem::Get()->FindProvider(entry.providerName->c_str());
}

// Reconfiguring restores config_ after ReleaseAllHandles cleared it, and restores handleCap_ after
// ReserveAll lowered it.
bool TGSoundHandleManager::EnsureHandles() {
    if (handlesReserved_) {
        return true;
    }
    ConfigureProviders(configName_.c_str());
    handlesReserved_ = ReserveAll();
    return handlesReserved_;
}

// Makes two passes over config_. The first reserves 3D handles for each entry whose provider is
// found, opening the listener on it, until the cap is reached. With a cap of 32, 20 hardware
// handles leave min(12, 16) = 12 for software. The second pass gives 2D handles to entries with no
// found provider, up to 16 in all and never beyond the cap. Success needs at least one handle of
// each sort.
bool TGSoundHandleManager::ReserveAll() {
    SgSoundSystem* system = SgSoundSystem::Get();
    SgListener* listener = system->GetListener();
    std::int32_t total = 0;
    for (const ProviderConfig& entry : config_) {
        if (total >= handleCap_) {
            break;
        }
        SgProvider_Info* provider = FindProvider(entry);
        if (provider == nullptr) {
            continue;
        }
        listener->Open(provider);
        std::int32_t wanted = handleCap_ - total;
        if (entry.count != kAllRemaining) {
            wanted = std::min(wanted, entry.count);
        }
        total += ReserveHandles(provider, wanted);
    }
    const bool ok3D = total >= 1;
    // A shortfall lowers the cap to the number reserved, which also bounds the 2D pass: reserving
    // only 10 3D handles leaves room for at most 10 2D ones.
    if (total < handleCap_) {
        TGTRACE(TGSOUND, "Tried to allocate %d sound handles, but only %d are available.\n", handleCap_, total);
        handleCap_ = total;
    }
    listener->Update(0.0f, false);
    listener->Update();

    std::int32_t total2D = 0;
    for (const ProviderConfig& entry : config_) {
        if (total2D >= handleCap_) {
            break;
        }
        if (FindProvider(entry) != nullptr) {
            continue;
        }
        std::int32_t wanted = 16 - total2D;
        if (entry.count != kAllRemaining) {
            wanted = std::min(wanted, entry.count);
        }
        total2D += ReserveHandles(nullptr, wanted);
    }
    return ok3D && total2D >= 1;
}

// A key that already has a pool gets nothing, so only the first entry that maps to null fills the
// 2D pool. Allocation stops at the first zero handle and returns the number actually reserved,
// which may be below count. The pool exists even when that number is 0.
std::int32_t TGSoundHandleManager::ReserveHandles(SgProvider_Info* provider, std::int32_t count) {
    if (count < 1 || pools_.count(provider) != 0) {
        return 0;
    }
    Pool& pool = pools_[provider];
    platform::sound::SoundLibrary& library = GetSoundLibrary();
    std::int32_t reserved = 0;
    for (; reserved < count; ++reserved) {
        Handle handle = 0;
        if (provider != nullptr) {
            handle = library.Allocate3DSampleHandle(provider->GetProvider());
            if (handle == 0) {
                break;
            }
            // Each 3D handle starts with its effects level at 0.
            library.Set3DSampleEffectsLevel(handle, 0.0f);
        } else {
            handle = library.AllocateSampleHandle(SgSoundSystem::Get()->GetDigitalDriver());
            if (handle == 0) {
                break;
            }
        }
        pool.free.push_back(handle);
    }
    TGTRACE(TGSOUND, "Reserved %d handles for provider %s\n", reserved,
            provider != nullptr ? provider->GetName().c_str() : "NULL");
    return reserved;
}

// Walks config_ in order, looking for a pool of the wanted sort (the null key for 2D, a found
// provider for 3D) that has a free handle; the first match wins. Its oldest free handle moves to
// the in-use list. The pool's key is returned through provider, which stays null when 0 is
// returned.
Handle TGSoundHandleManager::TakeHandle(SgProvider_Info*& provider, bool want2D) {
    provider = nullptr;
    for (const ProviderConfig& entry : config_) {
        SgProvider_Info* found = FindProvider(entry);
        if ((found != nullptr) == want2D) {
            continue;
        }
        auto pool = pools_.find(found);
        if (pool == pools_.end() || pool->second.free.empty()) {
            continue;
        }
        const Handle handle = pool->second.free.front();
        pool->second.free.pop_front();
        pool->second.inUse.push_back(handle);
        provider = found;
        return handle;
    }
    return 0;
}

// Searches the in-use lists of the pools reached through config_. A found handle goes to the back
// of its free list, so handles are lent out in turn. A handle found in no in-use list is traced
// and refused.
bool TGSoundHandleManager::ReleaseHandle(Handle handle) {
    for (const ProviderConfig& entry : config_) {
        auto pool = pools_.find(FindProvider(entry));
        if (pool == pools_.end()) {
            continue;
        }
        auto it = std::find(pool->second.inUse.begin(), pool->second.inUse.end(), handle);
        if (it != pool->second.inUse.end()) {
            pool->second.inUse.erase(it);
            pool->second.free.push_back(handle);
            return true;
        }
    }
    TGTRACE(TGSOUND, "Tried to release an invalid sound handle: %x\n", handle);
    return false;
}

// Releases free and in-use handles alike, each with the 2D or 3D call chosen by the key, then
// drops the pool.
void TGSoundHandleManager::DestroyPool(SgProvider_Info* provider) {
    auto pool = pools_.find(provider);
    if (pool == pools_.end()) {
        return;
    }
    platform::sound::SoundLibrary& library = GetSoundLibrary();
    for (const std::list<Handle>* list : {&pool->second.free, &pool->second.inUse}) {
        for (Handle handle : *list) {
            if (provider != nullptr) {
                library.Release3DSampleHandle(handle);
            } else {
                library.ReleaseSampleHandle(handle);
            }
        }
    }
    pools_.erase(pool);
}

// The delete-all callback runs first, so sounds still using handles are deleted before those
// handles are released. config_ is cleared only after the pools, because the pools are reached
// through its entries.
void TGSoundHandleManager::ReleaseAllHandles() {
    if (!handlesReserved_) {
        return;
    }
    if (deleteAllSounds_) {
        deleteAllSounds_();
    }
    for (const ProviderConfig& entry : config_) {
        DestroyPool(FindProvider(entry));
    }
    config_.clear();
    SgSoundSystem::Get()->CloseProviders();
    handlesReserved_ = false;
}

// Returns -1 when there is no pool for that key, which is distinct from the 0 of an empty pool.
std::int32_t TGSoundHandleManager::GetFreeCount(const SgProvider_Info* provider) const {
    auto pool = pools_.find(provider);
    return pool == pools_.end() ? -1 : static_cast<std::int32_t>(pool->second.free.size());
}

std::int32_t TGSoundHandleManager::GetInUseCount(const SgProvider_Info* provider) const {
    auto pool = pools_.find(provider);
    return pool == pools_.end() ? -1 : static_cast<std::int32_t>(pool->second.inUse.size());
}
