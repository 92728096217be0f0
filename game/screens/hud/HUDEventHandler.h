#pragma once
// HUDEventHandler: receives the mission and server events meant for the HUD: a special target
// destroyed, a lost connection, the partner leaving, the end of the mission, a shown score and
// aliens released. It is the world's mission-event receiver while the HUD shows. Main thread only.

#include <cstdint>

#include "framework/core/TGEventHandlerObject.h"

class HUD;
class Region;
class TGEvent;

class HUDEventHandler : public TGEventHandlerObject {
public:
    static constexpr std::int32_t TYPE_ID = 33795;
    static constexpr std::int32_t EVENT_SPECIAL_DESTROYED = 0x800019;
    static constexpr std::int32_t EVENT_DISCONNECT = 0x800002;
    static constexpr std::int32_t EVENT_PLAYER_LEAVE = 0x800030;
    static constexpr std::int32_t EVENT_END_MISSION = 0x800037;
    static constexpr std::int32_t EVENT_SHOW_SCORE = 0x800039;
    static constexpr std::int32_t EVENT_MOTE_RELEASED = 0x80003a;

    // Binds the six events to itself.
    explicit HUDEventHandler(HUD* hud);
    // Unbinds them.
    ~HUDEventHandler() override;

    std::int32_t GetTypeId() const override { return TYPE_ID; }
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_ID || TGEventHandlerObject::IsA(typeId); }
    const char* GetClassName() const override { return "HUDEventHandler"; }

    // Enters the six handler names (once per program).
    static bool RegisterHandlers();
    // Becomes the world's mission-event receiver (null: nothing).
    void Attach(Region* world);

    void HandleSpecialDestroyed(TGEvent* event);
    void HandleDisconnect(TGEvent* event);
    void HandlePlayerLeave(TGEvent* event);
    void HandleEndMission(TGEvent* event);
    void HandleShowScore(TGEvent* event);
    void HandleMoteReleased(TGEvent* event);

private:
    HUD* hud_;
};
