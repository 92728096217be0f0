// The scripted test game server (its library, gameserver_core) against a test client built
// from the game connection, both on 127.0.0.1 in one process on the injected network clock: the
// front-end road of the built-in script (login, wrong login, a login in use, callsign, buddy list,
// queue, wait times, game start, clock, ghosting) and the record the server keeps of it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/core/TGEventManager.h"
#include "framework/files/TGBufferStream.h"
#include "net/game/GameConnection.h"
#include "net/game/GameConnectionEvent.h"
#include "net/game/GameEventIds.h"
#include "net/game/NetPlayerObject.h"
#include "tests/support/ByteBuilder.h"
#include "tests/support/NetLoopback.h"
#include "tests/support/TempDir.h"
#include "tools/gameserver/GameServer.h"
#include "tools/gameserver/ScriptPrinter.h"
#include "tools/gameserver/ServerScript.h"

namespace game_server_test {

namespace {

using gameserver::GameServer;
using gameserver::ServerScript;

// The client side: records every event its game connection hands over, in the script syntax,
// and counts the player ghosts that arrive.
class RecordingClient final : public GameEventReceiver, public NetPlayerObjectListener {
public:
    // Runs a GameServer with a parsed script against a GameConnection client on loopback in one
    // process, advancing the NetTestClock by hand. Each Pump moves the server, then the client
    // interface, then the clock, so a script delay is counted in passes. RecordingClient
    // serialises every received event into a 1023-byte buffer, trims it to the bytes written,
    // skips events that fail to serialise and prints the rest with FormatEvent, so expectations
    // are script-syntax lines built by Printed or WorldLine. The server writes its own record into
    // record_, which Recorded searches. Fixtures choose the script through ScriptText. The last
    // tests run RunGameServer as a command line with captured output.
    bool OnGameEvent(GameConnection&, TGEvent& event, GameEventOrigin) override {
        std::vector<std::uint8_t> buffer(1023);
        TGBufferStream stream(1023, buffer.data(), TGBufferStream::DIRECTION_WRITE, false);
        if (event.WriteToNetStream(stream)) {
            buffer.resize(static_cast<std::size_t>(stream.Tell()));
            received.push_back(gameserver::FormatEvent(buffer));
        }
        return true;
    }
    bool Has(const std::string& line) const {
        return std::find(received.begin(), received.end(), line) != received.end();
    }
    std::size_t Count(const std::string& line) const {
        return static_cast<std::size_t>(std::count(received.begin(), received.end(), line));
    }
    // Each new ghost replaces partner, so it always points at the most recent one; the tests
    // expect exactly one.
    void OnPlayerGhostAdded(HNet::GhostConnection&, NetPlayerObject& object) override {
        ++ghosts;
        partner = &object;
    }
    void OnPlayerScopeQuery(HNet::GhostConnection&, NetPlayerObject&) override {}
    // Printed lines in arrival order; tests read them as prefixes or whole lines, and clear the
    // list to start a fresh window.
    std::vector<std::string> received;
    int ghosts = 0;
    NetPlayerObject* partner = nullptr;  // the last player ghost; lives as long as the connection
};

// The handles the built-in script names in the sample multiplayer world: an object the partner
// destroys, an armed object that fires at the local craft, and the local craft.
constexpr std::uint16_t kPartnersKill = 6;
constexpr std::uint16_t kShooter = 1;
constexpr std::uint16_t kLocalCraft = 13;

// How the script prints an event of that id: its hex id, a blank, then `rest` (the payload in the
// script's syntax).
std::string Printed(std::int32_t eventId, const std::string& rest) {
    // "0x%x" prints lowercase hex without padding, as FormatEvent does, for example 0x800007 for
    // Login. Passing an empty rest leaves a trailing blank, which tests use as a prefix that fits
    // every payload of one id.
    char id[16];
    std::snprintf(id, sizeof id, "0x%x ", static_cast<unsigned>(eventId));
    return id + rest;
}

class GameServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        gameserver::RegisterServerClasses();
        ServerScript script;
        std::string error;
        // A failing ASSERT here ends SetUp, and gtest then skips the test body.
        ASSERT_TRUE(ServerScript::Parse(ScriptText(), &script, &error)) << error;
        server_ = std::make_unique<GameServer>(std::move(script), record_);
        GameServer::Options options;
        options.key = halvorn::test::TestServerKey();
        options.puzzleDifficulty = 0;
        ASSERT_TRUE(server_->Start(options, &error)) << error;

        const HNet::SocketAddress loopback(HNet::IPProtocol, HNet::Localhost, 0);
        clientInterface_ = new HNet::NetInterface(loopback);
        clientInterface_->setAllowsConnections(false);
        // The client pins the public half of the same key the server was started with.
        clientInterface_->setPinnedServerKey(halvorn::test::TestServerKey()->getPublicKey().bytes());
        connection_ = new GameConnection();
        connection_->setReceiver(&client_);
        connection_->setPlayerObjectListener(&client_);
        // connect only begins the handshake; each test pumps until the server's first request
        // arrives.
        connection_->connect(clientInterface_.get(), server_->Address(), true, false);
    }
    void TearDown() override {
        // The connection and client interface are released before the server. The shared
        // TGEventManager queue is emptied so the next test starts with no leftover events.
        connection_ = nullptr;
        clientInterface_ = nullptr;
        server_.reset();
        TGEventManager::Instance().EmptyQueue();
    }
    // Subclasses override this to run their own script; otherwise the built-in default runs.
    virtual const char* ScriptText() const { return ServerScript::DefaultText(); }

    // One pass: the server is pumped, the client reads and processes packets, then the clock moves
    // by stepMs. A delay of N ms therefore needs about N/stepMs passes.
    void Pump(std::uint32_t stepMs = 10) {
        server_->Pump();
        clientInterface_->receivePackets();
        clientInterface_->processConnections();
        clock_.Advance(stepMs);
    }
    // Pumps until the client has received `line`; false when it did not within the passes.
    bool PumpUntilReceived(const std::string& line, std::uint32_t passes = 1000) {
        // With the default 10 ms step, 1000 passes covers 10 s of clock.
        for (std::uint32_t i = 0; i < passes && !client_.Has(line); ++i) {
            Pump();
        }
        return client_.Has(line);
    }
    void PumpFor(std::uint32_t milliseconds) {
        // Counts in whole 10 ms passes, so PumpFor(15) runs two passes.
        for (std::uint32_t t = 0; t < milliseconds; t += 10) {
            Pump();
        }
    }

    void SendBuffer(std::int32_t id, const std::vector<std::uint8_t>& bytes) {
        GameConnectionBufferEvent event;
        event.SetEventId(id);
        event.SetBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
        // A failing ASSERT here returns from this helper only; the calling test goes on.
        ASSERT_TRUE(connection_->sendGameEvent(&event, 0));
    }
    void SendLogin(const std::u16string& name, const std::u16string& password) {
        std::vector<std::uint8_t> bytes;
        // Uses the same layout as a Login pattern: both names NUL-terminated, each UTF-16 unit low
        // byte first.
        for (const char16_t c : name + u'\0' + password + u'\0') {
            bytes.push_back(static_cast<std::uint8_t>(c));
            bytes.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        SendBuffer(GameEventId::kLogin, bytes);
    }
    void SendText(std::int32_t id, const char* text) {
        GameConnectionTGStringEvent event;
        event.SetEventId(id);
        event.String() = text;
        ASSERT_TRUE(connection_->sendGameEvent(&event, 0));
    }
    void SendInt(std::int32_t id, std::int32_t value) {
        GameConnectionIntEvent event;
        event.SetEventId(id);
        event.SetValue(value);
        ASSERT_TRUE(connection_->sendGameEvent(&event, 0));
    }
    void SendBare(std::int32_t id) {
        GameConnectionEvent event;
        event.SetEventId(id);
        ASSERT_TRUE(connection_->sendGameEvent(&event, 0));
    }
    // A line counts only if it equals a whole line of the record so far; a longer line that merely
    // starts with it does not.
    bool Recorded(const std::string& line) const {
        std::istringstream lines(record_.str());
        for (std::string l; std::getline(lines, l);) {
            if (l == line) {
                return true;
            }
        }
        return false;
    }
    // Logs in as pilot, takes a callsign and starts the buddy list.
    void LogIn() {
        // Each answer waits for the server's next request, following the order of the built-in
        // script.
        ASSERT_TRUE(PumpUntilReceived(Printed(GameEventId::kRequestLogin, "bare")));
        SendLogin(u"pilot", u"secret");
        ASSERT_TRUE(PumpUntilReceived(Printed(GameEventId::kRequestCallsign, "bare")));
        SendText(GameEventId::kCallsign, "Ace");
        ASSERT_TRUE(PumpUntilReceived(Printed(GameEventId::kRequestBuddyList, "bare")));
    }

    halvorn::test::NetTestClock clock_{5000000};
    std::ostringstream record_;
    std::unique_ptr<GameServer> server_;
    RecordingClient client_;
    HNet::RefPtr<HNet::NetInterface> clientInterface_;
    HNet::RefPtr<GameConnection> connection_;
};

TEST_F(GameServerTest, LoginCallsignAndBuddyListFollowTheScriptAndAreRecorded) {
    LogIn();
    SendBare(GameEventId::kBuddyListStart);
    SendText(GameEventId::kAddBuddy, "Deuce");
    // Buddy state 1 (online) and craft 2 of the server's buddy "Bolt", and state 1 for the
    // added "Deuce": a byte, then the name's UTF-16 characters to the end.
    ASSERT_TRUE(PumpUntilReceived(Printed(GameEventId::kBuddyState, "buffer hex \"0144006500750063006500\"")));
    // Bolt is the buddy the server already holds, so its state and craft lines arrive without
    // being asked for.
    EXPECT_TRUE(client_.Has(Printed(GameEventId::kBuddyState, "buffer hex \"0142006f006c007400\"")));
    EXPECT_TRUE(client_.Has(Printed(GameEventId::kCraftType, "buffer hex \"0242006f006c007400\"")));
    // High-score table 0, two entries: one name and its score, two names and their score.
    EXPECT_TRUE(
        client_.Has(Printed(GameEventId::kHighScore,
                            "buffer hex \"0002010400000042006f006c00740020cb000002030000004100630065000500000044"
                            "00650075006300650028a00000\"")));
    // The server's record holds what it was sent, in order, in the script's syntax.
    const std::string record = record_.str();
    const std::vector<std::string> expected = {
        "1 established",
        "1 send " + Printed(GameEventId::kRequestLogin, "bare"),
        "1 recv " + Printed(GameEventId::kLogin, "buffer wsz \"pilot\" wsz \"secret\""),
        "1 send " + Printed(GameEventId::kRequestCallsign, "bare"),
        "1 recv " + Printed(GameEventId::kCallsign, "wstring \"Ace\""),
        "1 send " + Printed(GameEventId::kRequestBuddyList, "bare"),
        "1 recv " + Printed(GameEventId::kBuddyListStart, "bare"),
        "1 recv " + Printed(GameEventId::kAddBuddy, "wstring \"Deuce\""),
    };
    // at moves to the start of each match, so the lines must appear in this order. Searching with
    // the trailing newline stops a line from matching another line it only begins.
    std::size_t at = 0;
    for (const std::string& line : expected) {
        const std::size_t found = record.find(line + "\n", at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << record;
        at = found;
    }
    // rfind with position 0 is a starts-with test: the record opens with the listening line.
    EXPECT_EQ(record.rfind("listening 127.0.0.1:", 0), 0u) << record;
}

TEST_F(GameServerTest, AWrongLoginIsAskedAgainAndALoginInUseIsDisconnectedWithItsReason) {
    ASSERT_TRUE(PumpUntilReceived(Printed(GameEventId::kRequestLogin, "bare")));
    SendLogin(u"pilot", u"wrong");
    // 500 ms is 50 passes, enough for the server to answer the wrong login.
    PumpFor(500);
    // One request comes on established and one after the wrong login, so the count is 2.
    EXPECT_EQ(client_.Count(Printed(GameEventId::kRequestLogin, "bare")), 2u) << "the login is asked for again";
    EXPECT_FALSE(client_.Has(Printed(GameEventId::kRequestCallsign, "bare")));

    SendLogin(u"inuse", u"whatever");
    ASSERT_TRUE(PumpUntilReceived(Printed(GameEventId::kDisconnected, "string \"LoginInUse\"")));
    // The client sees the Disconnected event and its connection is no longer established.
    EXPECT_FALSE(connection_->isEstablished());
    EXPECT_TRUE(Recorded("1 disconnect \"LoginInUse\""));
    // Extra passes let the server notice the closed connection before ClientCount is read.
    PumpFor(100);
    EXPECT_EQ(server_->ClientCount(), 0u) << "the ended client is forgotten";
}

TEST_F(GameServerTest, TheQueueGivesWaitTimesThenAGameWithItsClockAndGhosts) {
    LogIn();
    SendInt(GameEventId::kEnterQueue, 1);
    // Wait times 30 and 45 seconds; the queue byte comes back.
    ASSERT_TRUE(PumpUntilReceived(Printed(GameEventId::kWaitTime, "buffer hex \"0000f04100003442\"")));
    // The queue byte comes back in a one-byte buffer: 01 for the queue 1 that was sent.
    EXPECT_TRUE(client_.Has(Printed(GameEventId::kEnterQueue, "buffer hex \"01\"")));
    // Right after the wait times the game start has not yet come; it is scheduled later.
    EXPECT_FALSE(client_.Has(Printed(GameEventId::kStartingGame, "buffer hex \"01030400000042006f006c007400\"")));
    // A partner is found three seconds later.
    ASSERT_TRUE(
        PumpUntilReceived(Printed(GameEventId::kStartingGame, "buffer hex \"01030400000042006f006c007400\""), 400));

    // Mission loaded: synchronised, clock from 0, ghosting both ways, the clock every second.
    NetPlayerObject::registerClass();
    // The client's own player object is its scope object and is always in scope, so it is ghosted
    // to the server. The server records it with its difficulty 2 and ghosts its partner back.
    HNet::RefPtr<NetPlayerObject> own = new NetPlayerObject();
    own->setDifficulty(2);
    connection_->setScopeObject(own.get());
    connection_->activateGhosting();
    connection_->setScopeAlways(own.get());
    // The client reports the mission loaded with StartingGame int 1. The answers checked next are
    // StartingGame int -1, GameSynchronized int 1 and SynchGameStart.
    SendInt(GameEventId::kStartingGame, 1);
    ASSERT_TRUE(PumpUntilReceived(Printed(GameEventId::kStartingGame, "int -1")));
    EXPECT_TRUE(client_.Has(Printed(GameEventId::kGameSynchronized, "int 1")));
    EXPECT_TRUE(client_.Has(Printed(GameEventId::kSynchGameStart, "buffer hex \"0100000000\"")));
    // Clock ticks at 1 and 2 seconds; 300 passes gives each 3 s of slack.
    ASSERT_TRUE(PumpUntilReceived(Printed(GameEventId::kSynchGame, "float 1"), 300));
    ASSERT_TRUE(PumpUntilReceived(Printed(GameEventId::kSynchGame, "float 2"), 300));
    EXPECT_EQ(client_.ghosts, 1) << "the server's partner record arrived as a ghost";
    EXPECT_TRUE(Recorded("1 ghost NetPlayerObject difficulty 2"));
    EXPECT_TRUE(Recorded("1 recv " + Printed(GameEventId::kStartingGame, "int 1")));
    // Quitting stops the clock.
    SendBare(GameEventId::kQuitGame);
    PumpFor(500);
    // Counts clock lines once the quit has taken effect; the next 3 s must add none.
    const std::size_t ticks = std::count_if(client_.received.begin(), client_.received.end(), [](const std::string& l) {
        return l.rfind(Printed(GameEventId::kSynchGame, ""), 0) == 0;
    });
    PumpFor(3000);
    EXPECT_EQ(std::count_if(client_.received.begin(), client_.received.end(),
                            [](const std::string& l) { return l.rfind(Printed(GameEventId::kSynchGame, ""), 0) == 0; }),
              static_cast<std::ptrdiff_t>(ticks));
}

// What the partner's record showed: its axes (to a hundredth) and fire switch.
struct PartnerStep {
    // The axes as whole hundredths, so 0.6 is stored as 60.
    int x = 0;
    int y = 0;
    bool fire = false;
    // The defaulted comparison checks x, y and fire.
    bool operator==(const PartnerStep&) const = default;
};

// A world message of the built-in script as the client prints it: a buffer of `bytes`.
std::string WorldLine(std::int32_t eventId, const halvorn::test::ByteBuilder& bytes) {
    // The class byte 5 and the payload's byte count are added here, so expectations list only the
    // payload.
    const std::vector<std::uint8_t> payload = bytes.Data();
    return gameserver::FormatEvent(halvorn::test::ByteBuilder()
                                       .U8(5)
                                       .I32(eventId)
                                       .U32(static_cast<std::uint32_t>(payload.size()))
                                       .Raw(payload)
                                       .Data());
}

TEST_F(GameServerTest, TheMissionHalfFliesThePartnerSendsTheWorldMessagesAndEndsWithTablesAndStatistics) {
    using halvorn::test::ByteBuilder;
    LogIn();
    SendInt(GameEventId::kEnterQueue, 1);
    ASSERT_TRUE(
        PumpUntilReceived(Printed(GameEventId::kStartingGame, "buffer hex \"01030400000042006f006c007400\""), 400));
    NetPlayerObject::registerClass();
    HNet::RefPtr<NetPlayerObject> own = new NetPlayerObject();
    connection_->setScopeObject(own.get());
    connection_->activateGhosting();
    connection_->setScopeAlways(own.get());
    SendInt(GameEventId::kStartingGame, 1);
    ASSERT_TRUE(PumpUntilReceived(Printed(GameEventId::kStartingGame, "int -1")));
    // Later searches start here, so nothing received before the game can match.
    const std::size_t startedAt = client_.received.size();

    // 35 s of game on 20 ms passes: the partner's steps as its ghost shows them once ghosting has
    // settled (from 4 s on), and how far the game time each step brings is from the client's clock.
    std::vector<PartnerStep> steps;
    float largestClockGap = 0.0f;
    // 1750 passes of 20 ms make 35 s of game.
    for (std::uint32_t elapsedMs = 0; elapsedMs < 35000; elapsedMs += 20) {
        Pump(20);
        // Passes before the ghost exists or before 4 s are skipped.
        if (client_.partner == nullptr || elapsedMs < 4000) {
            continue;
        }
        const PartnerStep step{static_cast<int>(std::lround(client_.partner->getAxisX() * 100.0f)),
                               static_cast<int>(std::lround(client_.partner->getAxisY() * 100.0f)),
                               client_.partner->getFirstSwitch()};
        // Only changes are kept, so a step held across many passes counts once.
        if (steps.empty() || !(steps.back() == step)) {
            // A step travels with the record's game time, which is the client's clock then.
            steps.push_back(step);
            // The first kept step is left out of the clock gap; each later step's game time is
            // compared with elapsedMs/1000, the client's clock at that pass in seconds.
            if (steps.size() > 1) {
                largestClockGap =
                    std::max(largestClockGap, std::fabs(client_.partner->getGameTime() - elapsedMs / 1000.0f));
            }
        }
    }
    ASSERT_EQ(client_.ghosts, 1);
    // The path: right, up firing, left, down firing, a step a second, round and round.
    const std::vector<PartnerStep> path = {{60, 20, false}, {0, 60, true}, {-60, -20, false}, {0, -50, true}};
    ASSERT_GE(steps.size(), 25u) << "a step a second from 4 s to 30 s";
    // The path may be joined at any point: the first recorded step fixes the start index, and each
    // later step must be the next one round the cycle. For example, if steps[0] is {0, 60, true}
    // (index 1), then steps[3] must be path[(1+3)%4], which is {60, 20, false}.
    const auto first = std::find(path.begin(), path.end(), steps[0]);
    ASSERT_NE(first, path.end());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(steps[i], path[(static_cast<std::size_t>(first - path.begin()) + i) % path.size()]) << "step " << i;
    }
    EXPECT_LT(largestClockGap, 0.1f) << "the partner's game time follows the client's clock";

    // The world messages, then the six high-score tables and the statistics, in this order.
    const std::vector<std::string> expected = {
        WorldLine(GameEventId::kCreateBatteries, ByteBuilder().Zeros(24).U16(900).U8(4).U16(901).U8(3)),
        WorldLine(GameEventId::kMissionObjectDestroyed, ByteBuilder().U8(1).U16(kPartnersKill)),
        WorldLine(GameEventId::kObjectGrappled, ByteBuilder().U8(1).U16(900)),
        // What the partner's hook pulled in: the alien (kind 4) and its points.
        WorldLine(GameEventId::kApplyPowerup, ByteBuilder().U8(1).U8(4).I32(250).F32(0.0f)),
        WorldLine(GameEventId::kScoreDeduction, ByteBuilder().I32(1).I32(25)),
        WorldLine(GameEventId::kFireProjectile, ByteBuilder().U16(950).U16(kShooter).U16(kLocalCraft).I32(0).F32(0.0f)),
        Printed(GameEventId::kDelayedCommand, "tgint 0"),
        WorldLine(GameEventId::kCreateBatteries, ByteBuilder().Zeros(24).U16(902).U8(5)),
        WorldLine(GameEventId::kObjectGrappled, ByteBuilder().U8(1).U16(902)),
        WorldLine(GameEventId::kApplyPowerup, ByteBuilder().U8(1).U8(5).I32(1000).F32(0.0f)),
        Printed(GameEventId::kHighScore, "buffer hex \"00"),
        Printed(GameEventId::kHighScore, "buffer hex \"01"),
        Printed(GameEventId::kHighScore, "buffer hex \"02"),
        Printed(GameEventId::kHighScore, "buffer hex \"03"),
        Printed(GameEventId::kHighScore, "buffer hex \"04"),
        Printed(GameEventId::kHighScore, "buffer hex \"05"),
        WorldLine(GameEventId::kEndGameStat, ByteBuilder()
                                                 .I32(21500)
                                                 .I32(19500)
                                                 .I32(41000)
                                                 .I32(3)
                                                 .I32(1)
                                                 .I32(2)
                                                 .I32(1)
                                                 .I32(0)
                                                 .I32(0)
                                                 .I32(1)
                                                 .I32(0)
                                                 .I32(2)
                                                 .I32(2)
                                                 .I32(2)
                                                 .I32(2)
                                                 .I32(2)
                                                 .I32(0)
                                                 .U8(1)
                                                 .U8(0)
                                                 .U8(0)
                                                 .U8(0)
                                                 .U8(0)
                                                 .U8(0)
                                                 .U8(0)
                                                 .U8(0)),
    };
    // The search starts after the game began and moves to each match, so the order is enforced. at
    // points at the match itself, so an identical next line could match the same entry.
    std::size_t at = startedAt;
    for (const std::string& line : expected) {
        const auto found =
            std::find_if(client_.received.begin() + static_cast<std::ptrdiff_t>(at), client_.received.end(),
                         [&](const std::string& l) { return l.rfind(line, 0) == 0; });
        ASSERT_NE(found, client_.received.end()) << "missing or out of order: " << line;
        at = static_cast<std::size_t>(found - client_.received.begin());
    }
    // Table 1: one entry of two names, "Bolt" and "Nova", and 64000.
    EXPECT_TRUE(
        client_.Has(WorldLine(GameEventId::kHighScore,
                              ByteBuilder().U8(1).U8(1).U8(2).CountedWide(u"Bolt").CountedWide(u"Nova").I32(64000))));
    // After the statistics the game is over: no clock, the partner stands.
    const std::size_t after = client_.received.size();
    // Five more seconds of passes must bring nothing new.
    PumpFor(5000);
    EXPECT_EQ(client_.received.size(), after);
    // The partner's last recorded step is {0, 60, fire}, the second step of the path.
    EXPECT_TRUE(Recorded("1 partner 0 0.6 fire")) << record_.str();
}

// The client's own grab, which it reports when its hook reaches the pick-up, comes back as player
// 0's grab with what the pick-up gave; a second report of one, or of something the script does
// not know, is confirmed alone.
TEST_F(GameServerTest, TheClientsOwnGrabsAreConfirmedAndReportedWhatTheyGave) {
    using halvorn::test::ByteBuilder;
    LogIn();
    const struct {
        std::uint16_t handle;
        std::uint8_t kind;
        std::int32_t points;
    } grabs[] = {{902, 5, 1000}, {900, 4, 250}, {901, 3, 50}};
    for (const auto& grab : grabs) {
        SendInt(GameEventId::kObjectGrabbed, grab.handle);
        // The first byte 0 marks the grab as the client's own.
        ASSERT_TRUE(PumpUntilReceived(WorldLine(GameEventId::kObjectGrappled, ByteBuilder().U8(0).U16(grab.handle))))
            << grab.handle;
        ASSERT_TRUE(PumpUntilReceived(
            WorldLine(GameEventId::kApplyPowerup, ByteBuilder().U8(0).U8(grab.kind).I32(grab.points).F32(0.0f))))
            << grab.handle;
    }
    // 902 is sent again, and 77 matches no grab in the table above.
    for (const std::uint16_t handle : {std::uint16_t{902}, std::uint16_t{77}}) {
        SendInt(GameEventId::kObjectGrabbed, handle);
        const std::string confirmed = WorldLine(GameEventId::kObjectGrappled, ByteBuilder().U8(0).U16(handle));
        // The same confirmation arrived earlier for 902, so the wait is for the count to rise past
        // before.
        const std::size_t before = client_.Count(confirmed);
        for (int pass = 0; pass < 1000 && client_.Count(confirmed) == before; ++pass) {
            Pump();
        }
        EXPECT_EQ(client_.Count(confirmed), before + 1) << handle;
    }
    PumpFor(500);
    // 902's reward line appears once, from the first report only.
    EXPECT_EQ(client_.Count(WorldLine(GameEventId::kApplyPowerup, ByteBuilder().U8(0).U8(5).I32(1000).F32(0.0f))), 1u)
        << "the villain pays once";
    EXPECT_TRUE(Recorded("1 recv " + Printed(GameEventId::kObjectGrabbed, "int 902")));
}

TEST_F(GameServerTest, LeavingTheQueueCancelsTheGameStart) {
    LogIn();
    SendInt(GameEventId::kEnterQueue, 0);
    // Queue 0 comes back as the byte 00.
    ASSERT_TRUE(PumpUntilReceived(Printed(GameEventId::kEnterQueue, "buffer hex \"00\"")));
    SendBare(GameEventId::kExitQueue);
    ASSERT_TRUE(PumpUntilReceived(Printed(GameEventId::kExitQueue, "bare")));
    // 5 s of passes with no StartingGame of any payload.
    PumpFor(5000);
    EXPECT_EQ(
        std::count_if(client_.received.begin(), client_.received.end(),
                      [](const std::string& l) { return l.rfind(Printed(GameEventId::kStartingGame, ""), 0) == 0; }),
        0);
}

// An accepted invitation, whichever player invited, places the client in the queue first (which
// takes it from the lobby to the waiting screen) and starts the game with that buddy afterwards.
TEST_F(GameServerTest, AnAcceptedInvitationPlacesTheClientInTheQueueBeforeTheGameStarts) {
    const std::string placed = Printed(GameEventId::kEnterQueue, "buffer hex \"00\"");
    struct Case {
        const char* what;
        std::int32_t sent;
        const char* buddy;
        std::string start;
    };
    // Each start carries the buddy's name as a count and UTF-16 units: 04 then "Bolt", 05 then
    // "Deuce".
    const Case cases[] = {
        {"the client accepts Bolt's invitation", GameEventId::kAcceptInvite, "Bolt",
         Printed(GameEventId::kStartingGame, "buffer hex \"01020400000042006f006c007400\"")},
        {"Deuce accepts the client's", GameEventId::kInvite, "Deuce",
         Printed(GameEventId::kStartingGame, "buffer hex \"01020500000044006500750063006500\"")},
    };
    LogIn();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the list makes each case's order check see only its own lines.
        client_.received.clear();
        SendText(c.sent, c.buddy);
        // 600 passes is 6 s of clock.
        ASSERT_TRUE(PumpUntilReceived(c.start, 600));
        // Gives the line's index, or the list size when the line is absent.
        const auto at = [this](const std::string& line) {
            return std::find(client_.received.begin(), client_.received.end(), line) - client_.received.begin();
        };
        ASSERT_TRUE(client_.Has(placed));
        EXPECT_LT(at(placed), at(c.start)) << "the placement comes first";
        // Each case must bring exactly one game start.
        EXPECT_EQ(client_.Count(c.start), 1u);
    }
}

// A script of its own: local event ids sent by a client are refused, "once" rules fire once.
class GameServerScriptedTest : public GameServerTest {
protected:
    const char* ScriptText() const override {
        // The once rule answers the first QuickChat with its own int through echo; later
        // QuickChats fall through to the next rule. The 0x800003 rule targets the id the client
        // then sends as Established.
        return "on established: send RequestLogin bare\n"
               "once QuickChat: send QuickChat int echo\n"
               "on QuickChat: send PartnerLeft bare\n"
               "on 0x800003: send BuddyDisconnected bare\n"
               "on EnterQueue: every 100 send WaitTime bare\n"
               "on QuitGame: stop; after 200 send ExitQueue bare\n";
    }
};

TEST_F(GameServerScriptedTest, OnceRulesFireOnceAndClientsCannotSendTheConnectionsOwnEvents) {
    ASSERT_TRUE(PumpUntilReceived(Printed(GameEventId::kRequestLogin, "bare")));
    SendInt(GameEventId::kQuickChat, 4);
    ASSERT_TRUE(PumpUntilReceived(Printed(GameEventId::kQuickChat, "int 4")));
    SendInt(GameEventId::kQuickChat, 5);
    ASSERT_TRUE(PumpUntilReceived(Printed(GameEventId::kPartnerLeft, "bare")));
    // The once rule did not fire again, so 5 was never echoed.
    EXPECT_FALSE(client_.Has(Printed(GameEventId::kQuickChat, "int 5")));
    // Established is the connection's own event. The server drops it and records why, so the
    // 0x800003 rule never runs.
    SendBare(GameEventId::kEstablished);
    PumpFor(500);
    EXPECT_FALSE(client_.Has(Printed(GameEventId::kBuddyDisconnected, "bare")));
    EXPECT_TRUE(Recorded("1 dropped 0x800003: a local event id"));
}

TEST_F(GameServerScriptedTest, AStopCancelsWhatWasScheduledBeforeItButNotWhatFollowsInItsRule) {
    ASSERT_TRUE(PumpUntilReceived(Printed(GameEventId::kRequestLogin, "bare")));
    SendInt(GameEventId::kEnterQueue, 1);
    PumpFor(1000);
    // A 100 ms period over 1 s of passes; the bound of 8 leaves slack.
    ASSERT_GE(client_.Count(Printed(GameEventId::kWaitTime, "bare")), 8u);
    // stop cancels the repeating WaitTime. The "after 200" ExitQueue comes after the stop in the
    // same rule and still arrives.
    SendBare(GameEventId::kQuitGame);
    ASSERT_TRUE(PumpUntilReceived(Printed(GameEventId::kExitQueue, "bare")));
    const std::size_t repeats = client_.Count(Printed(GameEventId::kWaitTime, "bare"));
    PumpFor(1000);
    // No WaitTime arrives after the stop.
    EXPECT_EQ(client_.Count(Printed(GameEventId::kWaitTime, "bare")), repeats);
}

TEST(GameServerLimits, AClientBeyondTheLimitIsToldTooManyConnections) {
    gameserver::RegisterServerClasses();
    // The test gets its own clock and server because it uses more clients than the fixture has.
    halvorn::test::NetTestClock clock(7000000);
    std::ostringstream record;
    ServerScript script;
    std::string error;
    ASSERT_TRUE(ServerScript::Parse("on established: send RequestLogin bare", &script, &error)) << error;
    GameServer server(std::move(script), record);
    GameServer::Options options;
    options.key = halvorn::test::TestServerKey();
    options.puzzleDifficulty = 0;
    ASSERT_TRUE(server.Start(options, &error)) << error;

    // One client more than the limit.
    constexpr std::size_t kClients = GameServer::kMaxClients + 1;
    std::vector<std::unique_ptr<RecordingClient>> clients;
    std::vector<HNet::RefPtr<HNet::NetInterface>> interfaces;
    std::vector<HNet::RefPtr<GameConnection>> connections;
    // Each client gets its own interface and connection, all pinned to the same server key.
    for (std::size_t i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<RecordingClient>());
        interfaces.push_back(new HNet::NetInterface(HNet::SocketAddress(HNet::IPProtocol, HNet::Localhost, 0)));
        interfaces.back()->setAllowsConnections(false);
        interfaces.back()->setPinnedServerKey(halvorn::test::TestServerKey()->getPublicKey().bytes());
        connections.push_back(new GameConnection());
        connections.back()->setReceiver(clients.back().get());
        connections.back()->connect(interfaces.back().get(), server.Address(), true, false);
    }
    // Settled once every client holds either the login request or the TooManyConnections refusal.
    const auto settled = [&] {
        return std::all_of(clients.begin(), clients.end(), [](const auto& c) {
            return c->Has(Printed(GameEventId::kRequestLogin, "bare")) ||
                   c->Has(Printed(GameEventId::kDisconnected, "string \"TooManyConnections\""));
        });
    };
    // At most 2000 passes, which is 20 s of clock.
    for (int pass = 0; pass < 2000 && !settled(); ++pass) {
        server.Pump();
        for (const auto& i : interfaces) {
            i->receivePackets();
            i->processConnections();
        }
        clock.Advance(10);
    }
    ASSERT_TRUE(settled()) << record.str();
    // Exactly one client is refused, and exactly kMaxClients connections stay established.
    EXPECT_EQ(std::count_if(clients.begin(), clients.end(),
                            [](const auto& c) {
                                return c->Has(Printed(GameEventId::kDisconnected, "string \"TooManyConnections\""));
                            }),
              1);
    EXPECT_EQ(std::count_if(connections.begin(), connections.end(), [](const auto& c) { return c->isEstablished(); }),
              static_cast<std::ptrdiff_t>(GameServer::kMaxClients));
    connections.clear();
    interfaces.clear();
}

// --- The program's command line ------------------------------------------------------------------

int RunProgram(std::vector<std::string> args, std::string* out, std::string* err) {
    // The program name takes argv[0], as a real command line would have.
    args.insert(args.begin(), "gameserver");
    // The pointers stay valid because args is not changed after this loop.
    std::vector<const char*> argv;
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    std::ostringstream o;
    std::ostringstream e;
    // stop is already set, so a run that starts the server returns rather than serving on;
    // StartsWithAKeyFile relies on this and expects exit 0.
    volatile std::sig_atomic_t stop = 1;
    const int code = gameserver::RunGameServer(static_cast<int>(argv.size()), argv.data(), o, e, &stop);
    *out = o.str();
    *err = e.str();
    return code;
}

TEST(GameServerProgram, AMalformedScriptFileIsRefusedWithItsLineAndReason) {
    halvorn::test::TempDir dir;
    const std::string path = dir.File("bad.script");
    std::ofstream(path) << "on established: send RequestLogin bare\non Login: send RequestLogin buffr\n";
    std::string out;
    std::string err;
    // --check exits 2, and the message carries the file name, line and reason.
    EXPECT_EQ(RunProgram({"--check", path}, &out, &err), 2);
    EXPECT_NE(err.find("bad.script: line 2: unknown payload kind \"buffr\""), std::string::npos) << err;
    // The key path here is the bad script. Exit 2 and the line number show the script was refused;
    // a bad key alone exits 1, as BadOptionsAndKeysAreRefused shows.
    EXPECT_EQ(RunProgram({"--key", path, "--script", path}, &out, &err), 2);
    EXPECT_NE(err.find("line 2"), std::string::npos) << err;

    const std::string good = dir.File("good.script");
    std::ofstream(good) << ServerScript::DefaultText();
    // The default text saved to a file checks clean, with exit 0.
    EXPECT_EQ(RunProgram({"--check", good}, &out, &err), 0) << err;
}

TEST(GameServerProgram, StartsWithAKeyFileAndWritesItsRecordFile) {
    halvorn::test::TempDir dir;
    const std::string keyFile = dir.File("server.key");
    {
        // The key file holds the test key's private bytes, written raw.
        const auto blob = halvorn::test::TestServerKey()->getPrivateKey().bytes();
        std::ofstream(keyFile, std::ios::binary)
            .write(reinterpret_cast<const char*>(blob.data()), static_cast<std::streamsize>(blob.size()));
    }
    const std::string recordFile = dir.File("record.txt");
    std::string out;
    std::string err;
    ASSERT_EQ(RunProgram({"--key", keyFile, "--port", "0", "--record", recordFile, "--puzzle", "0"}, &out, &err), 0)
        << err;
    EXPECT_EQ(out.rfind("listening 127.0.0.1:", 0), 0u) << out;
    // The record file holds exactly what was printed to standard output.
    EXPECT_EQ(halvorn::test::TempDir::Read(recordFile), out);
}

TEST(GameServerProgram, BadOptionsAndKeysAreRefused) {
    halvorn::test::TempDir dir;
    const std::string notAKey = dir.File("not.key");
    std::ofstream(notAKey) << "hello";
    struct Case {
        std::vector<std::string> args;
        int code;
        const char* error;
    };
    // Usage and range errors exit 2; key files that are missing or unreadable exit 1 and name the
    // file. Each message is matched as a substring of err.
    const Case cases[] = {
        {{}, 2, "--key <key file> is needed"},
        {{"--key"}, 2, "usage:"},
        {{"--key", notAKey, "--port", "70000"}, 2, "--port takes 0 to 65535"},
        {{"--key", notAKey, "--puzzle", "27"}, 2, "--puzzle takes 0 to 26"},
        {{"--key", notAKey, "--bogus", "1"}, 2, "usage:"},
        {{"--key", notAKey, "--built-in", "nasty"}, 2, "--built-in takes road or hostile"},
        {{"--print-script", "nasty"}, 2, "usage:"},
        {{"--key", dir.File("missing.key")}, 1, "missing.key"},
        {{"--key", notAKey}, 1, "not.key"},
        {{"--check", dir.File("missing.script")}, 2, "cannot read"},
    };
    for (const Case& c : cases) {
        std::string out;
        std::string err;
        EXPECT_EQ(RunProgram(c.args, &out, &err), c.code) << err;
        EXPECT_NE(err.find(c.error), std::string::npos) << err;
    }
}

}  // namespace

}  // namespace game_server_test
