// The front-end module: the flow-state switch of each frame, the data lists it loads (music,
// sounds, play groups, version, promotion count), the volumes it reads from the settings, and what
// it writes into the settings before the application saves them at the end.

#include "game/screens/FrontEndModule.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/config/TGConfig.h"
#include "framework/data/TGXMLImporter.h"
#include "framework/files/TGBufferStream.h"
#include "framework/text/TGString.h"
#include "game/screens/FrontEndData.h"
#include "game/screens/online/BuddyList.h"
#include "game/screens/online/OnlineFront.h"
#include "game/screens/results/HighScores.h"
#include "tests/support/FakeScreenHost.h"
#include "tests/support/TempDir.h"
#include "tests/support/UILayoutFixture.h"

namespace front_end_module_test {

namespace {

using halvorn::test::FakeScreenHost;

// Wraps the XML text in a read-only buffer stream, opens an importer on it, runs the given reader
// and closes before returning that reader's result. The string is taken by value so the buffer
// stays alive for the whole read.
template <typename Read>
auto ReadXml(std::string xml, Read read) {
    TGBufferStream stream(static_cast<std::int32_t>(xml.size()), xml.data(), TGBufferStream::DIRECTION_READ, false);
    stream.SetName("list.xml");
    TGXMLImporter reader;
    EXPECT_TRUE(reader.OpenStream(stream, nullptr));
    auto result = read(reader);
    reader.Close();
    return result;
}

// A flow state that appends each Enter, Leave and Update to a shared log. Its ready flag is what
// Leave answers, so a test can hold back a switch away from it.
class LoggingState : public GameFlow {
public:
    LoggingState(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    void Enter() override { log_.push_back(name_ + " enter"); }
    bool Leave() override {
        log_.push_back(name_ + " leave");
        return ready;
    }
    void Update() override { log_.push_back(name_ + " update"); }
    bool ready = true;

private:
    std::string name_;
    std::vector<std::string>& log_;
};

// The module owns both states once they are set. The raw pointers are kept so the tests can flip
// ready after ownership has moved.
class FrontEndStates : public ::testing::Test {
protected:
    FakeScreenHost host;
    TGConfig config;
    // Members are built in declaration order, so host and config exist before the module that
    // takes them.
    FrontEndModule module{host, config};
    std::vector<std::string> log;
    LoggingState* mission = nullptr;
    LoggingState* menus = nullptr;

    void SetUp() override {
        auto missionState = std::make_unique<LoggingState>("mission", log);
        auto menuState = std::make_unique<LoggingState>("menus", log);
        mission = missionState.get();
        menus = menuState.get();
        module.SetState(FrontEndModule::kMissionState, std::move(missionState));
        module.SetState(FrontEndModule::kFrontEndState, std::move(menuState));
    }
};

// Two requests before one frame: only the later one takes effect, so the mission is never entered.
// The menus are entered and updated in that same frame.
TEST_F(FrontEndStates, TheLastRequestBeforeAFrameStarts) {
    module.RequestState(FrontEndModule::kMissionState);
    module.RequestState(FrontEndModule::kFrontEndState);
    module.OnIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"menus enter", "menus update"}));
    EXPECT_TRUE(module.IsCurrentState(FrontEndModule::kFrontEndState));
    EXPECT_FALSE(module.IsCurrentState(FrontEndModule::kMissionState));
    log.clear();
    module.OnIdle();
    EXPECT_EQ(log, std::vector<std::string>{"menus update"});
}

// Requesting the state that is already current, or an index with no state, leaves nothing pending.
// With ready false the switch is retried each frame, so Leave is logged once per frame until it
// agrees; only then is the mission entered and updated.
TEST_F(FrontEndStates, ASwitchWaitsUntilTheCurrentStateMayLeave) {
    module.RequestState(FrontEndModule::kFrontEndState);
    module.OnIdle();
    log.clear();
    module.RequestState(FrontEndModule::kFrontEndState);  // already current: nothing
    EXPECT_EQ(module.GetPendingState(), nullptr);
    module.RequestState(7);  // no such state: nothing
    EXPECT_EQ(module.GetPendingState(), nullptr);

    menus->ready = false;
    module.RequestState(FrontEndModule::kMissionState);
    module.OnIdle();
    EXPECT_EQ(log, std::vector<std::string>{"menus leave"});
    menus->ready = true;
    module.OnIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"menus leave", "menus leave", "mission enter", "mission update"}));
    EXPECT_TRUE(module.IsCurrentState(FrontEndModule::kMissionState));
}

// Scene 0 is switched to and faded out to nothing. The first frame after that still updates the
// mission, and the next one leaves it for the menus.
TEST_F(FrontEndStates, AMissionWhoseScreensFadedOutToNoneGivesWayToTheMenus) {
    module.RequestState(FrontEndModule::kMissionState);
    module.OnIdle();
    // The screen the mission starts on is still to come: the mission stays.
    module.OnIdle();
    EXPECT_EQ(module.GetPendingState(), nullptr);
    module.GetScreens().SwitchToScene(0);
    // At most 100 steps of 0.1 s each, ten seconds of screen time, for the transition to finish.
    for (int frame = 0; frame < 100 && !module.GetScreens().IsTransitionDone(); ++frame) {
        module.GetScreens().Update(0.1f);
    }
    ASSERT_TRUE(module.GetScreens().IsTransitionDone());
    log.clear();
    module.OnIdle();
    module.OnIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"mission update", "mission leave", "menus enter", "menus update"}));
    EXPECT_TRUE(module.IsCurrentState(FrontEndModule::kFrontEndState));
    // The menus with no screen shown ask for nothing.
    log.clear();
    module.OnIdle();
    EXPECT_EQ(module.GetPendingState(), nullptr);
}

// The pointer is free in the menus and under a dialog over the HUD, but not while flying on the
// HUD itself or with no state at all.
TEST_F(FrontEndStates, ThePointerIsFreeInTheMenusAndOverTheHudButNotOnIt) {
    module.GetScreens().CreateScreens();
    EXPECT_FALSE(module.IsPointerFree());  // no state yet
    module.RequestState(FrontEndModule::kFrontEndState);
    module.OnIdle();
    EXPECT_TRUE(module.IsPointerFree());

    module.RequestState(FrontEndModule::kMissionState);
    module.OnIdle();
    EXPECT_FALSE(module.IsPointerFree());  // no screen shown
    module.GetScreens().ShowNow(SceneManager::HUD);
    EXPECT_FALSE(module.IsPointerFree());  // flying: the pointer steers
    // A lost connection's dialog over the HUD must be clickable where its buttons are.
    module.GetScreens().ShowNow(SceneManager::SERVER_DISCONNECT);
    ASSERT_EQ(module.GetScreens().GetTopSceneIndex(), SceneManager::SERVER_DISCONNECT);
    EXPECT_TRUE(module.IsPointerFree());
    module.GetScreens().Shutdown();  // the screens leave while the mission state still exists
}

// Entries without a Filename are dropped. The beat defaults to 0.5 and streamed to true, and a
// music file that does not exist yields an empty list.
TEST(FrontEndLists, MusicNeedsNameAndFileAndDefaultsItsBeat) {
    const std::vector<MusicEntry> music = ReadXml(
        "<Musics>"
        "<Music><Name>FrontMusic</Name><Filename>music/front.wav</Filename></Music>"
        "<Music><Name>OnlyName</Name></Music>"
        "<Music><Name>LoadMusic</Name><Filename>music/load.wav</Filename><Beat>2.25</Beat>"
        "<Streamed>false</Streamed></Music>"
        "</Musics>",
        [](TGDataReader& reader) { return ReadMusicList(reader); });
    ASSERT_EQ(music.size(), 2u);
    EXPECT_EQ(music[0].name, "FrontMusic");
    EXPECT_FLOAT_EQ(music[0].beat, 0.5f);
    EXPECT_TRUE(music[0].streamed);
    EXPECT_EQ(music[1].fileName, "music/load.wav");
    EXPECT_FLOAT_EQ(music[1].beat, 2.25f);
    EXPECT_FALSE(music[1].streamed);
    EXPECT_TRUE(ReadMusicFile("no/such/music.xml").empty());
}

// Sounds without a Name are dropped, and a missing MaxDistance reads as -1. A play-group sound
// needs both a Name and a Chance, and a group without a Name is dropped whole.
TEST(FrontEndLists, SoundsKeepDefaultDistancesAndPlayGroupsNeedNameAndChance) {
    const std::vector<SoundEntry> sounds = ReadXml(
        "<Sounds>"
        "<Sound><Name>ButtonClick</Name><Filename>sounds/click.wav</Filename>"
        "<InterfaceSound>true</InterfaceSound></Sound>"
        "<Sound><Name>Boom</Name><Filename>sounds/boom.wav</Filename><MinDistance>5</MinDistance></Sound>"
        "<Sound><Filename>sounds/nameless.wav</Filename></Sound>"
        "</Sounds>",
        [](TGDataReader& reader) { return ReadSoundList(reader); });
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_TRUE(sounds[0].interfaceSound);
    EXPECT_FALSE(sounds[1].interfaceSound);
    EXPECT_FLOAT_EQ(sounds[1].minDistance, 5.0f);
    EXPECT_FLOAT_EQ(sounds[1].maxDistance, -1.0f);

    const std::vector<PlayGroupEntry> groups = ReadXml(
        "<PlayGroups><PlayGroup><Name>Hits</Name>"
        "<Sound><Name>Boom</Name><Chance>0.25</Chance></Sound>"
        "<Sound><Name>NoChance</Name></Sound>"
        "<Sound><Chance>0.5</Chance></Sound>"
        "</PlayGroup><PlayGroup><Sound><Name>Orphan</Name><Chance>1</Chance></Sound></PlayGroup></PlayGroups>",
        [](TGDataReader& reader) { return ReadPlayGroupList(reader); });
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].name, "Hits");
    ASSERT_EQ(groups[0].sounds.size(), 1u);
    EXPECT_FLOAT_EQ(groups[0].sounds[0].chance, 0.25f);
}

// The version is only read under a Build root; any other root gives an empty string. The promotion
// count is held to 0..64, so -4 becomes 0 and 99999 becomes 64.
TEST(FrontEndLists, VersionAndPromotionCountComeFromTheirRoots) {
    EXPECT_EQ(ReadXml("<Build><Version>1.2.3</Version></Build>",
                      [](TGDataReader& reader) { return ReadVersionText(reader); }),
              "1.2.3");
    EXPECT_EQ(
        ReadXml("<Other><Version>1</Version></Other>", [](TGDataReader& reader) { return ReadVersionText(reader); }),
        "");
    EXPECT_EQ(ReadXml("<QuitPromo><NumScreens>2</NumScreens></QuitPromo>",
                      [](TGDataReader& reader) { return ReadPromoCount(reader); }),
              2);
    EXPECT_EQ(ReadXml("<QuitPromo><NumScreens>-4</NumScreens></QuitPromo>",
                      [](TGDataReader& reader) { return ReadPromoCount(reader); }),
              0);
    EXPECT_EQ(ReadXml("<QuitPromo><NumScreens>99999</NumScreens></QuitPromo>",
                      [](TGDataReader& reader) { return ReadPromoCount(reader); }),
              64);
}

// With nothing in the settings each volume is full. Values are read as tenths and held to 0..1: 3
// gives 0.3, 40 gives 1.0 and -2 gives 0.0. The difficulty is taken as stored.
TEST(FrontEndSettings, VolumesDefaultToFullAndAreHeldToTheirRange) {
    FakeScreenHost host;
    TGConfig config;
    FrontEndModule module(host, config);
    module.ReadSettings();
    EXPECT_FLOAT_EQ(host.effectsVolume, 1.0f);
    EXPECT_FLOAT_EQ(host.voiceVolume, 1.0f);
    EXPECT_FLOAT_EQ(host.musicVolume, 1.0f);

    config.SetInt("Sound", "SFXVolume", 3);
    config.SetInt("Sound", "VoiceVolume", 40);
    config.SetInt("Sound", "MusicVolume", -2);
    config.SetInt("GameSetting", "Difficulty", 2);
    module.ReadSettings();
    EXPECT_NEAR(host.effectsVolume, 0.3f, 1e-6f);
    EXPECT_FLOAT_EQ(host.voiceVolume, 1.0f);
    EXPECT_FLOAT_EQ(host.musicVolume, 0.0f);
    EXPECT_EQ(module.GetDifficulty(), 2);
}

// The application saves the settings file after the modules stop and before they shut down: by
// then the buddy list (written when the connection ends) and the high scores are in the settings.
TEST(FrontEndSettings, StoppingPutsTheBuddyListAndTheHighScoresIntoTheSettings) {
    // A temporary working folder and a scoped UI state keep whatever Start loads or writes out of
    // the real folders.
    halvorn::test::TempDir folder;
    halvorn::test::ScopedWorkingDir inFolder(folder.Path());
    halvorn::test::ScopedUIState ui;
    FakeScreenHost host;
    TGConfig config;
    FrontEndModule module(host, config);
    module.Start();
    ASSERT_NE(module.GetOnline(), nullptr);
    BuddyList& buddies = module.GetOnline()->GetBuddies();
    buddies.Load(TGString("Maverick"));
    ASSERT_TRUE(buddies.Add(TGString("Zed")));
    module.GetHighScores().Insert(2, TGString("Bolt"), 52000, false);

    // Stop writes the buddies into a section named after the callsign, as Buddy0 onward. High
    // scores go in as HS<field><table>_<slot>, so table 2, slot 0 becomes HSValid2_0 and
    // HSScore2_0.
    module.Stop();
    const TGString* buddy = config.GetString("Maverick", "Buddy0");
    ASSERT_NE(buddy, nullptr);
    EXPECT_EQ(*buddy, TGString("Zed"));
    EXPECT_EQ(config.GetInt("HighScores", "HSValid2_0"), 1);
    EXPECT_EQ(config.GetInt("HighScores", "HSScore2_0"), 52000);
    module.Shutdown();
}

// Closing Options re-reads the front end's settings; the tables the server sent this run are in
// the settings by then, so the re-read keeps them (names, scores, order and the own-entry flags)
// instead of bringing back the last run's.
TEST(FrontEndSettings, ReReadingTheSettingsKeepsTheTablesTheServerSentThisRun) {
    FakeScreenHost host;
    TGConfig config;
    // Last run's table 0, as the settings file held it.
    config.SetString("HighScores", "HSName0_0", TGString("Old"));
    config.SetInt("HighScores", "HSScore0_0", 90000);
    config.SetInt("HighScores", "HSValid0_0", 1);
    config.SetString("HighScores", "HSName0_1", TGString("Older"));
    config.SetInt("HighScores", "HSScore0_1", 80000);
    config.SetInt("HighScores", "HSValid0_1", 1);
    FrontEndModule module(host, config);
    HighScores& scores = module.GetHighScores();
    // The first read loads the old table; the clear and the inserts that follow stand for this
    // run's server message.
    module.ReadSettings();
    // The server's table 0 of this run, the way its message lays it in: cleared, then each entry.
    scores.ClearTable(0);
    scores.Insert(0, TGString("Bolt"), 52000, 0);
    scores.Insert(0, TGString("Maverick"), 41000, 1);
    // This second read must find this run's entries in the settings rather than restore Old and
    // Older.
    module.ReadSettings();
    const HighScores::Table* table = scores.GetTable(0);
    ASSERT_NE(table, nullptr);
    const struct {
        const char* name;
        std::int32_t score;
        std::uint8_t flag;
    } expected[] = {{"Bolt", 52000, 0}, {"Maverick", 41000, 1}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const HighScores::Entry& entry = (*table)[i];
        EXPECT_EQ(entry.name, TGString(expected[i].name)) << i;
        EXPECT_EQ(entry.score, expected[i].score) << i;
        EXPECT_EQ(entry.valid, 1) << i;
        EXPECT_EQ(entry.flag, expected[i].flag) << i;
    }
    // Two entries came from the server, so the third slot is invalid both in the table and in the
    // settings.
    EXPECT_EQ((*table)[2].valid, 0);
    EXPECT_EQ(config.GetInt("HighScores", "HSValid0_2"), 0);
}

}  // namespace

}  // namespace front_end_module_test
