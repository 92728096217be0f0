#include "net/game/NetHandler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "framework/core/TGEventManager.h"
#include "framework/core/TGEventModule.h"
#include "framework/core/TGHandlerFunctionRegistry.h"
#include "framework/core/TGIntEvent.h"
#include "net/game/GameConnection.h"
#include "net/game/GameConnectionEvent.h"
#include "tests/support/NetFrontRecorder.h"
#include "tests/support/NetLoopback.h"

namespace {

using halvorn::test::NetFrontRecorder;
using halvorn::test::NetLoopbackPair;
using Bytes = std::vector<std::uint8_t>;

// --- Event bytes written by hand: class index, event id, payload, all little-endian ---

enum Class : std::uint8_t {
    kTGEvent = 0,
    kTGInt = 1,
    kBare = 2,
    kString = 3,
    kText = 4,
    kBuffer = 5,
    kInt = 6,
    kFloat = 7
};

void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
}
void PutF(Bytes& b, float f) {
    std::uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(b, v);
}
void Put16(Bytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// The wide-string form: count, then UTF-16LE characters.
void PutWide(Bytes& b, const std::string& text) {
    Put32(b, static_cast<std::uint32_t>(text.size()));
    for (char c : text) {
        Put16(b, static_cast<std::uint8_t>(c));
    }
}
Bytes Event(Class cls, std::uint32_t id, const Bytes& payload = {}) {
    Bytes b{cls};
    Put32(b, id);
    b.insert(b.end(), payload.begin(), payload.end());
    return b;
}
Bytes Buffer(std::uint32_t id, const Bytes& payload) {
    Bytes sized;
    Put32(sized, static_cast<std::uint32_t>(payload.size()));
    sized.insert(sized.end(), payload.begin(), payload.end());
    return Event(kBuffer, id, sized);
}
Bytes IntEvent(std::uint32_t id, std::int32_t value) {
    Bytes p;
    Put32(p, static_cast<std::uint32_t>(value));
    return Event(kInt, id, p);
}
Bytes FloatEvent(std::uint32_t id, float value) {
    Bytes p;
    PutF(p, value);
    return Event(kFloat, id, p);
}
template <class F>
Bytes Payload(F&& build) {
    Bytes b;
    build(b);
    return b;
}

// A handler object of a screen, bound to event ids in the event manager: it sees what the
// front passes on and what reaches the screens' own bindings.
class ScreenRecorder : public TGEventHandlerObject {
public:
    void OnEvent(TGEvent* event) { seen.push_back(event->GetEventId()); }
    std::vector<std::int32_t> seen;
};

class NetHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterEventClasses();
        RegisterGameEventClasses();
        GameConnection::RegisterClasses();
        NetHandler::RegisterHandlers();
        RegisterHandlerFunction(&TGMemberHandler<&ScreenRecorder::OnEvent>, "ScreenRecorder::OnEvent");
        handler_ = std::make_unique<NetHandler>(game_.Hooks());
    }
    void TearDown() override {
        handler_.reset();
        TGEventManager::Instance().GetHandlerMap().RemoveHandlersOf(&screen_);
        TGEventManager::Instance().EmptyQueue();
    }

    // A connection to an address nothing answers; events are handed to it directly.
    void ConnectNowhere() {
        handler_->Connect();
        ASSERT_NE(handler_->GetConnection(), nullptr);
        game_.Take();
    }
    void Receive(const Bytes& bytes) { handler_->GetConnection()->ReceiveGameEvent(bytes); }
    void BindScreen(std::int32_t eventId) {
        TGEventManager::Instance().GetHandlerMap().AddHandler(eventId, &screen_, "ScreenRecorder::OnEvent", true,
                                                              TGHandlerEntry::AnyObject());
    }

    NetFrontRecorder game_;
    ScreenRecorder screen_;
    std::unique_ptr<NetHandler> handler_;
};

struct PayloadCase {
    const char* name;
    Bytes bytes;
    std::vector<std::string> calls;
};
void PrintTo(const PayloadCase& c, std::ostream* out) { *out << c.name; }

class NetHandlerPayloads : public NetHandlerTest, public ::testing::WithParamInterface<PayloadCase> {};

TEST_P(NetHandlerPayloads, EachServerMessageCallsTheGameOnlyWithValidValues) {
    ConnectNowhere();
    Receive(GetParam().bytes);
    EXPECT_EQ(game_.Take(), GetParam().calls);
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Messages, NetHandlerPayloads,
    ::testing::Values(
        // High scores: table, limit, then entries of (name count, names, score).
        PayloadCase{"HighScoreTableOutOfRange", Buffer(0x80002d, {9, 1, 1, 0, 0, 0, 0, 5, 0, 0, 0}), {}},
        PayloadCase{"HighScoreOversizedCounts",
                    Buffer(0x80002d, Payload([](Bytes& b) {
                               b = {1, 200, 1};
                               Put32(b, 0x7FFFFFFF);
                               Put16(b, 'A');
                           })),
                    {"ClearTable(1)"}},
        PayloadCase{"HighScoreNoEntries", Buffer(0x80002d, {2, 0}), {"ClearTable(2)"}},
        PayloadCase{"HighScoreBadNameCountStops",
                    Buffer(0x80002d, Payload([](Bytes& b) {
                               b = {0, 3, 1};
                               PutWide(b, "Bo");
                               Put32(b, 700);
                               b.push_back(3);
                               PutWide(b, "Cy");
                           })),
                    {"ClearTable(0)", "Insert(0, Bo, 700, other)"}},
        PayloadCase{"HighScoreEntriesUpToTheLimit",
                    Buffer(0x80002d, Payload([](Bytes& b) {
                               b = {5, 1, 2};
                               PutWide(b, "Bo");
                               PutWide(b, "Cy");
                               Put32(b, 900);
                               b.push_back(1);
                               PutWide(b, "Di");
                               Put32(b, 800);
                           })),
                    {"ClearTable(5)", "Insert(5, Bo\n  +  Cy, 900, other)"}},
        // Clock and wait times.
        PayloadCase{"SynchStartFlagOutOfRange",
                    Buffer(0x80000c, Payload([](Bytes& b) {
                               b = {2};
                               PutF(b, 5.0f);
                           })),
                    {}},
        PayloadCase{"SynchStartInfiniteTime",
                    Buffer(0x80000c, Payload([](Bytes& b) {
                               b = {1};
                               PutF(b, kInf);
                           })),
                    {}},
        PayloadCase{"SynchStart",
                    Buffer(0x80000c, Payload([](Bytes& b) {
                               b = {1};
                               PutF(b, 5.0f);
                           })),
                    {"StartSynchronizedClock(5, 1)"}},
        PayloadCase{"SynchGameNaN", FloatEvent(0x80000d, kNaN), {}},
        PayloadCase{"SynchGame", FloatEvent(0x80000d, 2.5f), {"AdjustClockRate(2.5)"}},
        // World messages.
        PayloadCase{"PowerupDurationAtTheLimit",
                    Buffer(0x800012, Payload([](Bytes& b) {
                               b = {0, 2};
                               Put32(b, 10);
                               PutF(b, 3600.0f);
                           })),
                    {}},
        PayloadCase{"PowerupDurationBelowTheLimit",
                    Buffer(0x800012, Payload([](Bytes& b) {
                               b = {1, 2};
                               Put32(b, 10);
                               PutF(b, 3599.9f);
                           })),
                    {"ApplyPowerup(1, 2, 10, 3599.9)"}},
        PayloadCase{"PowerupKindOutOfRange",
                    Buffer(0x800012, Payload([](Bytes& b) {
                               b = {0, 6};
                               Put32(b, 10);
                               PutF(b, 1.0f);
                           })),
                    {}},
        PayloadCase{"MissionObjectOfThePartner", Buffer(0x80000e, {1, 7, 0}), {"DestroyMissionObject(1, 7)"}},
        PayloadCase{"MissionObjectHandleZero", Buffer(0x80000e, {1, 0, 0}), {}},
        PayloadCase{"MissionObjectPlayerOutOfRange", Buffer(0x80000e, {2, 7, 0}), {}},
        PayloadCase{"MissionObjectShort", Buffer(0x80000e, {1, 7}), {}},
        PayloadCase{"Grappled", Buffer(0x800011, {0, 9, 1}), {"GrabObject(0, 265)"}},
        PayloadCase{"ComponentIndexOutOfRange", Buffer(0x800013, {5, 0, 128, 0}), {}},
        PayloadCase{"Component", Buffer(0x800013, {5, 0, 3, 2}), {"DestroyComponent(5, 3, 1)"}},
        PayloadCase{"TriggerNegativeTime",
                    Buffer(0x800017, Payload([](Bytes& b) {
                               PutF(b, -1.0f);
                               Put16(b, 4);
                               b.push_back(2);
                           })),
                    {}},
        PayloadCase{"Trigger",
                    Buffer(0x800017, Payload([](Bytes& b) {
                               PutF(b, 1.5f);
                               Put16(b, 4);
                               b.push_back(2);
                           })),
                    {"TriggerCommandActions(1.5, 4, 2)"}},
        PayloadCase{"Batteries", Buffer(0x80000f, {1, 2, 3}), {"CreateBatteries(3 bytes)"}},
        PayloadCase{"Projectile", Buffer(0x80001a, {1, 2, 3, 4}), {"FireRemoteProjectile(4 bytes)"}},
        PayloadCase{"ScoreDeduction", Buffer(0x800038, {1, 0, 0, 0, 50, 0, 0, 0}), {"ApplyScoreDeduction(1, 50)"}},
        PayloadCase{"ScoreDeductionPlayerOutOfRange", Buffer(0x800038, {2, 0, 0, 0, 50, 0, 0, 0}), {}},
        // Buddies, invitations, screens.
        PayloadCase{"BuddyStateOddName",
                    Buffer(0x800023, {2, 'B', 0, 'o', 0, 'x'}),
                    {"SetState(Bo, 2)", "ShowBuddyState(Bo, 2)"}},
        PayloadCase{"CraftOutOfRange", Buffer(0x80002b, {7, 'B', 0, 'o', 0}), {}},
        PayloadCase{"Craft", Buffer(0x80002b, {2, 'B', 0, 'o', 0}), {"SetCraft(Bo, 2)"}},
        PayloadCase{"Invite", Event(kText, 0x80001f, Payload([](Bytes& b) { PutWide(b, "Bo"); })), {"ShowInvite(Bo)"}},
        PayloadCase{"InviteRejected", Event(kBare, 0x800021), {"ShowInviteRejected()"}},
        PayloadCase{"QuickChat", IntEvent(0x800031, 4), {"ShowQuickChat(4)"}},
        PayloadCase{"CallsignRequested", Event(kBare, 0x800008), {"RequestCallsign()"}},
        PayloadCase{"CallsignRefused",
                    Buffer(0x800008, Payload([](Bytes& b) {
                               PutWide(b, "Ace");
                               PutWide(b, "Ace1");
                               PutWide(b, "Ace2");
                           })),
                    {"ReportCallsignError(Ace, Ace1, Ace2)"}},
        PayloadCase{"CallsignRefusedShort",
                    Buffer(0x800008, Payload([](Bytes& b) {
                               PutWide(b, "Ace");
                               Put32(b, 1000);
                           })),
                    {}},
        // Game start: partnered byte, then craft and partner name.
        PayloadCase{
            "GameWithPartner",
            Buffer(0x80000a, Payload([](Bytes& b) {
                       b = {1, 3};
                       PutWide(b, "Zed");
                   })),
            {"SetPartnered(1)", "SetPartnerCraft(3)", "SetServerStartedGame()", "BeginGame()", "ResetLastResult()"}},
        PayloadCase{"GameWithPartnerCraftOutOfRange",
                    Buffer(0x80000a, Payload([](Bytes& b) {
                               b = {1, 9};
                               PutWide(b, "Zed");
                           })),
                    {"SetPartnered(1)"}},
        PayloadCase{"GameAlone",
                    Buffer(0x80000a, {0}),
                    {"SetPartnered(0)", "SetServerStartedGame()", "BeginGame()", "ResetLastResult()"}},
        // End of game: five values, arrays A and B of six, six bytes c, two bytes d.
        PayloadCase{"EndGameStat",
                    Buffer(0x80002a, Payload([](Bytes& b) {
                               for (std::uint32_t v : {10u, 20u, 30u, 40u, 50u}) {
                                   Put32(b, v);
                               }
                               for (std::uint32_t v : {1u, 2u, 3u, 4u, 5u, 6u}) {
                                   Put32(b, v);
                               }
                               for (std::uint32_t v : {0x7FFFFFFFu, 1u, 0u, 0u, 9u, 8u}) {
                                   Put32(b, v);
                               }
                               b.insert(b.end(), {0, 0, 0, 1, 0, 0, 7, 8});
                           })),
                    {"SetLastResult(10, 20, 30, 40, 50, 10, 5, 2147483647, 9, 7, 8, medal 1)"}},
        PayloadCase{"EndGameStatShort", Buffer(0x80002a, {1, 2, 3}), {}},
        // What the server may not send: internal ids, and known ids in the wrong class.
        PayloadCase{"InternalEndOfMission", Event(kTGEvent, 0x800037), {}},
        PayloadCase{"WaitTimeAsInt", IntEvent(0x800027, 5), {}},
        PayloadCase{"QuickChatAsFrameworkInt", Event(kTGInt, 0x800031, {4, 0, 0, 0}), {}}),
    [](const ::testing::TestParamInfo<PayloadCase>& info) { return std::string(info.param.name); });

TEST_F(NetHandlerTest, InternalAndLocalEventIdsFromTheServerReachNoHandler) {
    ConnectNowhere();
    for (std::int32_t id : {0x800037, 0x800002, 0x800003, 0x800019}) {
        BindScreen(id);
    }
    Receive(Event(kTGEvent, 0x800037));
    Receive(Event(kBare, 0x800003));
    Receive(Event(kTGInt, 0x800019, {1, 0, 0, 0}));
    // A forged end of connection would set the reason shown to the player.
    Receive(Event(kString, 0x800002, Payload([](Bytes& b) {
                      Put32(b, 11);
                      const char text[] = "LoginInUse";
                      b.insert(b.end(), text, text + 11);
                  })));
    EXPECT_TRUE(screen_.seen.empty());
    EXPECT_EQ(handler_->GetReasonIndex(), 0);
    // A server message the screens bind goes on to them.
    BindScreen(0x800021);
    Receive(Event(kBare, 0x800021));
    EXPECT_EQ(screen_.seen, std::vector<std::int32_t>{0x800021});
}

TEST_F(NetHandlerTest, WaitTimesKeepOnlyFiniteNonNegativeValues) {
    ConnectNowhere();
    const auto waitTimes = [](float a, float b) {
        return Buffer(0x800027, Payload([&](Bytes& p) {
                          PutF(p, a);
                          PutF(p, b);
                      }));
    };
    Receive(waitTimes(30.0f, 90.0f));
    for (const Bytes& bad :
         {waitTimes(kNaN, 1.0f), waitTimes(1.0f, kInf), waitTimes(-1.0f, 2.0f), Buffer(0x800027, {0, 0, 0x80})}) {
        Receive(bad);
    }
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
    for (const Case c : {Case{true, 1, 1, true}, Case{true, 1, 0, true}, Case{true, 1, 2, false},
                         Case{false, 1, 1, false}, Case{true, 0, 1, false}}) {
        game_.showWebCamSetting = c.setting;
        Receive(IntEvent(0x800035, c.synchronized));
        Receive(IntEvent(0x800026, c.speed));
        EXPECT_EQ(handler_->GetRideSpeed(), c.speed);
        EXPECT_EQ(handler_->ShowWebCam(), c.shown) << c.setting << c.synchronized << c.speed;
    }
}

TEST_F(NetHandlerTest, QueueFlagsFollowTheServerAndTheEnterRequest) {
    ConnectNowhere();
    Receive(Event(kBare, 0x800028));
    EXPECT_TRUE(handler_->HasLeftQueue());
    Receive(Event(kBare, 0x800025));
    EXPECT_FALSE(handler_->HasLeftQueue());
    Receive(Event(kBare, 0x800028));
    handler_->SendEnterQueue(1);
    EXPECT_FALSE(handler_->HasLeftQueue());
    Receive(IntEvent(0x800036, 12));
    EXPECT_EQ(handler_->GetWebCamNumber(), 12);
}

TEST_F(NetHandlerTest, EventsOfAnotherConnectionAreIgnored) {
    ConnectNowhere();
    HNet::RefPtr<GameConnection> other = new GameConnection();
    other->SetHandlerId(handler_->GetObjectId());
    other->ReceiveGameEvent(IntEvent(0x800031, 4));
    other->ReceiveGameEvent(Buffer(0x80000e, {1, 7, 0}));
    EXPECT_TRUE(game_.Take().empty());
}

TEST_F(NetHandlerTest, OwnCallsignMarksItsHighScoreEntries) {
    ConnectNowhere();
    handler_->SendCallsign();
    EXPECT_EQ(NetFrontRecorder::Narrow(handler_->GetOwnCallsign()), "Ace");
    Receive(Buffer(0x80002d, Payload([](Bytes& b) {
                       b = {3, 2, 2};
                       PutWide(b, "Bo");
                       PutWide(b, "Ace");
                       Put32(b, 900);
                       b.push_back(1);
                       PutWide(b, "Cy");
                       Put32(b, 800);
                   })));
    EXPECT_EQ(game_.Take(), (std::vector<std::string>{"ClearTable(3)", "Insert(3, Bo\n  +  Ace, 900, own)",
                                                      "Insert(3, Cy, 800, other)"}));
}

TEST_F(NetHandlerTest, AnAddressThatCannotBeUsedEndsAtOnce) {
    for (const char* address : {"", "127.0.0.1:99999", "127.0.0.1:12ab", "ipx:zz"}) {
        game_.serverAddress = address;
        handler_->Connect();
        EXPECT_EQ(handler_->GetConnection(), nullptr) << address;
        EXPECT_EQ(handler_->GetConnectionStatus(), NetHandler::StatusEnded) << address;
        EXPECT_FALSE(handler_->Service()) << address;
    }
}

TEST_F(NetHandlerTest, ReasonTextsGiveTheirIndex) {
    struct Case {
        const char* text;
        std::int32_t index;
    };
    for (const Case c : {Case{"ServerError", 0}, Case{"ServerDone", 1}, Case{"Shutdown", 3}, Case{"Timeout", 6},
                         Case{"Invalid packet.", 7}, Case{"Invalid Packet.", 8}, Case{"LoginInUse", 13},
                         Case{"TooManyGames", 21}, Case{"loginInUse", 0}, Case{"", 0}, Case{nullptr, 0}}) {
        EXPECT_EQ(NetHandler::ReasonIndex(c.text), c.index) << (c.text != nullptr ? c.text : "(null)");
    }
}

// --- Against a game connection on the accepting side of a loopback pair -------------------------

// What the server side's connection received.
class ServerRecorder : public TGEventHandlerObject {
public:
    bool HandleEvent(TGEvent* event) override {
        Bytes bytes;
        if (event->IsA(GameConnectionBufferEvent::TYPE_ID)) {
            auto* buffer = static_cast<GameConnectionBufferEvent*>(event);
            bytes.assign(buffer->GetBuffer(), buffer->GetBuffer() + buffer->GetSize());
        }
        std::string text;
        if (event->IsA(GameConnectionTGStringEvent::TYPE_ID)) {
            text = NetFrontRecorder::Narrow(static_cast<GameConnectionTGStringEvent*>(event)->String());
        }
        received.push_back({event->GetEventId(), event->GetTypeId(), bytes, text});
        return true;
    }
    struct Message {
        std::int32_t id;
        std::int32_t typeId;
        Bytes bytes;
        std::string text;
    };
    std::vector<std::int32_t> Ids() const {
        std::vector<std::int32_t> ids;
        for (const Message& m : received) {
            if (m.id > GameConnection::EVENT_ESTABLISHED) {
                ids.push_back(m.id);
            }
        }
        return ids;
    }
    std::vector<Message> received;
};

class NetHandlerServerTest : public NetHandlerTest {
protected:
    void SetUp() override {
        NetHandlerTest::SetUp();
        pair_.server->setRemoteConnectionHook([this](HNet::NetConnection& connection) {
            if (auto* game = dynamic_cast<GameConnection*>(&connection); game != nullptr) {
                game->SetHandlerId(server_.GetObjectId());
            }
        });
        game_.serverAddress = "127.0.0.1:" + std::to_string(pair_.serverAddress().port);
        for (std::uint8_t b : halvorn::test::TestServerKey()->getPublicKey().bytes()) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02x", b);
            game_.serverKey += digits;
        }
    }
    void TearDown() override {
        serverSide_ = nullptr;
        NetHandlerTest::TearDown();
    }
    // One frame of the client, one pass of the server.
    bool PumpUntil(const std::function<bool()>& done, int passes = 3000) {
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
        const bool up = PumpUntil([&] {
            return handler_->GetConnectionStatus() == NetHandler::StatusConnected &&
                   pair_.server->getConnectionCount() == 1;
        });
        if (up) {
            serverSide_ = dynamic_cast<GameConnection*>(pair_.server->getConnection(0));
        }
        return up && serverSide_;
    }
    void ServerSends(const TGEvent& event) { ASSERT_TRUE(serverSide_->SendGameEvent(&event, 0)); }
    void ServerSendsBare(std::int32_t id) {
        GameConnectionEvent event;
        event.SetEventId(id);
        ServerSends(event);
    }

    NetLoopbackPair pair_;
    ServerRecorder server_;
    HNet::RefPtr<GameConnection> serverSide_;
};

TEST_F(NetHandlerServerTest, LoginCallsignAndBuddyListFollowTheServersRequests) {
    game_.buddies = {"Bo", "Cy"};
    ASSERT_TRUE(ConnectToServer());
    ServerSendsBare(0x800006);
    ASSERT_TRUE(PumpUntil([&] { return !server_.Ids().empty(); }));
    ASSERT_EQ(server_.Ids(), std::vector<std::int32_t>{0x800007});
    // Name NUL password NUL, 16-bit characters.
    Bytes login;
    for (const char* part : {"pilot", "pass word"}) {
        for (const char* c = part; *c != '\0'; ++c) {
            Put16(login, static_cast<std::uint8_t>(*c));
        }
        Put16(login, 0);
    }
    EXPECT_EQ(server_.received.back().typeId, GameConnectionBufferEvent::TYPE_ID);
    EXPECT_EQ(server_.received.back().bytes, login);
    EXPECT_TRUE(handler_->IsLoginSent());

    // A second request means the login was refused: reported, not sent again.
    ServerSendsBare(0x800006);
    ServerSendsBare(0x800008);
    ASSERT_TRUE(PumpUntil([&] { return handler_->IsCallsignRequested(); }));
    EXPECT_EQ(game_.Take(), (std::vector<std::string>{"ReportLoginError(AuthenticateFailed)", "RequestCallsign()"}));
    handler_->SendCallsign();
    ServerSendsBare(0x80001b);
    ASSERT_TRUE(PumpUntil([&] { return server_.Ids().size() == 5; }));
    EXPECT_EQ(server_.Ids(), (std::vector<std::int32_t>{0x800007, 0x800009, 0x80001c, 0x80001d, 0x80001d}));
    EXPECT_EQ(server_.received[server_.received.size() - 4].text, "Ace");
    EXPECT_EQ(server_.received[server_.received.size() - 2].text, "Bo");
    EXPECT_EQ(server_.received.back().text, "Cy");
    EXPECT_EQ(game_.Take(), std::vector<std::string>{"LoadBuddyListAndContinue()"});
}

TEST_F(NetHandlerServerTest, TheServersDisconnectReasonIsKeptAndTheStatusEnds) {
    ASSERT_TRUE(ConnectToServer());
    serverSide_->disconnect("LoginInUse");
    ASSERT_TRUE(PumpUntil([&] { return handler_->GetConnectionStatus() == NetHandler::StatusEnded; }));
    EXPECT_EQ(handler_->GetReasonIndex(), 13);
    EXPECT_STREQ(handler_->GetReasonText(), "LoginInUse");
    EXPECT_FALSE(handler_->Service());
}

TEST_F(NetHandlerServerTest, QuitGameReachesTheServerBeforeTheConnectionEnds) {
    ASSERT_TRUE(ConnectToServer());
    handler_->SendQuitGame();
    EXPECT_EQ(handler_->GetConnection(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return pair_.server->getConnectionCount() == 0; }));
    EXPECT_EQ(server_.Ids(), std::vector<std::int32_t>{0x80002f});
}

TEST_F(NetHandlerServerTest, AServerWithoutThePinnedKeyNeverGetsTheLogin) {
    game_.serverKey = "0102";
    handler_->Connect();
    ASSERT_TRUE(PumpUntil([&] { return handler_->GetConnectionStatus() == NetHandler::StatusEnded; }));
    EXPECT_EQ(pair_.server->getConnectionCount(), 0u);
    EXPECT_TRUE(server_.received.empty());
}

TEST_F(NetHandlerServerTest, DisconnectSavesTheBuddyListAndEndsTheConnection) {
    ASSERT_TRUE(ConnectToServer());
    game_.Take();
    handler_->Disconnect();
    EXPECT_EQ(handler_->GetConnection(), nullptr);
    EXPECT_EQ(handler_->GetConnectionStatus(), NetHandler::StatusEnded);
    EXPECT_EQ(game_.Take(), std::vector<std::string>{"Save()"});
    EXPECT_TRUE(PumpUntil([&] { return pair_.server->getConnectionCount() == 0; }));
}

}  // namespace
