#pragma once
// StandInHud: the HUD's part in a mission until the real HUD exists: it starts the flight when
// shown, is the world's mission-event receiver, and traces the mission events it is sent (special
// group destroyed, special target destroyed, end of mission, score shown, aliens released), one
// line each. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/TGEventHandlerObject.h"

class Region;
class TGEvent;

class StandInHud : public TGEventHandlerObject {
public:
    static constexpr const char* kHandlerName = "StandInHud::HandleMissionEvent";
    // The events it listens for besides those sent to it.
    static constexpr std::int32_t kHeardEvents[] = {0x800019, 0x800037, 0x800039, 0x80003a};

    StandInHud();
    // Unbinds its handlers.
    ~StandInHud() override;

    // Registers the handler name (once per program).
    static bool RegisterHandlers();

    // Becomes the world's mission-event receiver and binds the events it hears; null unbinds.
    void Attach(Region* world);
    // Events sent to it come here as well.
    bool HandleEvent(TGEvent* event) override;
    void HandleMissionEvent(TGEvent* event);

    // "0x800039 x y z score" for a shown score, "0x800015 n" for a group, the id alone otherwise.
    const std::vector<std::string>& GetTrace() const { return trace_; }

private:
    std::vector<std::string> trace_;
    bool bound_ = false;
};
