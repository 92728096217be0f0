/*
 * Maps a script's message names to the game's event ids through one fixed table that is scanned in
 * order, comparing each name exactly.
 */
#include "tools/gameserver/ScriptEventNames.h"

#include "net/game/GameEventIds.h"

namespace gameserver {

namespace {

// The id is held as int32 and converted to uint32 on a hit, so a negative constant would wrap to a
// large id.
struct EventName {
    std::string_view name;
    std::int32_t eventId;
};

// Forty entries of literal names, so the string_views point at static storage. If a name appeared
// twice, the first entry would win.
constexpr EventName kNames[] = {
    {"RequestLogin", GameEventId::kRequestLogin},
    {"Login", GameEventId::kLogin},
    {"RequestCallsign", GameEventId::kRequestCallsign},
    {"Callsign", GameEventId::kCallsign},
    {"StartingGame", GameEventId::kStartingGame},
    {"SynchGameStart", GameEventId::kSynchGameStart},
    {"SynchGame", GameEventId::kSynchGame},
    {"MissionObjectDestroyed", GameEventId::kMissionObjectDestroyed},
    {"CreateBatteries", GameEventId::kCreateBatteries},
    {"ObjectGrabbed", GameEventId::kObjectGrabbed},
    {"ObjectGrappled", GameEventId::kObjectGrappled},
    {"ApplyPowerup", GameEventId::kApplyPowerup},
    {"DestroyComponent", GameEventId::kDestroyComponent},
    {"TriggerCommandActions", GameEventId::kTriggerCommandActions},
    {"DelayedCommand", GameEventId::kDelayedCommand},
    {"FireProjectile", GameEventId::kFireProjectile},
    {"RequestBuddyList", GameEventId::kRequestBuddyList},
    {"BuddyListStart", GameEventId::kBuddyListStart},
    {"AddBuddy", GameEventId::kAddBuddy},
    {"RemoveBuddy", GameEventId::kRemoveBuddy},
    {"Invite", GameEventId::kInvite},
    {"AcceptInvite", GameEventId::kAcceptInvite},
    {"RejectInvite", GameEventId::kRejectInvite},
    {"CancelInvite", GameEventId::kCancelInvite},
    {"BuddyState", GameEventId::kBuddyState},
    {"BuddyDisconnected", GameEventId::kBuddyDisconnected},
    {"EnterQueue", GameEventId::kEnterQueue},
    {"RideSpeed", GameEventId::kRideSpeed},
    {"WaitTime", GameEventId::kWaitTime},
    {"ExitQueue", GameEventId::kExitQueue},
    {"EndGameStat", GameEventId::kEndGameStat},
    {"CraftType", GameEventId::kCraftType},
    {"HighScore", GameEventId::kHighScore},
    {"QuitGame", GameEventId::kQuitGame},
    {"PartnerLeft", GameEventId::kPartnerLeft},
    {"QuickChat", GameEventId::kQuickChat},
    {"Query", GameEventId::kQuery},
    {"GameSynchronized", GameEventId::kGameSynchronized},
    {"WebCamNumber", GameEventId::kWebCamNumber},
    {"ScoreDeduction", GameEventId::kScoreDeduction},
};

}  // namespace

// Linear scan; on a miss *eventId is left untouched, and ScriptParser::EventId then tries the word
// as a number.
bool FindEventName(std::string_view name, std::uint32_t* eventId) {
    for (const EventName& entry : kNames) {
        if (entry.name == name) {
            *eventId = static_cast<std::uint32_t>(entry.eventId);
            return true;
        }
    }
    return false;
}

}  // namespace gameserver
