// The network front and the online world against a hostile test game server: once the mission is
// loaded the server's built-in hostile script sends world messages that are malformed, out of
// range or aimed at what a server must not touch (the crafts themselves, the connection's own
// news, the client's own events). None of them changes the world, the scores or the course of
// the mission. The server runs as its own program (tools/gameserver) with a key made here.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "game/world/flow/MissionFlow.h"
#include "game/world/mission/Region.h"
#include "game/world/objects/BaseObj.h"
#include "game/world/objects/PlayerObj.h"
#include "net/game/NetHandler.h"
#include "tests/support/MissionServerFixture.h"

namespace hostile_server_test {

namespace {

#ifdef HALVORN_GAMESERVER_PROGRAM
constexpr const char* kHostileServer = HALVORN_GAMESERVER_PROGRAM;
#else
constexpr const char* kHostileServer = nullptr;
#endif

// The handles of the sample multiplayer world the hostile script names.
constexpr std::uint16_t kLocalHandle = 13;
constexpr std::uint16_t kPartnerHandle = 14;
constexpr std::uint16_t kLiveHandle = 6;

// What the hostile messages aim at, in the online world: the objects they name by handle, both
// crafts' scores, shields, spins and pick-up counts, and the mission's course.
struct HostileWorldView {
    std::vector<bool> named;  // each named handle: an object there, alive and not destroyed
    bool strays = false;      // any object at the handles the hostile batteries and shots ask for
    std::array<std::int32_t, 2> scores{};
    std::array<bool, 2> shielded{};
    std::array<bool, 2> spinning{};
    std::array<Region::ResultRecord, 2> results{};
    bool won = false;
    bool lost = false;
    bool playing = false;
};

HostileWorldView ViewOf(const Region& world, const std::vector<std::uint16_t>& handles) {
    HostileWorldView view;
    for (const std::uint16_t handle : handles) {
        const BaseObj* object = world.FindObjectByHandle(handle);
        view.named.push_back(object != nullptr && object->IsAlive() && !object->IsDestroyed());
    }
    for (std::uint16_t handle = 990; handle <= 999; ++handle) {
        view.strays = view.strays || world.FindObjectByHandle(handle) != nullptr;
    }
    for (std::int32_t place = 0; place < 2; ++place) {
        const PlayerObj* player = world.GetPlayer(place);
        if (player != nullptr) {
            view.scores[place] = player->GetScore();
            view.shielded[place] = player->GetShieldTimeLeft() > 0.0f;
            view.spinning[place] = player->IsSpinning();
        }
        if (const Region::ResultRecord* result = world.GetResultRecord(place)) {
            view.results[place] = *result;
        }
    }
    view.won = world.IsWon();
    view.lost = world.IsLossAnnounced() || world.IsLossRequested();
    view.playing = world.IsPlaying();
    return view;
}

class HostileServerTest : public halvorn::test::MissionServerFixture {
protected:
    HostileServerTest() : MissionServerFixture(kHostileServer) {}
};

TEST_F(HostileServerTest, MalformedAndHostileWorldMessagesChangeNothing) {
    // A game with a partner: the multiplayer mission, on the server's clock.
    globals_.createSecondPlayer = true;
    globals_.waitForServerSynchronization = true;
    ASSERT_TRUE(StartServer({"--run-time", "120", "--built-in", "hostile"}));
    Connect();
    ASSERT_TRUE(WaitFor([&] { return handler_->GetConnectionStatus() == NetHandler::StatusConnected; })) << Record();
    flow_.Enter();
    ASSERT_TRUE(WaitFor([&] { return flow_.GetWorld() != nullptr; })) << Record();
    EXPECT_EQ(flow_.GetKind(), MissionFlow::TIMELINE);
    Region& world = *flow_.GetWorld();
    ASSERT_TRUE(WaitFor([&] { return world.IsPlaying(); })) << Record();

    // The handles the hostile script names: the local craft, the partner's, a live object.
    const std::vector<std::uint16_t> handles = {kLocalHandle, kPartnerHandle, kLiveHandle};
    const HostileWorldView before = ViewOf(world, handles);
    ASSERT_EQ(before.named, (std::vector<bool>{true, true, true})) << "the handles name the sample world's objects";
    const std::size_t hudLines = screens_.GetHudTrace().size();

    // The burst, then the last (sound) message: web cam 3.
    ASSERT_TRUE(WaitFor([&] { return handler_->GetWebCamNumber() == 3; })) << Record();
    const HostileWorldView after = ViewOf(world, handles);
    EXPECT_EQ(after.named, before.named) << "the named objects live on";
    EXPECT_FALSE(after.strays) << "no battery or shot at the asked-for handles";
    EXPECT_EQ(after.scores, before.scores);
    EXPECT_EQ(after.shielded, before.shielded);
    EXPECT_EQ(after.spinning, before.spinning);
    EXPECT_TRUE(after.results == before.results) << "no pick-up or kill counted";
    EXPECT_EQ(after.won, before.won);
    EXPECT_EQ(after.lost, before.lost);
    EXPECT_EQ(after.playing, before.playing);
    EXPECT_EQ(Record().find("recv 0x800038"), std::string::npos) << "no hit reported: " << Record();
    for (std::size_t i = hudLines; i < screens_.GetHudTrace().size(); ++i) {
        EXPECT_NE(screens_.GetHudTrace()[i].rfind("0x800039", 0), 0u) << "no deduction shown";
    }
    EXPECT_EQ(handler_->GetConnectionStatus(), NetHandler::StatusConnected) << "a server's copy of the news is dropped";
    EXPECT_TRUE(std::isfinite(world.GetTime()));
    EXPECT_EQ(flow_.GetWorld(), &world) << "the mission runs on";
}

}  // namespace

}  // namespace hostile_server_test
