// NetHandler's message handlers. Each takes its message's payload decoded and checked by the
// message table (ServerMessages.cpp); it runs only for a message of the front's own connection
// unless the table says otherwise.

#include <limits>

#include "framework/files/TGBufferStream.h"
#include "framework/trace/TGTrace.h"
#include "net/game/GameConnection.h"
#include "net/game/GameEventIds.h"
#include "net/game/NetHandler.h"

namespace {

// A sum of four received values, held to the 32-bit range instead of overflowing.
std::int32_t SumOfFour(const std::int32_t* v) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
    const std::int64_t s = std::int64_t{v[0]} + v[1] + v[2] + v[3];
    return static_cast<std::int32_t>(s > kMax ? kMax : (s < kMin ? kMin : s));
}

// A read stream over the bytes of a message the world reads itself.
TGBufferStream StreamOver(const WorldMessage& message) {
    // The stream only reads; it never writes to the bytes it is given.
    return TGBufferStream(static_cast<std::int32_t>(message.bytes.size()),
                          const_cast<std::uint8_t*>(message.bytes.data()), TGBufferStream::DIRECTION_READ, false);
}

}  // namespace

void NetHandler::HandleDisconnect(const ReasonText& reason) {
    reasonIndex_ = ReasonIndex(reason.text);
    // The server ended the connection: no invitation or queue entry outlives it.
    EndWaitForGame();
}

void NetHandler::HandleRequestLogin(const NoPayload&) {
    if (!loginSent_) {
        TGTRACE(TGCOMMUNICATION, "Network: the server asks for the login; it is sent\n");
        SendLogin();
        loginSent_ = true;
    } else {
        // Asked again: the name or password it was sent did not do.
        TGTRACE(TGCOMMUNICATION, "Network: the login was refused\n");
        if (hooks_.screens != nullptr && hooks_.screens->IsConnectingShown()) {
            hooks_.screens->ReportLoginError("AuthenticateFailed");
        }
    }
}

void NetHandler::HandleRequestCallsign(const CallsignRequest& request) {
    NetFrontScreens* screens = hooks_.screens;
    if (request.refused) {
        TGTRACE(TGCOMMUNICATION, "Network: the callsign was refused\n");
        if (screens != nullptr && screens->IsConnectingShown()) {
            screens->ReportCallsignError(request.texts[0], request.texts[1], request.texts[2]);
        }
        return;
    }
    if (!callsignRequested_) {
        TGTRACE(TGCOMMUNICATION, "Network: the login was accepted; the server asks for a callsign\n");
    }
    if (screens != nullptr && screens->IsConnectingShown()) {
        screens->RequestCallsign();
    }
    callsignRequested_ = true;
}

void NetHandler::HandleStartingGame(const GameStart& start) {
    if (!start.isStart) {
        if (start.startsGhosting) {
            StartGhosting();
        }
        return;
    }
    // A start the client is not waiting for (in the lobby, for a declined invitation, after the
    // exit from the queue was confirmed) would be kept by the waiting screen and start a mission
    // the server never began at the next queue entry: it is dropped whole.
    if (!awaitingGame_) {
        TGTRACE(TGCOMMUNICATION, "Network: a game start while no game is awaited is dropped\n");
        return;
    }
    // The start belongs to its entry until the waiting screen takes it up: should the entry end
    // first (a decline, a withdrawal, the exit, the connection), it goes with it.
    awaitingGame_ = false;
    startTaken_ = true;
    NetGame* game = hooks_.game;
    if (game != nullptr) {
        game->SetPartnered(start.partnered);
    }
    if (start.partnered) {
        if (game != nullptr) {
            game->SetPartnerCraft(start.partnerCraft);
        }
        partnerName_ = start.partnerName;
    }
    if (game != nullptr && game->IsMissionRunning()) {
        game->SetServerStartedGame();
    }
    if (hooks_.screens != nullptr) {
        hooks_.screens->BeginGame();
    }
    if (hooks_.highScores != nullptr) {
        hooks_.highScores->ResetLastResult();
    }
    gameOver_ = false;
}

void NetHandler::HandleSynchGameStart(const ClockStart& clock) {
    if (hooks_.game != nullptr) {
        hooks_.game->StartSynchronizedClock(clock.time + 2.0f * Latency(), clock.flag);
    }
}

void NetHandler::HandleSynchGame(const ClockTime& clock) {
    if (hooks_.game != nullptr) {
        hooks_.game->AdjustClockRate(clock.time + 2.0f * Latency());
    }
}

void NetHandler::HandleMissionObjectDestroyed(const PlayerObjectHandle& object) {
    if (hooks_.game != nullptr) {
        hooks_.game->DestroyMissionObject(object.player == 0 ? 0 : PartnerFlag(object.player), object.handle);
    }
}

void NetHandler::HandleCreateBatteries(const WorldMessage& message) {
    if (hooks_.game != nullptr) {
        TGBufferStream stream = StreamOver(message);
        hooks_.game->CreateBatteries(stream);
    }
}

void NetHandler::HandleObjectGrappled(const PlayerObjectHandle& object) {
    if (hooks_.game != nullptr) {
        hooks_.game->GrabObject(PartnerFlag(object.player), object.handle);
    }
}

void NetHandler::HandleApplyPowerup(const Powerup& powerup) {
    if (hooks_.game != nullptr) {
        hooks_.game->ApplyPowerup(PartnerFlag(powerup.player), powerup.kind, powerup.amount, powerup.duration);
    }
}

void NetHandler::HandleDestroyComponent(const ComponentDestroyed& component) {
    if (hooks_.game != nullptr) {
        hooks_.game->DestroyComponent(component.handle, component.index,
                                      component.player == 0 ? 0 : PartnerFlag(component.player));
    }
}

void NetHandler::HandleTriggerCommandActions(const CommandTrigger& trigger) {
    if (hooks_.game != nullptr && hooks_.game->IsMissionRunning()) {
        hooks_.game->TriggerCommandActions(trigger.time, trigger.handle, trigger.value);
    }
}

void NetHandler::HandleFireProjectile(const WorldMessage& message) {
    if (hooks_.game != nullptr) {
        TGBufferStream stream = StreamOver(message);
        hooks_.game->FireRemoteProjectile(stream);
    }
}

void NetHandler::HandleRequestBuddyList(const NoPayload&) {
    if (hooks_.screens != nullptr && hooks_.screens->IsConnectingShown()) {
        hooks_.screens->LoadBuddyListAndContinue();
    }
    SendBare(GameEventId::kBuddyListStart);
    if (NetBuddyList* buddies = hooks_.buddies; buddies != nullptr) {
        const std::int32_t count = buddies->GetCount();
        for (std::int32_t i = 0; i < count; ++i) {
            SendAddBuddy(buddies->GetName(i));
        }
    }
}

void NetHandler::HandleReceiveInvite(const PlayerName& inviter) {
    if (hooks_.screens != nullptr && hooks_.screens->IsLobbyShown()) {
        hooks_.screens->ShowInvite(inviter.name);
    }
}

void NetHandler::HandleRejectInvite(const AnyPayload&) {
    // The server refused the client's own invitation: its wait ends.
    if (waitEntry_ == WaitEntry::OwnInvitation) {
        EndWaitForGame();
    }
    if (hooks_.screens != nullptr && hooks_.screens->IsWaitInviteShown()) {
        hooks_.screens->ShowInviteRejected();
    }
}

void NetHandler::HandleBuddyStateChange(const BuddyState& buddy) {
    if (hooks_.buddies != nullptr) {
        hooks_.buddies->SetState(buddy.name, buddy.state);
    }
    if (hooks_.screens != nullptr && hooks_.screens->IsLobbyShown()) {
        hooks_.screens->ShowBuddyState(buddy.name, buddy.state);
    }
}

void NetHandler::HandleEnterQueue(const AnyPayload&) {
    leftQueue_ = false;
    // The server's placement: the wait of an accepted invitation (or of the inviter whose buddy
    // accepted) is now a place in the queue, which the confirmed exit or the connection's end
    // ends; a start taken before the placement is that place's.
    awaitingGame_ = true;
    waitEntry_ = WaitEntry::Queue;
    invitationPlayer_ = TGString();
}

void NetHandler::HandleRideSpeed(const IntValue& speed) {
    rideSpeed_ = speed.value;
    const bool setting = hooks_.game != nullptr && hooks_.game->GetShowWebCamSetting();
    showWebCam_ = setting && (rideSpeed_ == 0 || rideSpeed_ == 1) && gameSynchronized_;
}

void NetHandler::HandleUpdateWaitTime(const WaitTimes& times) {
    waitTimes_[0] = times.expected;
    waitTimes_[1] = times.longest;
}

void NetHandler::HandleExitQueue(const AnyPayload&) {
    leftQueue_ = true;
    EndWaitForGame();
}

void NetHandler::HandleEndGameStat(const EndGameStat& stat) {
    const std::int32_t result[NetHighScores::kResultValueCount] = {
        stat.values[0], stat.values[1],
        stat.values[2], stat.values[3],
        stat.values[4], SumOfFour(stat.a.data()),
        stat.a[4],      SumOfFour(stat.b.data()),
        stat.b[4],      stat.d[0],
        stat.d[1],
    };
    const std::uint8_t medal = (stat.c[0] == 1 || stat.c[1] == 1 || stat.c[3] == 1 || stat.c[4] == 1) ? 1 : 0;
    if (hooks_.highScores != nullptr) {
        hooks_.highScores->SetLastResult(result, medal);
    }
    gameOver_ = true;
    EndGhosting();
}

void NetHandler::HandleSetCraftType(const BuddyCraft& buddy) {
    if (hooks_.buddies != nullptr) {
        hooks_.buddies->SetCraft(buddy.name, buddy.craft);
    }
}

void NetHandler::HandleUpdateHighScore(const HighScoreTable& scores) {
    NetHighScores* tables = hooks_.highScores;
    if (tables == nullptr) {
        return;
    }
    tables->ClearTable(scores.table);
    for (const HighScoreTable::Entry& entry : scores.entries) {
        TGString joined;
        bool own = false;
        for (std::size_t n = 0; n < entry.names.size(); ++n) {
            own = own || (!ownCallsign_.IsEmpty() && entry.names[n] == ownCallsign_);
            if (n > 0) {
                joined.AppendNarrow("\n  +  ");
            }
            joined.AppendString(entry.names[n]);
        }
        tables->Insert(scores.table, joined, entry.score, own ? 1 : 0);
    }
}

void NetHandler::HandleQuickChatMessage(const QuickChatNumber& message) {
    if (hooks_.screens != nullptr) {
        hooks_.screens->ShowQuickChat(message.message);
    }
}

void NetHandler::HandleGameSynchronized(const IntValue& synchronized) { gameSynchronized_ = synchronized.value == 1; }

void NetHandler::HandleWebCamNumber(const IntValue& number) { webCamNumber_ = number.value; }

void NetHandler::HandleScoreDeduction(const ScoreDeduction& deduction) {
    if (hooks_.game != nullptr) {
        hooks_.game->ApplyScoreDeduction(PartnerFlag(deduction.player), deduction.amount);
    }
}
