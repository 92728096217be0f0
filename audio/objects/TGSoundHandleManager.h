#pragma once
// Sound start-up and the stock of sample handles: starts the engine's sound system, keeps the
// provider configuration, reserves 3D handles per provider and plain 2D handles into pools, and
// lends them out. The sound manager holds one; each sound borrows one handle while it is loaded.

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/sound/SoundLibrary.h"

class SgProvider_Info;

class TGSoundHandleManager {
public:
    // One entry of the provider configuration: a provider name (none: plain 2D handles) and how
    // many handles to take from it (-1: all that remain).
    struct ProviderConfig {
        std::int32_t count = 0;
        std::optional<std::string> providerName;
    };

    static constexpr const char* kSoundConfig = "SoundConfig";
    static constexpr std::int32_t kAllRemaining = -1;

    TGSoundHandleManager();
    // Shuts down when started.
    ~TGSoundHandleManager();
    TGSoundHandleManager(const TGSoundHandleManager&) = delete;
    TGSoundHandleManager& operator=(const TGSoundHandleManager&) = delete;

    // Starts the sound system and reserves the handles; answers the started flag. Already
    // started: the flag as it is. A failed start-up is traced and leaves everything shut.
    bool Startup(void* window, const char* redistDirectory);
    // Releases every handle and shuts the sound system down (when started).
    void Shutdown();
    bool IsStarted() const { return started_; }
    bool AreHandlesReserved() const { return handlesReserved_; }

    // Rebuilds the configuration list from a named configuration (only "SoundConfig" exists; any
    // other name leaves the list empty) and sets output format, handle cap and slot count.
    bool ConfigureProviders(const char* name);
    // Configures again and reserves 3D and 2D handles unless they are reserved; true when at
    // least one handle of each kind was reserved.
    bool EnsureHandles();
    // Makes the pool of `provider` (null: the 2D pool) and fills it with up to `count` handles;
    // 0 when count < 1 or the pool exists.
    std::int32_t ReserveHandles(SgProvider_Info* provider, std::int32_t count);
    // Lends the first free handle: a 3D one from the pools in configuration order, or a 2D one.
    // 0 (and a null provider) when none is free.
    platform::sound::Handle TakeHandle(SgProvider_Info*& provider, bool want2D);
    // Gives a lent handle back; false (traced) for a handle that is not lent out.
    bool ReleaseHandle(platform::sound::Handle handle);
    // Gives every handle of a pool back to the library and removes the pool.
    void DestroyPool(SgProvider_Info* provider);
    // When reserved: deletes all sounds (the hook), destroys every pool, empties the
    // configuration and closes the providers' use.
    void ReleaseAllHandles();

    // Called first by ReleaseAllHandles: the sound manager deletes its sounds here.
    void SetDeleteAllSounds(std::function<void()> hook) { deleteAllSounds_ = std::move(hook); }

    // --- What the configuration set ---
    const std::vector<ProviderConfig>& GetConfiguration() const { return config_; }
    std::int32_t GetHandleCap() const { return handleCap_; }
    std::int32_t GetSlotCount() const { return slotCount_; }
    std::uint32_t GetOutputRate() const { return outputRate_; }
    std::int32_t GetOutputBits() const { return outputBits_; }
    // Handles free and lent out in the pool of `provider` (null: the 2D pool); -1 without a pool.
    std::int32_t GetFreeCount(const SgProvider_Info* provider) const;
    std::int32_t GetInUseCount(const SgProvider_Info* provider) const;

private:
    struct Pool {
        std::list<platform::sound::Handle> free;
        std::list<platform::sound::Handle> inUse;
    };

    SgProvider_Info* FindProvider(const ProviderConfig& entry) const;
    bool ReserveAll();

    std::optional<std::string> redistDirectory_;
    std::string configName_ = kSoundConfig;
    std::vector<ProviderConfig> config_;
    std::map<const SgProvider_Info*, Pool> pools_;
    std::int32_t handleCap_ = 0;
    std::int32_t slotCount_ = 0;
    std::uint32_t outputRate_ = 0;
    std::int32_t outputBits_ = 0;
    bool started_ = false;
    bool handlesReserved_ = false;
    std::function<void()> deleteAllSounds_;
};
