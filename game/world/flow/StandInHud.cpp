/*
 * Receives the world's mission events and turns each into a text line, which is kept in the trace
 * and written to the game trace log. Attach first drops any earlier binding, then makes the HUD
 * the world's event receiver and binds it to the heard events.
 */
#include "game/world/flow/StandInHud.h"

#include <cstdio>
#include <cstring>

#include "framework/core/TGBufferEvent.h"
#include "framework/core/TGEventManager.h"
#include "framework/core/TGHandlerFunctionRegistry.h"
#include "framework/core/TGIntEvent.h"
#include "framework/trace/TGTrace.h"
#include "game/world/mission/Region.h"

StandInHud::StandInHud() = default;

// Unbinding here leaves the event manager no entry that points at this object once it is deleted.
StandInHud::~StandInHud() { Attach(nullptr); }

bool StandInHud::RegisterHandlers() {
    return RegisterHandlerFunction(&TGMemberHandler<&StandInHud::HandleMissionEvent>, kHandlerName);
}

void StandInHud::Attach(Region* world) {
    TGEventTypeHandlerMap& handlers = TGEventManager::Instance().GetHandlerMap();
    if (bound_) {
        handlers.RemoveHandlersOf(this);
        bound_ = false;
    }
    if (world == nullptr) {
        return;
    }
    world->SetMissionEventHandler(GetObjectId());
    RegisterHandlers();
    for (const std::int32_t id : kHeardEvents) {
        // bound_ turns true if any one binding succeeds, so Attach and the destructor remove them
        // all.
        bound_ = handlers.AddHandler(id, this, kHandlerName, true, TGHandlerEntry::AnyObject()) || bound_;
    }
}

bool StandInHud::HandleEvent(TGEvent* event) {
    HandleMissionEvent(event);
    return TGEventHandlerObject::HandleEvent(event);
}

void StandInHud::HandleMissionEvent(TGEvent* event) {
    if (event == nullptr) {
        return;
    }
    char line[96];
    const std::int32_t id = event->GetEventId();
    const auto* buffer = dynamic_cast<const TGBufferEvent*>(event);
    const auto* number = dynamic_cast<const TGIntEvent*>(event);
    // A 16-byte buffer holds three floats in bytes 0 to 11 and an int in bytes 12 to 15: floats 1,
    // 2, 3 with score 50 trace as the id followed by "1.0 2.0 3.0 50".
    if (buffer != nullptr && buffer->GetSize() == 16 && buffer->GetBuffer() != nullptr) {
        float at[3];
        std::int32_t score = 0;
        std::memcpy(at, buffer->GetBuffer(), sizeof at);
        std::memcpy(&score, buffer->GetBuffer() + 12, sizeof score);
        std::snprintf(line, sizeof line, "0x%x %.1f %.1f %.1f %d", static_cast<unsigned>(id), at[0], at[1], at[2],
                      static_cast<int>(score));
    } else if (number != nullptr) {
        std::snprintf(line, sizeof line, "0x%x %d", static_cast<unsigned>(id), static_cast<int>(number->GetValue()));
    } else {
        std::snprintf(line, sizeof line, "0x%x", static_cast<unsigned>(id));
    }
    trace_.emplace_back(line);
    TGTRACE(TGTRACE_GAME_GENERAL, "HUD: %s\n", line);
}
