#pragma once
// The one object that starts the sound library, knows its 3D providers, the digital driver and
// the listener, and keeps every source. It lives from first use to ReleaseGlobal (or the end of
// the program); a clone of it is the system itself.

#include <cstdint>
#include <string>
#include <vector>

#include "audio/objects/SgListener.h"
#include "audio/objects/SgProvider_Info.h"
#include "engine/core/object/SgObject.h"
#include "engine/core/object/SgPointer.h"
#include "platform/sound/SoundLibrary.h"

class SgSource;

class SgSoundSystem : public SgObject {
    SG_DECLARE_CLASS(SgSoundSystem, SgObject)

public:
    static constexpr const char* kBanner = "SgSound Scenegraph Version 4.0.0.2";

    // The global system, made on first use.
    static SgSoundSystem* Get();
    // The global system when one exists; never makes one.
    static SgSoundSystem* Existing();
    // Shuts the global system down and lets it go (the next Get makes a new one).
    static void ReleaseGlobal();

    // Scale 1.0, flag 0, no driver; makes the system's own listener.
    SgSoundSystem();
    // Releases the listener and shuts the library down when it was started.
    ~SgSoundSystem() override;

    // The window the library would attach to (kept only; nothing on this platform needs it).
    void SetWindow(void* window) { window_ = window; }
    void* GetWindow() const { return window_; }
    // Refuses a scale that is not above 0 (false, the old scale stays).
    bool SetUnitScale(float scale);
    float GetUnitScale() const { return unitScale_; }
    std::uint8_t GetFlag() const { return flag_; }
    SgListener* GetListener() const { return listener_; }
    platform::sound::DriverHandle GetDigitalDriver() const { return driver_; }

    // Starts the library: sets the folder, registers the exit hook once, starts the output and
    // keeps one provider record for every 3D provider that opens. True when at least one did.
    // Once started, answers the same without starting again.
    bool Startup(const char* redistDirectory);
    // Unloads every source, empties both lists, closes the listener, then closes the output and
    // shuts the library down. Nothing when the system was not started.
    void Shutdown();
    bool IsStarted() const { return started_; }
    // Closes every provider the records opened and the listener (the handles they gave are gone).
    void CloseProviders();

    // Walk of the provider list in order: null at the end. `iterator` is a position.
    SgProvider_Info* GetFirstProvider(std::size_t& iterator) const;
    SgProvider_Info* GetNextProvider(std::size_t& iterator) const;
    // The provider of exactly that name (byte-wise), or null (also for a null name).
    SgProvider_Info* FindProvider(const char* name) const;
    // The first provider whose name contains `part` (any provider for an empty or null part); the
    // first of the list when none does; null for an empty list.
    SgProvider_Info* ChooseProvider(const char* part) const;

    // The list holds a counted reference to each source.
    void AddSource(SgSource* source);
    // Nothing for a source whose count is already 0 (the call from its own destructor); otherwise
    // takes it out of the list, which destroys it when nobody else holds it.
    void RemoveSource(SgSource* source);
    std::size_t GetSourceCount() const { return sources_.size(); }
    // Takes every source out of the list (each is destroyed unless held elsewhere).
    void RemoveAllSources();

    // With a listener handle and `update` set: updates the listener and every source.
    void Update(bool update);

    // The system itself: it is not copied.
    SgObject* CreateClone() override { return this; }
    // Record after the SgObject part: unit scale (float, through SetUnitScale), flag (byte).
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgObject test and equal unit scales.
    bool IsEqualTo(const SgObject* other) const override;

    // The stream's create function: loads into the global system.
    static void CreateFromStream(SgStream& stream);

private:
    std::uint8_t flag_ = 0;
    void* window_ = nullptr;
    float unitScale_ = 1.0f;
    platform::sound::DriverHandle driver_ = 0;
    SgPointer<SgListener> listener_;
    std::vector<SgPointer<SgSource>> sources_;
    std::vector<SgPointer<SgProvider_Info>> providers_;
    bool started_ = false;
};
