#pragma once
// The framework module that brings the sound library up (type ids, handler names, the manager's
// start-up), runs the manager once per frame and takes everything down. Music fades are stepped by
// the application's own frame step (TGMusic::Update), not here.

#include <cstdint>

#include "framework/module/TGModule.h"

class TGSoundModule : public TGModule {
public:
    static constexpr const char* kRedistDirectory = "./data/Miles";

    // The window handed to the sound start-up (kept only; nothing on this platform needs it).
    void SetWindow(void* window) { window_ = window; }

    // A non-zero argument means "already done" and does nothing. Otherwise registers the type ids
    // 769, 770, 871 and 771 and the class tables, registers the handler names and starts the
    // sound manager; the game runs without sound when that fails (IsSoundStarted).
    void Create(std::int32_t argument) override;
    // Binds the delete-sound, fade and music-done handlers to their classes.
    void Start() override;
    // The manager's per-frame update with 3D placement.
    void OnIdle() override;
    // Shuts the manager down (all sounds go) and deletes the play groups.
    void Shutdown() override;
    bool IsSoundStarted() const { return soundStarted_; }

    // The registrations of Create alone (type ids, class tables, handler names); tests and tools
    // that drive the manager themselves call it.
    static void RegisterSoundTypes();

private:
    void* window_ = nullptr;
    bool soundStarted_ = false;
};
