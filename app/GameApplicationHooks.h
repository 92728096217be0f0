#pragma once
// What the game application reaches of the game built on it: the game's settings, its modules, and
// the game's side of typed characters, sound, the mission, drawing, start-up and shut-down. The
// game implements this interface; every operation has a default that does nothing (questions
// answer no), so a subsystem that is not built yet leaves its operations alone.
// Main thread only. The application holds the hooks as a plain reference: they outlive it.

#include <cstdint>
#include <vector>

class GameApplication;
class SgRenderer;
class TGModule;

// The settings the application reads of the game's: the interface size and the full-screen switch
// (the renderer's mode follows them), and whether a mission waits for the server.
struct GameApplicationSettings {
    std::int32_t uiWidth = 1024;
    std::int32_t uiHeight = 768;
    bool fullscreen = false;
    // While a mission waits for the server's synchronisation, losing the focus does not pause it.
    bool waitForServerSynchronization = false;
};

class GameApplicationHooks {
public:
    // --- Start-up and shut-down ---
    // The game's settings as they are now; read at each use, so a change counts from the next one.
    virtual GameApplicationSettings GetSettings() const { return {}; }
    // The modules of the start-up, in list order (debug, object, event, input, UI drawing,
    // network, sound, shared, front end); a null entry is a module not built.
    virtual std::vector<TGModule*> GetModules() { return {}; }
    // Appended to the list after the others' creation, since it was created before the
    // application; null when there is none.
    virtual TGModule* GetResourceModule() { return nullptr; }
    // Registers the handler names of the event-handler classes (after the modules started).
    virtual void RegisterHandlerNames() {}
    // The updater's result from the command line ("-UpdateSuccess", "-UpdateFailed"), for the
    // title screen.
    virtual void SetUpdateResult(bool success, bool failed) {}
    // The hit-counter pinger: started last at start-up, stopped first at shut-down.
    virtual void StartHitCounter() {}
    virtual void StopHitCounter() {}

    // --- While running ---
    // A character typed while the window is active; true when the screens took it.
    virtual bool HandleChar(std::uint32_t character, std::uint32_t flags) { return false; }
    // The sound's master volume: 0 mutes (the window went inactive), 1 restores.
    virtual void SetMasterVolume(float volume) {}
    // True while the mission flow is the current game state.
    virtual bool IsMissionCurrent() const { return false; }
    // True while the game draws its own pointer at the mouse's place (the menus): the system
    // cursor is then not brought back to the window's middle each frame.
    virtual bool IsPointerFree() const { return false; }
    // Pauses (true) or resumes (false) the voice line that plays.
    virtual void PauseVoiceLine(bool pause) {}
    // Draws the frame, after the frame's module steps and event drain.
    virtual void RenderFrame(GameApplication& application) {}
    // Advances the music with the current time, once per frame after drawing.
    virtual void UpdateMusic(double time) {}
    // Called after every frame (the frame counter already counts it); tests and test hooks.
    virtual void AfterFrame(GameApplication& application) {}

    // --- A new video mode: the renderer is released and made again ---
    // Before the release: whatever of the game holds the renderer (cameras, UI drawing) lets it
    // go, and what was made on its device (font, pointer and fade textures) is released, so the
    // old device has ended before the new one is made: one device at a time.
    virtual void DetachRenderer() {}
    // After the new one was made (null when that failed): what DetachRenderer let go is taken up
    // again on it.
    virtual void AttachRenderer(SgRenderer* renderer) {}

protected:
    ~GameApplicationHooks() = default;
};
