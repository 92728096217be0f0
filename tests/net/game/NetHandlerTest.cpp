/*
 * Checks the network front, NetHandler, in two settings. In the first, hand-written event bytes
 * are handed straight to the front's connection with receiveGameEvent, and the game side's calls,
 * recorded as text lines by NetFrontRecorder, must match exactly. The parameterised payload cases
 * show which values each server message accepts and that a refused message calls nothing. In the
 * second, NetHandlerServerTest connects the front to a real GameConnection on the accepting side
 * of a loopback pair, so messages travel encoded both ways and ServerRecorder sees what the client
 * sends. ScreenRecorder stands for the screens' own bindings, and NetworkTrace captures the
 * front's trace lines.
 */
#include "net/game/NetHandler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/core/TGEventManager.h"
#include "framework/core/TGEventModule.h"
#include "framework/core/TGHandlerFunctionRegistry.h"
#include "framework/core/TGIntEvent.h"
#include "net/game/GameConnection.h"
#include "net/game/GameConnectionEvent.h"
#include "net/game/GameEventIds.h"
#include "net/game/ServerMessages.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/NetFrontRecorder.h"
#include "tests/support/NetLoopback.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"

namespace net_handler_test {

namespace {

using namespace GameEventId;
using halvorn::test::ByteBuilder;
using halvorn::test::NetFrontRecorder;
using halvorn::test::NetLoopbackPair;

// The network front's trace lines ("Network: ...") while it lives, read in a folder without
// trace options (so the trace goes to the debugger output, which this catches).
class NetworkTrace {
public:
    NetworkTrace()
        : inFolder_(folder_.Path()), capture_([this](std::string_view text) {
              // Only text starting with "Network:" is kept, appended exactly as it arrives, so the
              // expected strings carry the newline that ends each trace line.
              if (text.starts_with("Network:")) {
                  lines_.append(text);
              }
          }) {}
    const std::string& Lines() const { return lines_; }

private:
    // Members are built in declaration order: the folder, the change into it, lines_, then the
    // capture whose callback appends to lines_. Destruction runs the other way, so the capture
    // stops before lines_ goes and the working folder is restored before the folder is removed.
    halvorn::test::TempDir folder_;
    halvorn::test::ScopedWorkingDir inFolder_;
    std::string lines_;
    halvorn::test::ScopedDebugOutput capture_;
    halvorn::test::ScopedTraceState state_;
};
using Bytes = std::vector<std::uint8_t>;

// --- Event bytes written by hand: class index, event id, payload, all little-endian ---

enum Class : std::uint8_t {
    // The first byte of each event is the index of the class the receiving connection decodes it
    // as. The wrong-class cases at the end of the instantiation send known ids under some of
    // these.
    kTGEventClass = 0,
    kTGIntClass = 1,
    kBareClass = 2,
    kStringClass = 3,
    kTextClass = 4,
    kBufferClass = 5,
    kIntClass = 6,
    kFloatClass = 7
};

Bytes Event(Class cls, std::int32_t id, const Bytes& payload = {}) {
    // The class byte, the id as a little-endian int32, then the payload with no length in front.
    // For example, Event(kBareClass, kRejectInvite) is five bytes in all.
    return ByteBuilder().U8(cls).I32(id).Raw(std::span<const std::uint8_t>(payload));
}
Bytes Buffer(std::int32_t id, const ByteBuilder& payload) {
    // A buffer event carries a u32 byte count before its payload: Buffer(kMissionObjectDestroyed,
    // {1, 7, 0}) is the class byte 5, the id, 03 00 00 00, then 01 07 00. Payload fields are read
    // little-endian, so {0, 9, 1} in the Grappled case gives player 0 and the handle 9 + 1 × 256 =
    // 265.
    return ByteBuilder().U8(kBufferClass).I32(id).U32(static_cast<std::uint32_t>(payload.Size())).Raw(payload.Span());
}
Bytes Buffer(std::int32_t id, std::initializer_list<std::uint8_t> payload) {
    return Buffer(id, ByteBuilder().Raw(payload));
}
// Int and float events carry exactly four payload bytes after the id.
Bytes IntEvent(std::int32_t id, std::int32_t value) { return ByteBuilder().U8(kIntClass).I32(id).I32(value); }
Bytes FloatEvent(std::int32_t id, float value) { return ByteBuilder().U8(kFloatClass).I32(id).F32(value); }
Bytes TextEvent(std::int32_t id, std::u16string_view text) {
    // CountedWide writes a count and then 16-bit characters, the form the front decodes for
    // invitations and names.
    return ByteBuilder().U8(kTextClass).I32(id).CountedWide(text);
}

// A handler object of a screen, bound to event ids in the event manager: it sees what the front
// passes on to the screens' own bindings.
class ScreenRecorder : public TGEventHandlerObject {
public:
    // Ids are kept in arrival order. OnEvent is registered in SetUp under the name
    // "ScreenRecorder::OnEvent", so BindScreen can bind it by that string.
    void OnEvent(TGEvent* event) { seen.push_back(event->GetEventId()); }
    std::vector<std::int32_t> seen;
};

class NetHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterEventClasses();
        RegisterGameEventClasses();
        GameConnection::registerClasses();
        // This string must equal the one BindScreen passes to AddHandler, or the binding names no
        // function.
        RegisterHandlerFunction(&TGMemberHandler<&ScreenRecorder::OnEvent>, "ScreenRecorder::OnEvent");
        // Created last, after every class it may decode is registered.
        handler_ = std::make_unique<NetHandler>(game_.Hooks());
    }
    void TearDown() override {
        handler_.reset();
        // The event manager is a process-wide instance that outlives the fixture, so screen_'s
        // bindings are removed before screen_ is destroyed with it. Emptying the queue keeps one
        // test's events out of the next.
        TGEventManager::Instance().GetHandlerMap().RemoveHandlersOf(&screen_);
        TGEventManager::Instance().EmptyQueue();
    }

    // A connection to an address nothing answers; events are handed to it directly.
    void ConnectNowhere() {
        handler_->Connect();
        ASSERT_NE(handler_->GetConnection(), nullptr);
        // Drops whatever Connect itself recorded, so later checks see only the calls of their own
        // messages.
        game_.Take();
    }
    // The bytes go in as if read from the wire; nothing travels over a network here.
    void Receive(const Bytes& bytes) { handler_->GetConnection()->receiveGameEvent(bytes); }
    void BindScreen(std::int32_t eventId) {
        // Each call adds one binding for one id; the first plain test calls it for four ids in a
        // row.
        TGEventManager::Instance().GetHandlerMap().AddHandler(eventId, &screen_, "ScreenRecorder::OnEvent", true,
                                                              TGHandlerEntry::AnyObject());
    }

    NetFrontRecorder game_;
    ScreenRecorder screen_;
    std::unique_ptr<NetHandler> handler_;
};

// name becomes the test's name through PrintTo and the generator at the end of the instantiation.
// calls lists the recorder's lines in the exact expected order, and is empty when the message must
// be refused.
struct PayloadCase {
    const char* name;
    Bytes bytes;
    std::vector<std::string> calls;
};
void PrintTo(const PayloadCase& c, std::ostream* out) { *out << c.name; }

class NetHandlerPayloads : public NetHandlerTest, public ::testing::WithParamInterface<PayloadCase> {};

TEST_P(NetHandlerPayloads, EachServerMessageCallsTheGameOnlyWithValidValues) {
    ConnectNowhere();
    handler_->SendEnterQueue(1);  // waiting for a game, so that a game start counts
    Receive(GetParam().bytes);
    // Compared whole, so an extra or reordered call fails just as a missing one does.
    EXPECT_EQ(game_.Take(), GetParam().calls);
}

// Neither value is finite, so the clock, wait-time and duration checks must refuse both.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// The end-of-game record: five values, arrays A and B of six, six bytes c, two bytes d.
ByteBuilder EndGameRecord(std::initializer_list<std::int32_t> values, std::initializer_list<std::uint8_t> bytes) {
    // Seventeen int32 values (the five, then A and B of six each), followed by the eight bytes c
    // and d, written in that order with nothing between them.
    ByteBuilder b;
    for (const std::int32_t v : values) {
        b.I32(v);
    }
    return b.Raw(bytes);
}

// In each high-score case the first three bytes are the table, the limit and the first entry's
// name count. {5, 1, 2} is table 5, limit 1 and two names, so Bo and Cy share one Insert of 900,
// and the entry for Di, past the limit of 1, adds nothing. A bad name count (3) stops the reading
// but keeps entries already inserted. A message cut short, by contrast, inserts nothing and does
// not even clear the table.
INSTANTIATE_TEST_SUITE_P(
    Messages, NetHandlerPayloads,
    ::testing::Values(
        // High scores: table, limit, then entries of (name count, names, score). A message cut
        // short is refused whole: the table is not cleared for it.
        PayloadCase{"HighScoreTableOutOfRange", Buffer(kHighScore, {9, 1, 1, 0, 0, 0, 0, 5, 0, 0, 0}), {}},
        PayloadCase{"HighScoreOversizedCounts",
                    Buffer(kHighScore, ByteBuilder().Raw({1, 200, 1}).U32(0x7FFFFFFF).U16('A')),
                    {}},
        PayloadCase{"HighScoreSecondEntryCutShort",
                    Buffer(kHighScore,
                           ByteBuilder().Raw({4, 2, 1}).CountedWide(u"Bo").I32(700).U8(1).CountedWide(u"Cy").U16(3)),
                    {}},
        PayloadCase{"HighScoreNoEntries", Buffer(kHighScore, {2, 0}), {"ClearTable(2)"}},
        PayloadCase{
            "HighScoreBadNameCountStops",
            Buffer(kHighScore, ByteBuilder().Raw({0, 3, 1}).CountedWide(u"Bo").I32(700).U8(3).CountedWide(u"Cy")),
            {"ClearTable(0)", "Insert(0, Bo, 700, other)"}},
        PayloadCase{"HighScoreEntriesUpToTheLimit",
                    Buffer(kHighScore, ByteBuilder()
                                           .Raw({5, 1, 2})
                                           .CountedWide(u"Bo")
                                           .CountedWide(u"Cy")
                                           .I32(900)
                                           .U8(1)
                                           .CountedWide(u"Di")
                                           .I32(800)),
                    {"ClearTable(5)", "Insert(5, Bo\n  +  Cy, 900, other)"}},
        // The clock: finite, and within a mission's 0..480 s.
        PayloadCase{"SynchStartFlagOutOfRange", Buffer(kSynchGameStart, ByteBuilder().U8(2).F32(5.0f)), {}},
        PayloadCase{"SynchStartInfiniteTime", Buffer(kSynchGameStart, ByteBuilder().U8(1).F32(kInf)), {}},
        PayloadCase{"SynchStartPastAnyMission", Buffer(kSynchGameStart, ByteBuilder().U8(0).F32(3.4e38f)), {}},
        PayloadCase{
            "SynchStart", Buffer(kSynchGameStart, ByteBuilder().U8(1).F32(5.0f)), {"StartSynchronizedClock(5, 1)"}},
        PayloadCase{"SynchGameNaN", FloatEvent(kSynchGame, kNaN), {}},
        PayloadCase{"SynchGamePastAnyMission", FloatEvent(kSynchGame, 3.4e38f), {}},
        PayloadCase{"SynchGameBeforeTheStart", FloatEvent(kSynchGame, -1.0f), {}},
        PayloadCase{"SynchGame", FloatEvent(kSynchGame, 2.5f), {"AdjustClockRate(2.5)"}},
        PayloadCase{"SynchGameAtTheLongestMission", FloatEvent(kSynchGame, 480.0f), {"AdjustClockRate(480)"}},
        // World messages.
        PayloadCase{
            "PowerupDurationAtTheLimit", Buffer(kApplyPowerup, ByteBuilder().Raw({0, 2}).I32(10).F32(3600.0f)), {}},
        PayloadCase{"PowerupDurationBelowTheLimit",
                    Buffer(kApplyPowerup, ByteBuilder().Raw({1, 2}).I32(10).F32(3599.9f)),
                    {"ApplyPowerup(1, 2, 10, 3599.9)"}},
        PayloadCase{"PowerupKindOutOfRange", Buffer(kApplyPowerup, ByteBuilder().Raw({0, 6}).I32(10).F32(1.0f)), {}},
        PayloadCase{
            "MissionObjectOfThePartner", Buffer(kMissionObjectDestroyed, {1, 7, 0}), {"DestroyMissionObject(1, 7)"}},
        PayloadCase{"MissionObjectHandleZero", Buffer(kMissionObjectDestroyed, {1, 0, 0}), {}},
        PayloadCase{"MissionObjectPlayerOutOfRange", Buffer(kMissionObjectDestroyed, {2, 7, 0}), {}},
        PayloadCase{"MissionObjectShort", Buffer(kMissionObjectDestroyed, {1, 7}), {}},
        PayloadCase{"Grappled", Buffer(kObjectGrappled, {0, 9, 1}), {"GrabObject(0, 265)"}},
        PayloadCase{"GrappledHandleZero", Buffer(kObjectGrappled, {0, 0, 0}), {}},
        PayloadCase{"ComponentIndexOutOfRange", Buffer(kDestroyComponent, {5, 0, 128, 0}), {}},
        PayloadCase{"Component", Buffer(kDestroyComponent, {5, 0, 3, 2}), {"DestroyComponent(5, 3, 1)"}},
        PayloadCase{"TriggerNegativeTime", Buffer(kTriggerCommandActions, ByteBuilder().F32(-1.0f).U16(4).U8(2)), {}},
        PayloadCase{"Trigger",
                    Buffer(kTriggerCommandActions, ByteBuilder().F32(1.5f).U16(4).U8(2)),
                    {"TriggerCommandActions(1.5, 4, 2)"}},
        PayloadCase{"Batteries", Buffer(kCreateBatteries, {1, 2, 3}), {"CreateBatteries(3 bytes)"}},
        PayloadCase{"Projectile", Buffer(kFireProjectile, {1, 2, 3, 4}), {"FireRemoteProjectile(4 bytes)"}},
        PayloadCase{
            "ScoreDeduction", Buffer(kScoreDeduction, ByteBuilder().I32(1).I32(50)), {"ApplyScoreDeduction(1, 50)"}},
        PayloadCase{"ScoreDeductionPlayerOutOfRange", Buffer(kScoreDeduction, ByteBuilder().I32(2).I32(50)), {}},
        // Buddies: a state 0..3 and a name that is not empty.
        PayloadCase{"BuddyStateOddName",
                    Buffer(kBuddyState, {2, 'B', 0, 'o', 0, 'x'}),
                    {"SetState(Bo, 2)", "ShowBuddyState(Bo, 2)"}},
        PayloadCase{"BuddyStateOutOfRange", Buffer(kBuddyState, {255, 'B', 0, 'o', 0}), {}},
        PayloadCase{"BuddyStateFour", Buffer(kBuddyState, {4, 'B', 0, 'o', 0}), {}},
        PayloadCase{"BuddyStateEmptyName", Buffer(kBuddyState, {1}), {}},
        PayloadCase{"BuddyStateNameStartsWithItsEnd", Buffer(kBuddyState, {1, 0, 0, 'B', 0}), {}},
        PayloadCase{"CraftOutOfRange", Buffer(kCraftType, {7, 'B', 0, 'o', 0}), {}},
        PayloadCase{"CraftEmptyName", Buffer(kCraftType, {2}), {}},
        PayloadCase{"Craft", Buffer(kCraftType, {2, 'B', 0, 'o', 0}), {"SetCraft(Bo, 2)"}},
        // Invitations and screens; quick chat takes the HUD's messages 0..4 only.
        PayloadCase{"Invite", TextEvent(kInvite, u"Bo"), {"ShowInvite(Bo)"}},
        PayloadCase{"InviteRejected", Event(kBareClass, kRejectInvite), {"ShowInviteRejected()"}},
        PayloadCase{"QuickChat", IntEvent(kQuickChat, 4), {"ShowQuickChat(4)"}},
        PayloadCase{"QuickChatPartnerLeft", IntEvent(kQuickChat, 0), {"ShowQuickChat(0)"}},
        PayloadCase{"QuickChatPastTheMessages", IntEvent(kQuickChat, 5), {}},
        PayloadCase{"QuickChatLowestInteger", IntEvent(kQuickChat, std::numeric_limits<std::int32_t>::min()), {}},
        PayloadCase{"CallsignRequested", Event(kBareClass, kRequestCallsign), {"RequestCallsign()"}},
        PayloadCase{
            "CallsignRefused",
            Buffer(kRequestCallsign, ByteBuilder().CountedWide(u"Ace").CountedWide(u"Ace1").CountedWide(u"Ace2")),
            {"ReportCallsignError(Ace, Ace1, Ace2)"}},
        PayloadCase{"CallsignRefusedShort", Buffer(kRequestCallsign, ByteBuilder().CountedWide(u"Ace").U32(1000)), {}},
        // Game start: partnered byte, then craft and partner name; taken whole or not at all, so
        // nothing is set for a partner it cannot name.
        PayloadCase{
            "GameWithPartner",
            Buffer(kStartingGame, ByteBuilder().Raw({1, 3}).CountedWide(u"Zed")),
            {"SetPartnered(1)", "SetPartnerCraft(3)", "SetServerStartedGame()", "BeginGame()", "ResetLastResult()"}},
        PayloadCase{
            "GameWithPartnerCraftOutOfRange", Buffer(kStartingGame, ByteBuilder().Raw({1, 9}).CountedWide(u"Zed")), {}},
        PayloadCase{
            "GameWithPartnerCraft200", Buffer(kStartingGame, ByteBuilder().Raw({1, 200}).CountedWide(u"Zed")), {}},
        PayloadCase{
            "GameWithPartnerNameCutShort", Buffer(kStartingGame, ByteBuilder().Raw({1, 3}).U32(3).Wide(u"Ze")), {}},
        PayloadCase{"GamePartneredByteOutOfRange", Buffer(kStartingGame, {2, 3}), {}},
        PayloadCase{"GameAlone",
                    Buffer(kStartingGame, {0}),
                    {"SetPartnered(0)", "SetServerStartedGame()", "BeginGame()", "ResetLastResult()"}},
        PayloadCase{
            "EndGameStat",
            Buffer(kEndGameStat, EndGameRecord({10, 20, 30, 40, 50, 1, 2, 3, 4, 5, 6, 0x7FFFFFFF, 1, 0, 0, 9, 8},
                                               {0, 0, 0, 1, 0, 0, 7, 8})),
            {"SetLastResult(10, 20, 30, 40, 50, 10, 5, 2147483647, 9, 7, 8, medal 1)"}},
        PayloadCase{"EndGameStatShort", Buffer(kEndGameStat, {1, 2, 3}), {}},
        // What the server may not send: internal ids, and known ids in the wrong class.
        PayloadCase{"InternalEndOfMission", Event(kTGEventClass, kEndMission), {}},
        PayloadCase{"WaitTimeAsInt", IntEvent(kWaitTime, 5), {}},
        PayloadCase{"QuickChatAsFrameworkInt", Event(kTGIntClass, kQuickChat, {4, 0, 0, 0}), {}}),
    [](const ::testing::TestParamInfo<PayloadCase>& info) { return std::string(info.param.name); });

// Each id bound here is one the front uses internally or for its own connection news. None of them
// may reach the screens when the server sends it, whatever class it comes in.
TEST_F(NetHandlerTest, InternalAndLocalEventIdsFromTheServerReachNoHandler) {
    ConnectNowhere();
    for (std::int32_t id : {kEndMission, kDisconnected, kEstablished, kSpecialDestroyed}) {
        BindScreen(id);
    }
    Receive(Event(kTGEventClass, kEndMission));
    Receive(Event(kBareClass, kEstablished));
    Receive(Event(kTGIntClass, kSpecialDestroyed, {1, 0, 0, 0}));
    // A forged end of connection would set the reason shown to the player.
    Receive(Event(kStringClass, kDisconnected, ByteBuilder().CountedText("LoginInUse")));
    EXPECT_TRUE(screen_.seen.empty());
    // The forged reason was not taken, so the index stays 0.
    EXPECT_EQ(handler_->GetReasonIndex(), 0);
    // A server message the screens bind goes on to them.
    BindScreen(kRejectInvite);
    Receive(Event(kBareClass, kRejectInvite));
    EXPECT_EQ(screen_.seen, std::vector<std::int32_t>{kRejectInvite});
}

TEST_F(NetHandlerTest, WaitTimesKeepOnlyFiniteNonNegativeValues) {
    ConnectNowhere();
    // Two floats in one buffer, one for each slot read by GetWaitTime.
    const auto waitTimes = [](float a, float b) { return Buffer(kWaitTime, ByteBuilder().F32(a).F32(b)); };
    Receive(waitTimes(30.0f, 90.0f));
    for (const Bytes& bad :
         {waitTimes(kNaN, 1.0f), waitTimes(1.0f, kInf), waitTimes(-1.0f, 2.0f), Buffer(kWaitTime, {0, 0, 0x80})}) {
        Receive(bad);
    }
    // Only the first, valid pair was kept.
    EXPECT_EQ(handler_->GetWaitTime(0), 30.0f);
    EXPECT_EQ(handler_->GetWaitTime(1), 90.0f);
}

TEST_F(NetHandlerTest, RideSpeedShowsTheWebCameraOnlyForSlowRidesWhenSetAndSynchronized) {
    ConnectNowhere();
    struct Case {
        bool setting;
        std::int32_t synchronized;
        std::int32_t speed;
        bool shown;
    };
    // The camera is shown only for speeds 0 and 1 with the setting on and the game synchronised.
    // Speed 2, the setting off or an unsynchronised game each hide it. The ride speed itself is
    // kept in every case.
    for (const Case c : {Case{true, 1, 1, true}, Case{true, 1, 0, true}, Case{true, 1, 2, false},
                         Case{false, 1, 1, false}, Case{true, 0, 1, false}}) {
        game_.showWebCamSetting = c.setting;
        // Sent before the speed, so the case's synchronised state is in place when ShowWebCam is
        // read.
        Receive(IntEvent(kGameSynchronized, c.synchronized));
        Receive(IntEvent(kRideSpeed, c.speed));
        EXPECT_EQ(handler_->GetRideSpeed(), c.speed);
        EXPECT_EQ(handler_->ShowWebCam(), c.shown) << c.setting << c.synchronized << c.speed;
    }
}

TEST_F(NetHandlerTest, QueueFlagsFollowTheServerAndTheEnterRequest) {
    ConnectNowhere();
    // The flag follows the server's exit and enter messages one by one.
    Receive(Event(kBareClass, kExitQueue));
    EXPECT_TRUE(handler_->HasLeftQueue());
    Receive(Event(kBareClass, kEnterQueue));
    EXPECT_FALSE(handler_->HasLeftQueue());
    Receive(Event(kBareClass, kExitQueue));
    // The client's own queue request clears the flag at once, before any answer from the server.
    handler_->SendEnterQueue(1);
    EXPECT_FALSE(handler_->HasLeftQueue());
    // The int value of kWebCamNumber is kept as sent.
    Receive(IntEvent(kWebCamNumber, 12));
    EXPECT_EQ(handler_->GetWebCamNumber(), 12);
}

// A game start counts only while the client waits for a game: from its queue request, its
// acceptance of an invitation, its own invitation or the server's placing it in the queue, until
// the game starts or that entry ends. Any other start is dropped whole, with a trace line, so that
// the waiting screen never keeps a start for a later queue entry.
TEST_F(NetHandlerTest, AGameStartCountsOnlyWhileTheClientWaitsForAGame) {
    // A game start with partnered byte 0, alone, whose four calls the counting cases expect.
    const Bytes start = Buffer(kStartingGame, {0});
    const Bytes invite = TextEvent(kInvite, u"Bolt");
    const Bytes placed = Buffer(kEnterQueue, {0});
    const Bytes exited = Event(kBareClass, kExitQueue);
    struct Case {
        const char* name;
        std::function<void()> before;
        bool counts;
    };
    // Names are matched without regard to case: withdrawing or declining "bolt" ends an entry made
    // for "Bolt", while declining "Ace" leaves Bolt's entry standing. Only the server's
    // confirmation of an exit ends the wait; asking to exit does not. A new Connect drops a wait
    // begun on the connection it replaces.
    const Case cases[] = {
        {"in the lobby, nothing asked", [] {}, false},
        {"queue request", [&] { handler_->SendEnterQueue(1); }, true},
        {"invitation accepted, not yet placed",
         [&] {
             Receive(invite);
             handler_->SendAcceptInvite(TGString("Bolt"));
         },
         true},
        {"invitation accepted and placed",
         [&] {
             handler_->SendAcceptInvite(TGString("Bolt"));
             Receive(placed);
         },
         true},
        {"own invitation accepted by the buddy: placed by the server",
         [&] {
             handler_->SendInvite(TGString("Bolt"));
             Receive(placed);
         },
         true},
        {"own invitation, not yet placed", [&] { handler_->SendInvite(TGString("Bolt")); }, true},
        {"own invitation withdrawn",
         [&] {
             handler_->SendInvite(TGString("Bolt"));
             handler_->SendCancelInvite(TGString("bolt"));
         },
         false},
        {"own invitation refused by the server",
         [&] {
             handler_->SendInvite(TGString("Bolt"));
             Receive(Event(kBareClass, kRejectInvite));
         },
         false},
        {"invitation declined",
         [&] {
             Receive(invite);
             handler_->SendRejectInvite(TGString("Bolt"));
         },
         false},
        {"invitation accepted, then declined",
         [&] {
             handler_->SendAcceptInvite(TGString("Bolt"));
             handler_->SendRejectInvite(TGString("bolt"));
         },
         false},
        {"invitation accepted, another inviter declined",
         [&] {
             handler_->SendAcceptInvite(TGString("Bolt"));
             handler_->SendRejectInvite(TGString("Ace"));
         },
         true},
        {"exit asked, not yet confirmed",
         [&] {
             handler_->SendEnterQueue(0);
             handler_->SendExitQueue();
         },
         true},
        {"exit confirmed",
         [&] {
             handler_->SendEnterQueue(0);
             Receive(exited);
         },
         false},
        {"the game already started",
         [&] {
             handler_->SendEnterQueue(1);
             Receive(start);
         },
         false},
        {"queue request on a connection since replaced",
         [&] {
             handler_->SendEnterQueue(1);
             handler_->Connect();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh connection for each case, so no wait state carries over from the previous one.
        ConnectNowhere();
        c.before();
        // Calls made by the case's own steps are dropped. The trace is created only after them, so
        // it holds the drop line alone.
        game_.Take();
        NetworkTrace trace;
        Receive(start);
        if (c.counts) {
            EXPECT_EQ(game_.Take(), (std::vector<std::string>{"SetPartnered(0)", "SetServerStartedGame()",
                                                              "BeginGame()", "ResetLastResult()"}));
            EXPECT_EQ(trace.Lines(), "");
        } else {
            EXPECT_EQ(game_.Take(), std::vector<std::string>{});
            EXPECT_EQ(trace.Lines(), "Network: a game start while no game is awaited is dropped\n");
        }
        // Whether counted or dropped, the start leaves the front no longer awaiting a game.
        EXPECT_FALSE(handler_->IsAwaitingGame());
    }
    // The form that starts ghosting is no game start: it is never dropped.
    ConnectNowhere();
    NetworkTrace trace;
    Receive(IntEvent(kStartingGame, -1));
    EXPECT_EQ(trace.Lines(), "");
}

// A start the waiting screen has not taken up yet belongs to its invitation or queue entry: what
// ends the entry drops it; the placement and a refusal sent to another inviter do not.
TEST_F(NetHandlerTest, AStartNotYetTakenUpGoesWithItsEntry) {
    const Bytes start = Buffer(kStartingGame, {0});
    struct Case {
        const char* name;
        std::function<void()> entry;
        std::function<void()> after;
        bool held;
    };
    // Three ways to open an entry. Each case pairs one of them with a later step that may or may
    // not end it.
    const auto accept = [&] { handler_->SendAcceptInvite(TGString("Bolt")); };
    const auto invite = [&] { handler_->SendInvite(TGString("Bolt")); };
    const auto queue = [&] { handler_->SendEnterQueue(1); };
    // Placement after the start and a refusal sent to another inviter keep the held start. A step
    // that ends the entry, opens a new one, or replaces or drops the connection lets the start go.
    const Case cases[] = {
        {"accepted invitation declined", accept, [&] { handler_->SendRejectInvite(TGString("bolt")); }, false},
        {"another inviter declined", accept, [&] { handler_->SendRejectInvite(TGString("Ace")); }, true},
        {"own invitation withdrawn", invite, [&] { handler_->SendCancelInvite(TGString("Bolt")); }, false},
        {"own invitation refused", invite, [&] { Receive(Event(kBareClass, kRejectInvite)); }, false},
        {"placed after the start", invite, [&] { Receive(Buffer(kEnterQueue, {0})); }, true},
        {"exit confirmed", queue, [&] { Receive(Event(kBareClass, kExitQueue)); }, false},
        {"a new queue request", accept, queue, false},
        {"connection made again", queue, [&] { handler_->Connect(); }, false},
        {"connection dropped", queue, [&] { handler_->Disconnect(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectNowhere();
        c.entry();
        Receive(start);
        // The start arrived while the entry was open, so it is held until the waiting screen takes
        // it up.
        ASSERT_TRUE(handler_->HoldsGameStart());
        c.after();
        EXPECT_EQ(handler_->HoldsGameStart(), c.held);
        // TakeGameStart returns what HoldsGameStart reported and clears it, so the second call is
        // false in every case.
        EXPECT_EQ(handler_->TakeGameStart(), c.held);
        EXPECT_FALSE(handler_->TakeGameStart()) << "taken up once";
    }
}

TEST_F(NetHandlerTest, EventsOfAnotherConnectionAreIgnored) {
    ConnectNowhere();
    // A second connection pointed at the front with setReceiver. It is not the front's own
    // connection, so its events must call nothing.
    HNet::RefPtr<GameConnection> other = new GameConnection();
    other->setReceiver(handler_.get());
    other->receiveGameEvent(IntEvent(kQuickChat, 4));
    other->receiveGameEvent(Buffer(kMissionObjectDestroyed, {1, 7, 0}));
    EXPECT_TRUE(game_.Take().empty());
}

TEST_F(NetHandlerTest, AConnectionOutlivingTheFrontHandsNothingToIt) {
    ConnectNowhere();
    HNet::RefPtr<GameConnection> other = new GameConnection();
    other->setReceiver(handler_.get());
    // The front is destroyed while other still names it as receiver. The destruction clears that
    // receiver, as getReceiver then shows.
    handler_.reset();
    EXPECT_EQ(other->getReceiver(), nullptr);
    other->receiveGameEvent(IntEvent(kQuickChat, 4));
    // The only call is Save(), made while the front was torn down; Disconnect makes the same call
    // in the last test. The quick chat received afterwards adds nothing.
    EXPECT_TRUE(game_.Take() == std::vector<std::string>{"Save()"});
}

TEST_F(NetHandlerTest, OwnCallsignMarksItsHighScoreEntries) {
    ConnectNowhere();
    // The recorder supplies the callsign, so sending it also makes it the front's own.
    handler_->SendCallsign();
    EXPECT_EQ(NetFrontRecorder::Narrow(handler_->GetOwnCallsign()), "Ace");
    ByteBuilder scores;
    // Table 3 with limit 2. The first entry has two names, Bo and Ace, with 900; the second has Cy
    // with 800. An entry naming the own callsign is marked own, even when it shares the entry with
    // another name.
    scores.Raw({3, 2, 2}).CountedWide(u"Bo").CountedWide(u"Ace").I32(900).U8(1).CountedWide(u"Cy").I32(800);
    Receive(Buffer(kHighScore, scores));
    EXPECT_EQ(game_.Take(), (std::vector<std::string>{"ClearTable(3)", "Insert(3, Bo\n  +  Ace, 900, own)",
                                                      "Insert(3, Cy, 800, other)"}));
}

TEST_F(NetHandlerTest, AnAddressThatCannotBeUsedEndsAtOnce) {
    // An empty address, a port beyond 65535, a port containing letters, and an address without a
    // numeric port. None of them gets as far as making a connection.
    for (const char* address : {"", "127.0.0.1:99999", "127.0.0.1:12ab", "ipx:zz"}) {
        game_.serverAddress = address;
        handler_->Connect();
        EXPECT_EQ(handler_->GetConnection(), nullptr) << address;
        EXPECT_EQ(handler_->GetConnectionStatus(), NetHandler::StatusEnded) << address;
        // Service reports false once the connection has ended.
        EXPECT_FALSE(handler_->Service()) << address;
    }
}

// The address comes from the settings: the trace names it, with what is not printable shown as '?'.
TEST_F(NetHandlerTest, AnAddressThatCannotBeUsedIsOneTraceLine) {
    NetworkTrace trace;
    // The newline in the address is shown as '?', so the trace stays on one line.
    game_.serverAddress = "nowhere\n:12";
    handler_->Connect();
    EXPECT_EQ(trace.Lines(), "Network: no connection: the server address \"nowhere?:12\" cannot be used\n");
}

TEST_F(NetHandlerTest, ReasonTextsGiveTheirIndex) {
    struct Case {
        const char* text;
        std::int32_t index;
    };
    // Matching is exact and case-sensitive: "Invalid packet." and "Invalid Packet." give different
    // indexes, and "loginInUse" is unknown. Unknown, empty and null texts all give 0, the same
    // index as "ServerError".
    for (const Case c : {Case{"ServerError", 0}, Case{"ServerDone", 1}, Case{"Shutdown", 3}, Case{"Timeout", 6},
                         Case{"Invalid packet.", 7}, Case{"Invalid Packet.", 8}, Case{"LoginInUse", 13},
                         Case{"TooManyGames", 21}, Case{"loginInUse", 0}, Case{"", 0}, Case{nullptr, 0}}) {
        EXPECT_EQ(NetHandler::ReasonIndex(c.text), c.index) << (c.text != nullptr ? c.text : "(null)");
    }
}

// --- Against a game connection on the accepting side of a loopback pair -------------------------

// What the server side's connection received.
class ServerRecorder : public GameEventReceiver {
public:
    // Records every event the server side receives. bytes is filled only for buffer events and
    // text only for string events, so an empty field tells which kind arrived.
    bool OnGameEvent(GameConnection&, TGEvent& event, GameEventOrigin) override {
        Bytes bytes;
        if (event.IsA(GameConnectionBufferEvent::TYPE_ID)) {
            auto& buffer = static_cast<GameConnectionBufferEvent&>(event);
            bytes.assign(buffer.GetBuffer(), buffer.GetBuffer() + buffer.GetSize());
        }
        std::string text;
        if (event.IsA(GameConnectionTGStringEvent::TYPE_ID)) {
            text = NetFrontRecorder::Narrow(static_cast<GameConnectionTGStringEvent&>(event).String());
        }
        received.push_back({event.GetEventId(), event.GetTypeId(), bytes, text});
        return true;
    }
    struct Message {
        std::int32_t id;
        std::int32_t typeId;
        Bytes bytes;
        std::string text;
    };
    // The ids of the messages the client sent (the connection's news left out).
    std::vector<std::int32_t> Ids() const {
        std::vector<std::int32_t> ids;
        for (const Message& m : received) {
            // Ids at or below kEstablished are taken as connection news; everything above counts
            // as a client message.
            if (m.id > kEstablished) {
                ids.push_back(m.id);
            }
        }
        return ids;
    }
    std::vector<Message> received;
};

// The fixture itself is the server's hook, so each connection the server accepts is handed to
// server_.
class NetHandlerServerTest : public NetHandlerTest, private HNet::RemoteConnectionHook {
protected:
    void SetUp() override {
        NetHandlerTest::SetUp();
        // Set before any Connect, so the first accepted connection already reports to server_.
        pair_.server->setRemoteConnectionHook(this);
        game_.serverAddress = "127.0.0.1:" + std::to_string(pair_.serverAddress().port);
        // The pinned key is the test key's public bytes as lowercase hex, two digits each; a byte
        // 0x0a becomes "0a". digits holds the two digits and snprintf's terminating NUL.
        for (std::uint8_t b : halvorn::test::TestServerKey()->getPublicKey().bytes()) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02x", b);
            game_.serverKey += digits;
        }
    }
    void TearDown() override {
        // The reference to the server's connection is dropped before the base class resets the
        // front and empties the queue.
        serverSide_ = nullptr;
        NetHandlerTest::TearDown();
    }
    void onRemoteConnection(HNet::NetConnection& connection) override {
        // Only game connections get the recorder; any other connection is left as it is.
        if (auto* game = dynamic_cast<GameConnection*>(&connection); game != nullptr) {
            game->setReceiver(&server_);
        }
    }
    // One frame of the client, one pass of the server.
    bool PumpUntil(const std::function<bool()>& done, int passes = 3000) {
        // One client frame, then one loopback pass, with done checked after both. The bound is a
        // count of passes, with no sleeping in between.
        for (int i = 0; i < passes; ++i) {
            handler_->Service();
            pair_.Pump();
            if (done()) {
                return true;
            }
        }
        return false;
    }
    bool ConnectToServer() {
        handler_->Connect();
        // Both ends must agree: the client reports connected and the server holds exactly one
        // connection, so index 0 below is that one.
        const bool up = PumpUntil([&] {
            return handler_->GetConnectionStatus() == NetHandler::StatusConnected &&
                   pair_.server->getConnectionCount() == 1;
        });
        if (up) {
            serverSide_ = dynamic_cast<GameConnection*>(pair_.server->getConnection(0));
        }
        // Also false when the accepted connection is not a GameConnection.
        return up && serverSide_;
    }
    // Fails the test when the server side cannot send the event.
    void ServerSends(const TGEvent& event) { ASSERT_TRUE(serverSide_->sendGameEvent(&event, 0)); }
    void ServerSendsBare(std::int32_t id) {
        // A GameConnectionEvent carrying only its id, the form of the bare requests.
        GameConnectionEvent event;
        event.SetEventId(id);
        ServerSends(event);
    }

    NetLoopbackPair pair_;
    ServerRecorder server_;
    HNet::RefPtr<GameConnection> serverSide_;
};

// One server message as the server sends it, and what its handler must have done with the decoded
// payload: the calls it made (exactly, in order) and the values the front keeps.
struct MessageCase {
    // make builds a fresh event each time it is called. calls is compared exactly, except for the
    // two clock messages, whose times ClockCall checks. values checks what the front kept and what
    // the server received.
    std::int32_t id;
    std::function<std::unique_ptr<TGEvent>()> make;
    std::vector<std::string> calls;
    std::function<void(const NetHandler&, const ServerRecorder&)> values;
};

template <class E, class V>
std::function<std::unique_ptr<TGEvent>()> Valued(std::int32_t id, V value) {
    // Captures id and value by copy, so the factory outlives the temporaries of the case table.
    return [id, value] {
        auto event = std::make_unique<E>();
        event->SetEventId(id);
        event->SetValue(value);
        return std::unique_ptr<TGEvent>(std::move(event));
    };
}
std::function<std::unique_ptr<TGEvent>()> Bare(std::int32_t id) {
    return [id] {
        auto event = std::make_unique<GameConnectionEvent>();
        event->SetEventId(id);
        return std::unique_ptr<TGEvent>(std::move(event));
    };
}
std::function<std::unique_ptr<TGEvent>()> Named(std::int32_t id, const char* name) {
    return [id, name] {
        auto event = std::make_unique<GameConnectionTGStringEvent>();
        event->SetEventId(id);
        event->String() = name;
        return std::unique_ptr<TGEvent>(std::move(event));
    };
}
std::function<std::unique_ptr<TGEvent>()> Buffered(std::int32_t id, const ByteBuilder& payload) {
    // The payload is copied out at once, so the ByteBuilder can go out of scope before any event
    // is made.
    const Bytes bytes = payload.Data();
    return [id, bytes] {
        auto event = std::make_unique<GameConnectionBufferEvent>();
        event->SetEventId(id);
        event->SetBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        return std::unique_ptr<TGEvent>(std::move(event));
    };
}

// The synchronised clock: the time sent plus twice the one-way latency, which a loopback keeps
// well below a second.
bool ClockCall(const std::string& line, const char* name, float sent) {
    // The first number after the name and its opening parenthesis must lie in [sent, sent + 1).
    // For sent 12, "StartSynchronizedClock(12.003, 1)" passes, and a line with no number there
    // fails on sscanf's count.
    float time = -1.0f;
    const std::string format = std::string(name) + "(%f";
    return std::sscanf(line.c_str(), format.c_str(), &time) == 1 && time >= sent && time < sent + 1.0f;
}

std::vector<MessageCase> EveryServerMessage() {
    // Partnered byte 1 and craft 4, then the name Zed.
    const ByteBuilder partner = ByteBuilder().Raw({1, 4}).CountedWide(u"Zed");
    const ByteBuilder refused = ByteBuilder().CountedWide(u"Ace").CountedWide(u"Ace1").CountedWide(u"Ace2");
    // Table 2, limit 1, then one entry with the single name Bo and the score 1200.
    const ByteBuilder scores = ByteBuilder().Raw({2, 1, 1}).CountedWide(u"Bo").I32(1200);
    // Seventeen values, then the bytes c and d, in the layout EndGameRecord writes.
    const ByteBuilder stat =
        EndGameRecord({7, 6, 5, 4, 3, 1, 1, 1, 1, 9, 9, 2, 2, 2, 2, 8, 8}, {0, 1, 0, 0, 0, 0, 3, 4});
    const auto noValues = [](const NetHandler&, const ServerRecorder&) {};
    // The cases are sent in this order, one at a time.
    return {
        {kRequestLogin,
         Bare(kRequestLogin),
         {},
         [](const NetHandler& front, const ServerRecorder& server) {
             // The request is answered with the login, the only client message in between.
             EXPECT_TRUE(front.IsLoginSent());
             EXPECT_EQ(server.Ids(), std::vector<std::int32_t>{kLogin});
         }},
        {kRequestCallsign, Buffered(kRequestCallsign, refused), {"ReportCallsignError(Ace, Ace1, Ace2)"}, noValues},
        {kStartingGame,
         Buffered(kStartingGame, partner),
         {"SetPartnered(1)", "SetPartnerCraft(4)", "SetServerStartedGame()", "BeginGame()", "ResetLastResult()"},
         [](const NetHandler& front, const ServerRecorder&) {
             EXPECT_EQ(NetFrontRecorder::Narrow(front.GetPartnerName()), "Zed");
         }},
        {kSynchGameStart,
         Buffered(kSynchGameStart, ByteBuilder().U8(1).F32(12.0f)),
         {"StartSynchronizedClock"},
         noValues},
        {kSynchGame, Valued<GameConnectionFloatEvent>(kSynchGame, 13.0f), {"AdjustClockRate"}, noValues},
        {kMissionObjectDestroyed,
         Buffered(kMissionObjectDestroyed, ByteBuilder().U8(1).U16(300)),
         {"DestroyMissionObject(1, 300)"},
         noValues},
        {kCreateBatteries,
         Buffered(kCreateBatteries, ByteBuilder().Raw({5, 6})),
         {"CreateBatteries(2 bytes)"},
         noValues},
        {kObjectGrappled, Buffered(kObjectGrappled, ByteBuilder().U8(0).U16(12)), {"GrabObject(0, 12)"}, noValues},
        {kApplyPowerup,
         Buffered(kApplyPowerup, ByteBuilder().U8(1).U8(5).I32(3).F32(2.5f)),
         {"ApplyPowerup(1, 5, 3, 2.5)"},
         noValues},
        {kDestroyComponent,
         Buffered(kDestroyComponent, ByteBuilder().U16(40).U8(127).U8(0)),
         {"DestroyComponent(40, 127, 0)"},
         noValues},
        {kTriggerCommandActions,
         Buffered(kTriggerCommandActions, ByteBuilder().F32(0.5f).U16(77).U8(9)),
         {"TriggerCommandActions(0.5, 77, 9)"},
         noValues},
        {kFireProjectile,
         Buffered(kFireProjectile, ByteBuilder().Raw({1, 2, 3})),
         {"FireRemoteProjectile(3 bytes)"},
         noValues},
        {kRequestBuddyList,
         Bare(kRequestBuddyList),
         {"LoadBuddyListAndContinue()"},
         [](const NetHandler&, const ServerRecorder& server) {
             EXPECT_EQ(server.Ids(), (std::vector<std::int32_t>{kBuddyListStart, kAddBuddy}));
         }},
        {kInvite, Named(kInvite, "Bolt"), {"ShowInvite(Bolt)"}, noValues},
        {kRejectInvite, Bare(kRejectInvite), {"ShowInviteRejected()"}, noValues},
        {kBuddyState,
         Buffered(kBuddyState, ByteBuilder().U8(3).Wide(u"Bolt")),
         {"SetState(Bolt, 3)", "ShowBuddyState(Bolt, 3)"},
         noValues},
        {kRideSpeed,
         Valued<GameConnectionIntEvent>(kRideSpeed, 1),
         {},
         [](const NetHandler& front, const ServerRecorder&) {
             EXPECT_EQ(front.GetRideSpeed(), 1);
             EXPECT_TRUE(front.ShowWebCam());
         }},
        {kWaitTime,
         Buffered(kWaitTime, ByteBuilder().F32(20.0f).F32(75.0f)),
         {},
         [](const NetHandler& front, const ServerRecorder&) {
             EXPECT_EQ(front.GetWaitTime(0), 20.0f);
             EXPECT_EQ(front.GetWaitTime(1), 75.0f);
         }},
        // Left, then entered again: each of the two flips the flag.
        {kExitQueue,
         Bare(kExitQueue),
         {},
         [](const NetHandler& front, const ServerRecorder&) { EXPECT_TRUE(front.HasLeftQueue()); }},
        {kEnterQueue,
         Bare(kEnterQueue),
         {},
         [](const NetHandler& front, const ServerRecorder&) { EXPECT_FALSE(front.HasLeftQueue()); }},
        {kEndGameStat,
         Buffered(kEndGameStat, stat),
         {"SetLastResult(7, 6, 5, 4, 3, 4, 9, 8, 8, 3, 4, medal 1)"},
         [](const NetHandler& front, const ServerRecorder&) { EXPECT_TRUE(front.IsGameOver()); }},
        {kCraftType, Buffered(kCraftType, ByteBuilder().U8(5).Wide(u"Bolt")), {"SetCraft(Bolt, 5)"}, noValues},
        {kHighScore, Buffered(kHighScore, scores), {"ClearTable(2)", "Insert(2, Bo, 1200, other)"}, noValues},
        {kQuickChat, Valued<GameConnectionIntEvent>(kQuickChat, 3), {"ShowQuickChat(3)"}, noValues},
        {kGameSynchronized,
         Valued<GameConnectionIntEvent>(kGameSynchronized, 0),
         {},
         [](const NetHandler& front, const ServerRecorder&) { EXPECT_FALSE(front.IsGameSynchronized()); }},
        {kWebCamNumber,
         Valued<GameConnectionIntEvent>(kWebCamNumber, 9),
         {},
         [](const NetHandler& front, const ServerRecorder&) { EXPECT_EQ(front.GetWebCamNumber(), 9); }},
        {kScoreDeduction,
         Buffered(kScoreDeduction, ByteBuilder().I32(0).I32(250)),
         {"ApplyScoreDeduction(0, 250)"},
         noValues},
    };
}

TEST_F(NetHandlerServerTest, EveryServerMessageRunsItsHandlerOnceWithTheDecodedValues) {
    // Set before connecting, so the buddy-list request case sends exactly one name.
    game_.buddies = {"Bo"};
    ASSERT_TRUE(ConnectToServer());
    game_.Take();
    const std::vector<MessageCase> cases = EveryServerMessage();

    // The cases cover every message the table hands to a handler of the front, once each.
    std::set<std::int32_t> handled;
    // The cases must match the ServerMessages table exactly: every entry that has a handler and is
    // not connection news, no more and no fewer.
    for (const ServerMessage& message : ServerMessages()) {
        if (message.run != nullptr && !message.connectionNews) {
            handled.insert(message.eventId);
        }
    }
    std::set<std::int32_t> covered;
    for (const MessageCase& c : cases) {
        // insert reports false for a second case with the same id, which fails here with that id
        // in hex.
        EXPECT_TRUE(covered.insert(c.id).second) << std::hex << c.id;
    }
    EXPECT_EQ(covered, handled);

    // The client waits for a game, so that the game start counts.
    handler_->SendEnterQueue(1);
    // The server has seen the queue request before any case is sent.
    ASSERT_TRUE(PumpUntil([&] { return !server_.Ids().empty(); }));

    // Each message travels alone, and the next is sent only once the screens' binding saw it.
    for (const MessageCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "message 0x" << std::hex << c.id);
        // Cleared for each message, so Ids and the calls belong to this message only.
        server_.received.clear();
        BindScreen(c.id);
        screen_.seen.clear();
        // The screen binding sees the message only once the front has passed it on, so waiting for
        // it also waits for the handler.
        ServerSends(*c.make());
        ASSERT_TRUE(PumpUntil([&] { return !screen_.seen.empty(); }));
        PumpUntil([] { return false; }, 20);  // anything the handler sent reaches the server
        EXPECT_EQ(screen_.seen, std::vector<std::int32_t>{c.id});
        const std::vector<std::string> calls = game_.Take();
        // The clock times include the latency the front adds, so only their range is checked.
        if (c.id == kSynchGameStart || c.id == kSynchGame) {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_TRUE(c.id == kSynchGameStart ? ClockCall(calls[0], "StartSynchronizedClock", 12.0f)
                                                : ClockCall(calls[0], "AdjustClockRate", 13.0f))
                << calls[0];
        } else {
            EXPECT_EQ(calls, c.calls);
        }
        c.values(*handler_, server_);
    }
}

TEST_F(NetHandlerServerTest, LoginCallsignAndBuddyListFollowTheServersRequests) {
    game_.buddies = {"Bo", "Cy"};
    ASSERT_TRUE(ConnectToServer());
    ServerSendsBare(kRequestLogin);
    ASSERT_TRUE(PumpUntil([&] { return !server_.Ids().empty(); }));
    // The front answers the request with exactly one kLogin.
    ASSERT_EQ(server_.Ids(), std::vector<std::int32_t>{kLogin});
    // Name NUL password NUL, 16-bit characters.
    const Bytes login = ByteBuilder().Wide(u"pilot").U16(0).Wide(u"pass word").U16(0);
    EXPECT_EQ(server_.received.back().typeId, GameConnectionBufferEvent::TYPE_ID);
    EXPECT_EQ(server_.received.back().bytes, login);
    EXPECT_TRUE(handler_->IsLoginSent());

    // A second request means the login was refused: reported, not sent again.
    ServerSendsBare(kRequestLogin);
    ServerSendsBare(kRequestCallsign);
    ASSERT_TRUE(PumpUntil([&] { return handler_->IsCallsignRequested(); }));
    // Both calls come in the order of the server's requests.
    EXPECT_EQ(game_.Take(), (std::vector<std::string>{"ReportLoginError(AuthenticateFailed)", "RequestCallsign()"}));
    handler_->SendCallsign();
    ServerSendsBare(kRequestBuddyList);
    // Five client messages: the login, the callsign, the start of the buddy list and one add per
    // buddy.
    ASSERT_TRUE(PumpUntil([&] { return server_.Ids().size() == 5; }));
    EXPECT_EQ(server_.Ids(), (std::vector<std::int32_t>{kLogin, kCallsign, kBuddyListStart, kAddBuddy, kAddBuddy}));
    // Counted from the back: the last four messages are the callsign, the list start and the two
    // buddies.
    EXPECT_EQ(server_.received[server_.received.size() - 4].text, "Ace");
    EXPECT_EQ(server_.received[server_.received.size() - 2].text, "Bo");
    EXPECT_EQ(server_.received.back().text, "Cy");
    EXPECT_EQ(game_.Take(), std::vector<std::string>{"LoadBuddyListAndContinue()"});
}

TEST_F(NetHandlerServerTest, TheServersDisconnectReasonIsKeptAndTheStatusEnds) {
    ASSERT_TRUE(ConnectToServer());
    // The server names its reason when it closes.
    serverSide_->disconnect("LoginInUse");
    ASSERT_TRUE(PumpUntil([&] { return handler_->GetConnectionStatus() == NetHandler::StatusEnded; }));
    // 13 is the index ReasonIndex gives "LoginInUse" in the reason test above.
    EXPECT_EQ(handler_->GetReasonIndex(), 13);
    EXPECT_STREQ(handler_->GetReasonText(), "LoginInUse");
    // An ended front has nothing more to service.
    EXPECT_FALSE(handler_->Service());
}

// What a person reading a run's trace needs of the connection, one line each: the attempt, the
// connection made, the login's fate, its end with the reason (a refused login, a callsign asked
// again and a repeated request add no lines of their own beyond theirs).
TEST_F(NetHandlerServerTest, EachConnectionEventIsOneTraceLine) {
    // Created before connecting, so the attempt's own line is caught.
    NetworkTrace trace;
    ASSERT_TRUE(ConnectToServer());
    ServerSendsBare(kRequestLogin);
    ServerSendsBare(kRequestLogin);
    ServerSendsBare(kRequestCallsign);
    ServerSendsBare(kRequestCallsign);
    ASSERT_TRUE(PumpUntil([&] { return handler_->IsCallsignRequested(); }));
    // Lets any trace line caused by the repeated requests appear before the disconnect.
    PumpUntil([] { return false; }, 20);
    serverSide_->disconnect("LoginInUse");
    ASSERT_TRUE(PumpUntil([&] { return handler_->GetConnectionStatus() == NetHandler::StatusEnded; }));
    EXPECT_EQ(trace.Lines(), "Network: connecting to " + game_.serverAddress +
                                 "\n"
                                 "Network: connected to the game server\n"
                                 "Network: the server asks for the login; it is sent\n"
                                 "Network: the login was refused\n"
                                 "Network: the login was accepted; the server asks for a callsign\n"
                                 "Network: the connection ended (LoginInUse)\n");
}

// The client's own decision to end is told apart from a connection the server or the network
// ended (that end is no news to the screens, so it is traced once, as the client's); ending again
// when nothing is connected adds nothing.
TEST_F(NetHandlerServerTest, AConnectionTheClientEndsIsTracedOnceAsItsOwn) {
    ASSERT_TRUE(ConnectToServer());
    // Created after the connection is up, so only the client's own end is caught.
    NetworkTrace trace;
    handler_->Disconnect();
    // The second call finds nothing connected and traces nothing.
    handler_->Disconnect();
    EXPECT_EQ(trace.Lines(), "Network: the client ends the connection\n");
}

TEST_F(NetHandlerServerTest, QuitGameReachesTheServerBeforeTheConnectionEnds) {
    ASSERT_TRUE(ConnectToServer());
    handler_->SendQuitGame();
    // The front lets go of the connection at once. Even so, the queued kQuitGame still reaches the
    // server before the server side closes.
    EXPECT_EQ(handler_->GetConnection(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return pair_.server->getConnectionCount() == 0; }));
    EXPECT_EQ(server_.Ids(), std::vector<std::int32_t>{kQuitGame});
}

TEST_F(NetHandlerServerTest, AServerWithoutThePinnedKeyNeverGetsTheLogin) {
    // Any key that is not the server's. The connection must end before a login is sent.
    game_.serverKey = "0102";
    handler_->Connect();
    ASSERT_TRUE(PumpUntil([&] { return handler_->GetConnectionStatus() == NetHandler::StatusEnded; }));
    EXPECT_EQ(pair_.server->getConnectionCount(), 0u);
    // Nothing was received at all: no login and no other message.
    EXPECT_TRUE(server_.received.empty());
}

// The end of a connection this client closes itself (leaving a game, going back to the title) is
// no lost connection: the screens hear nothing of it. One the server ends still reaches them.
TEST_F(NetHandlerServerTest, AConnectionTheClientEndsItselfIsNoNewsToTheScreens) {
    BindScreen(kDisconnected);
    ASSERT_TRUE(ConnectToServer());
    // Quitting a game ends the connection from the client side.
    handler_->SendQuitGame();
    // Connects again to try the other client-side end, Disconnect.
    ASSERT_TRUE(ConnectToServer());
    handler_->Disconnect();
    PumpUntil([&] { return pair_.server->getConnectionCount() == 0; });
    // Neither of the client's own ends reached the kDisconnected binding.
    EXPECT_EQ(screen_.seen, std::vector<std::int32_t>{});

    ASSERT_TRUE(ConnectToServer());
    // An end the server chooses still reaches the screens.
    serverSide_->disconnect("ServerDone");
    ASSERT_TRUE(PumpUntil([&] { return !screen_.seen.empty(); }));
    EXPECT_EQ(screen_.seen, std::vector<std::int32_t>{kDisconnected});
}

TEST_F(NetHandlerServerTest, DisconnectSavesTheBuddyListAndEndsTheConnection) {
    ASSERT_TRUE(ConnectToServer());
    game_.Take();
    // Saves the buddy list through the game side and ends the status at once, before the server
    // has seen the close.
    handler_->Disconnect();
    EXPECT_EQ(handler_->GetConnection(), nullptr);
    EXPECT_EQ(handler_->GetConnectionStatus(), NetHandler::StatusEnded);
    EXPECT_EQ(game_.Take(), std::vector<std::string>{"Save()"});
    EXPECT_TRUE(PumpUntil([&] { return pair_.server->getConnectionCount() == 0; }));
}

}  // namespace

}  // namespace net_handler_test
