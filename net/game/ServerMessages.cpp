#include "net/game/ServerMessages.h"

#include <algorithm>

#include "framework/core/TGEvent.h"
#include "net/game/GameEventIds.h"
#include "net/game/NetHandler.h"
#include "net/game/ServerPayloads.h"

namespace {

// The payload type a handler takes.
template <typename M>
struct HandlerPayload;
template <typename P>
struct HandlerPayload<void (NetHandler::*)(const P&)> {
    using type = P;
};

template <auto Handler>
using PayloadOf = typename HandlerPayload<decltype(Handler)>::type;

// Decodes the payload once and hands it to the handler; a payload that does not read whole and
// in range runs nothing.
template <auto Handler>
void Run(NetHandler& front, const TGEvent& event) {
    PayloadOf<Handler> payload;
    if (PayloadOf<Handler>::Read(event, payload)) {
        (front.*Handler)(payload);
    }
}

enum Scope : std::uint8_t { OwnConnection, AnyConnection };

// A server message and the handler of the front that runs it.
template <auto Handler>
constexpr ServerMessage Handled(std::int32_t eventId, Scope scope = OwnConnection) {
    return {eventId, PayloadOf<Handler>::kKinds, false, scope == AnyConnection, &Run<Handler>};
}
// A server message only the screens handle.
constexpr ServerMessage ForScreens(std::int32_t eventId, std::uint32_t kinds) {
    return {eventId, kinds, false, false, nullptr};
}
// The connection's own news.
template <auto Handler>
constexpr ServerMessage News(std::int32_t eventId) {
    return {eventId, PayloadOf<Handler>::kKinds, true, false, &Run<Handler>};
}
constexpr ServerMessage NewsForScreens(std::int32_t eventId, std::uint32_t kinds) {
    return {eventId, kinds, true, false, nullptr};
}

using namespace GameEventId;
using N = NetHandler;

// In id order, for the look-up.
constexpr ServerMessage kMessages[] = {
    // The connection's news; the screens learn of a failed attempt and an established connection.
    NewsForScreens(kConnectFailed, EventKind::kString),
    News<&N::HandleDisconnect>(kDisconnected),
    NewsForScreens(kEstablished, EventKind::kBare),
    // Login and lobby.
    Handled<&N::HandleRequestLogin>(kRequestLogin),
    Handled<&N::HandleRequestCallsign>(kRequestCallsign),
    Handled<&N::HandleStartingGame>(kStartingGame),
    // The mission.
    Handled<&N::HandleSynchGameStart>(kSynchGameStart),
    Handled<&N::HandleSynchGame>(kSynchGame),
    Handled<&N::HandleMissionObjectDestroyed>(kMissionObjectDestroyed),
    Handled<&N::HandleCreateBatteries>(kCreateBatteries),
    Handled<&N::HandleObjectGrappled>(kObjectGrappled),
    Handled<&N::HandleApplyPowerup>(kApplyPowerup),
    Handled<&N::HandleDestroyComponent>(kDestroyComponent),
    Handled<&N::HandleTriggerCommandActions>(kTriggerCommandActions),
    ForScreens(kDelayedCommand, EventKind::kFrameworkInt),
    Handled<&N::HandleFireProjectile>(kFireProjectile),
    // Buddies, invitations and the queue.
    Handled<&N::HandleRequestBuddyList>(kRequestBuddyList),
    Handled<&N::HandleReceiveInvite>(kInvite, AnyConnection),
    Handled<&N::HandleRejectInvite>(kRejectInvite),
    Handled<&N::HandleBuddyStateChange>(kBuddyState),
    ForScreens(kBuddyDisconnected, EventKind::kAnyGame),
    Handled<&N::HandleEnterQueue>(kEnterQueue),
    Handled<&N::HandleRideSpeed>(kRideSpeed),
    Handled<&N::HandleUpdateWaitTime>(kWaitTime),
    Handled<&N::HandleExitQueue>(kExitQueue),
    // The end of a game and what follows it.
    Handled<&N::HandleEndGameStat>(kEndGameStat, AnyConnection),
    Handled<&N::HandleSetCraftType>(kCraftType),
    Handled<&N::HandleUpdateHighScore>(kHighScore),
    ForScreens(kPartnerLeft, EventKind::kAnyGame),
    Handled<&N::HandleQuickChatMessage>(kQuickChat),
    ForScreens(kQuery, EventKind::kAnyGame),
    Handled<&N::HandleGameSynchronized>(kGameSynchronized),
    Handled<&N::HandleWebCamNumber>(kWebCamNumber),
    Handled<&N::HandleScoreDeduction>(kScoreDeduction),
};

constexpr bool InIdOrder() {
    for (std::size_t i = 1; i < std::size(kMessages); ++i) {
        if (kMessages[i - 1].eventId >= kMessages[i].eventId) {
            return false;
        }
    }
    return true;
}
static_assert(InIdOrder(), "the message table is looked up by id: keep it in id order, each id once");

}  // namespace

bool ServerMessage::Accepts(const TGEvent& event) const { return (kinds & EventKind::Of(event)) != 0; }

const ServerMessage* FindServerMessage(std::int32_t eventId) {
    const auto found = std::lower_bound(std::begin(kMessages), std::end(kMessages), eventId,
                                        [](const ServerMessage& m, std::int32_t id) { return m.eventId < id; });
    return found != std::end(kMessages) && found->eventId == eventId ? &*found : nullptr;
}

std::span<const ServerMessage> ServerMessages() { return kMessages; }
