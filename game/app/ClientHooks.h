#pragma once
// ClientHooks: the client program's side of the game application: the settings from Globals, the
// program's modules in start-up order, and what the sound library, the voices and the hit counter
// do for it. Later subsystems (screens, mission flow) add theirs. Tests derive from it to watch a
// hook and call the client's own behaviour through the base.

#include <vector>

#include "app/GameApplicationHooks.h"
#include "platform/Window.h"

class FrontEndModule;
class VoiceManager;

class ClientHooks : public GameApplicationHooks {
public:
    ClientHooks() = default;
    virtual ~ClientHooks() = default;
    ClientHooks(const ClientHooks&) = delete;
    ClientHooks& operator=(const ClientHooks&) = delete;

    // Hands the main window to the modules that keep it (the sound module), once it exists.
    void AttachMainWindow(platform::WindowHandle window);

    // The interface size, full screen and server-synchronisation switch of Globals.
    GameApplicationSettings GetSettings() const override;
    // The program's modules (one set per process): debug, object, event, input, the network
    // module, sound; the UI drawing, shared and front-end slots are empty until their libraries.
    std::vector<TGModule*> GetModules() override;
    TGModule* GetResourceModule() override;
    // The voice classes' handler names; network, HUD and screen names join them, in that order.
    void RegisterHandlerNames() override;
    // The pinger of "data/hitcounter.xml", through the proxy unless Globals' IgnoreProxy is set.
    void StartHitCounter() override;
    void StopHitCounter() override;
    // Acts on a started sound manager only.
    void SetMasterVolume(float volume) override;
    // The running mission's voice manager (SetMissionVoiceManager), when there is one.
    void PauseVoiceLine(bool pause) override;
    // The current game flow draws (the menus: the shown screens); without one, the cleared window.
    void RenderFrame(GameApplication& application) override;
    // A new video mode: the screens let the old renderer go and take up the new one.
    void DetachRenderer() override;
    void AttachRenderer(SgRenderer* renderer) override;
    void UpdateMusic(double time) override;
    // Typed characters go to the top screen.
    bool HandleChar(std::uint32_t character, std::uint32_t flags) override;
    // The title screen hears the updater's result.
    void SetUpdateResult(bool success, bool failed) override;
    bool IsMissionCurrent() const override;
    // The menus draw their own pointer where the mouse is.
    bool IsPointerFree() const override;

    // The program's front-end module (screens, flows, high scores).
    static FrontEndModule& GetFrontEnd();
};

// The voice manager of the running mission (null when none runs): its playing line pauses and
// resumes with the game. The mission flow sets it for the mission's lifetime.
void SetMissionVoiceManager(VoiceManager* voices);
