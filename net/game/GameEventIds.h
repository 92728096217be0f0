#pragma once
// The event ids of the game connection: the connection's own news, the messages the server sends
// and the requests the client sends. Some ids serve both ways with another payload each way (the
// server-message table of the network front and its senders say which). Ids the client posts to
// itself are listed too, since a server must never be able to send them.

#include <cstdint>

namespace GameEventId {

enum : std::int32_t {
    // --- The connection's own news, built by the connection for its receiver ---
    kConnectFailed = 0x800001,  // string event: the library's reason text
    kDisconnected = 0x800002,   // string event: the library's reason text
    kEstablished = 0x800003,    // no payload

    // --- Messages with the server ---
    kRequestLogin = 0x800006,
    kLogin = 0x800007,
    kRequestCallsign = 0x800008,
    kCallsign = 0x800009,
    kStartingGame = 0x80000a,  // also the client's "mission loaded"
    kSynchGameStart = 0x80000c,
    kSynchGame = 0x80000d,
    kMissionObjectDestroyed = 0x80000e,
    kCreateBatteries = 0x80000f,
    kObjectGrabbed = 0x800010,
    kObjectGrappled = 0x800011,
    kApplyPowerup = 0x800012,
    kDestroyComponent = 0x800013,
    kTriggerCommandActions = 0x800017,
    kDelayedCommand = 0x800018,
    kFireProjectile = 0x80001a,
    kRequestBuddyList = 0x80001b,
    kBuddyListStart = 0x80001c,
    kAddBuddy = 0x80001d,
    kRemoveBuddy = 0x80001e,
    kInvite = 0x80001f,
    kAcceptInvite = 0x800020,
    kRejectInvite = 0x800021,
    kCancelInvite = 0x800022,
    kBuddyState = 0x800023,
    kBuddyDisconnected = 0x800024,
    kEnterQueue = 0x800025,
    kRideSpeed = 0x800026,
    kWaitTime = 0x800027,
    kExitQueue = 0x800028,
    kEndGameStat = 0x80002a,
    kCraftType = 0x80002b,
    kHighScore = 0x80002d,
    kQuitGame = 0x80002f,
    kPartnerLeft = 0x800030,
    kQuickChat = 0x800031,
    kQuery = 0x800034,
    kGameSynchronized = 0x800035,
    kWebCamNumber = 0x800036,
    kScoreDeduction = 0x800038,

    // --- The client's own events (never from the server) ---
    kSpecialDestroyed = 0x800019,
    kEndMission = 0x800037,
};

}  // namespace GameEventId
