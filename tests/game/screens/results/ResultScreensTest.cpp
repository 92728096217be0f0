// The screens after a mission on the sample front end's layouts, without a server: the awards a
// result earns and their record, the debriefing online (results, award dialog, statistics) and
// in training (personal bests), the score wait, the waiting screen's time text and the queue
// details the lobby hands on.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "framework/config/TGConfig.h"
#include "framework/data/TGStringTable.h"
#include "game/screens/SceneManager.h"
#include "game/screens/ScreenFactory.h"
#include "game/screens/StatisticsPing.h"
#include "game/screens/front/BrowserDialog.h"
#include "game/screens/front/TitleScreen.h"
#include "game/screens/online/Lobby.h"
#include "game/screens/online/OnlineFront.h"
#include "game/screens/online/Waiting.h"
#include "game/screens/results/AwardDialog.h"
#include "game/screens/results/AwardEvaluator.h"
#include "game/screens/results/Debriefing.h"
#include "game/screens/results/WaitForScore.h"
#include "game/screens/results/WinLoss.h"
#include "game/world/Globals.h"
#include "game/world/flow/DebriefingRecord.h"
#include "net/game/GameConnectionEvent.h"
#include "net/game/NetHandler.h"
#include "tests/support/ScreenTestRig.h"
#include "ui/UIString.h"

namespace result_screens_test {

namespace {

// Index n - 1 holds the threshold for award n: the win flag, team score, own score, aliens and
// batteries. Result(0, 0, 0, 31, true) therefore earns awards 1 (won) and 5 (31 >= 30 batteries).
constexpr std::int32_t kThresholds[AwardEvaluator::kAwardCount] = {1, 100000, 50000, 10, 30};

// Sets only the fields the awards look at. Every other field keeps the value a default LastResult
// holds.
HighScores::LastResult Result(std::int32_t team, std::int32_t score, std::int32_t aliens, std::int32_t batteries,
                              bool won) {
    HighScores::LastResult result;
    result.teamScore = team;
    result.yourScore = score;
    result.yourAliens = aliens;
    result.yourBatteries = batteries;
    result.missionWon = won ? 1 : 0;
    return result;
}

// Checks the exact award list in ascending order, including empty lists, for each case.
TEST(AwardEvaluatorTest, EachAwardIsEarnedAtItsThreshold) {
    struct Case {
        HighScores::LastResult result;
        std::vector<std::int32_t> awards;
    };
    // The second case puts each value one below its threshold and the mission is lost, so it earns
    // nothing. The third puts each exactly at its threshold and earns all five.
    const Case cases[] = {
        {Result(0, 0, 0, 0, false), {}},
        {Result(99999, 49999, 9, 29, false), {}},
        {Result(100000, 50000, 10, 30, true), {1, 2, 3, 4, 5}},  // each exactly at its threshold
        {Result(150000, 100, 12, 3, false), {2, 4}},
        {Result(0, 0, 0, 31, true), {1, 5}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AwardEvaluator::Evaluate(c.result, kThresholds), c.awards)
            << "team " << c.result.teamScore << " score " << c.result.yourScore;
    }
}

// Award 1 is set to 1 even though it already held 1. Every other listed award is counted up: 4
// becomes 5, and a missing WonAward5 becomes 1. Numbers 0 and 6 lie outside 1..5 and write no key,
// and 3 is not listed.
TEST(AwardEvaluatorTest, RecordSetsTheWinAndCountsTheOthers) {
    TGConfig config;
    config.SetInt("Ace", "WonAward1", 1);
    config.SetInt("Ace", "WonAward2", 4);
    AwardEvaluator::Record(config, "Ace", {1, 2, 5, 0, 6});
    EXPECT_EQ(config.GetInt("Ace", "WonAward1"), 1);
    EXPECT_EQ(config.GetInt("Ace", "WonAward2"), 5);
    EXPECT_EQ(config.GetInt("Ace", "WonAward5"), 1);  // missing counted as 0
    EXPECT_FALSE(config.HasKey("Ace", "WonAward3"));
    EXPECT_FALSE(config.HasKey("Ace", "WonAward0"));
    EXPECT_FALSE(config.HasKey("Ace", "WonAward6"));
}

// A front whose connection stands, for a player with a callsign.
class StandingFront : public OnlineFront {
public:
    using OnlineFront::OnlineFront;
    // The flag is public so a test can drop the connection before the debriefing enters.
    bool IsConnected() const override { return connected; }
    TGString GetOwnCallsign() override { return TGString(u"Ace"); }
    bool connected = true;
};

// Builds every scene these tests move between on the rig's screens. It saves and restores the
// globals, the award thresholds and the ping sender, and clears the debriefing record before and
// after each test.
class ResultScreens : public halvorn::test::ScreenTestRig {
protected:
    void SetUp() override {
        ScreenTestRig::SetUp();
        // Each index gets the factory's real screen, so a request to move to any of them finds a
        // scene.
        for (const std::int32_t index :
             {SceneManager::TITLE_SCREEN, SceneManager::LOBBY, SceneManager::WAITING, SceneManager::AWARD_DIALOG,
              SceneManager::DEBRIEFING, SceneManager::WAIT_FOR_SCORE, SceneManager::WIN_LOSS,
              SceneManager::BROWSER_DIALOG}) {
            screens().SetScene(index, CreateScreen(index, screens()));
        }
        screens().SetFrontEnd(&module);
        screens().SetOnline(&online);
        online.SetNetHandler(&net);
        // Collects each statistics moment in the order it is sent, so tests can compare the whole
        // sequence.
        previousPinger_ = statistics_ping::SetSender([this](const char* moment) { pings.emplace_back(moment); });
        online_ = Globals::Instance().waitForServerSynchronization;
        partnered_ = Globals::Instance().partnered;
        // The thresholds are saved because OnlineResult and some tests overwrite them. TearDown
        // copies them back.
        std::copy(std::begin(Globals::Instance().awardThreshold), std::end(Globals::Instance().awardThreshold),
                  thresholds_);
        // Cleared before and after each test, so training figures from one test never reach
        // another.
        DebriefingRecord::Instance().Clear();
    }
    void TearDown() override {
        ScreenTestRig::TearDown();
        statistics_ping::SetSender(previousPinger_);
        Globals::Instance().waitForServerSynchronization = online_;
        Globals::Instance().partnered = partnered_;
        std::copy(std::begin(thresholds_), std::end(thresholds_), Globals::Instance().awardThreshold);
        DebriefingRecord::Instance().Clear();
    }

    std::u16string StringOf(std::int32_t index, const char* name) {
        const auto* text = dynamic_cast<const UIString*>(screens().GetScene(index)->FindControl(name));
        return text != nullptr ? text->GetText() : u"<none>";
    }
    // Looks the key up in the scene's own string table, so expectations follow the data. A missing
    // table or an empty buffer yields an empty string.
    std::u16string KeyText(std::int32_t index, const char* key) {
        const TGStringTable* table = screens().GetScene(index)->GetStringTable();
        const TGString& text = table != nullptr ? table->Lookup(key).text : TGString();
        return text.GetBuffer() != nullptr
                   ? std::u16string(text.GetBuffer(), static_cast<std::size_t>(text.GetLength()))
                   : std::u16string();
    }
    // A missing control counts as hidden.
    bool Hidden(std::int32_t index, const char* name) {
        const UIControl* control = screens().GetScene(index)->FindControl(name);
        return control == nullptr || control->IsHidden();
    }
    // Puts the screens in online mode and sets the thresholds for awards 2 to 5. Index 0, the win
    // threshold, keeps its saved value, which is why the won-game test sets it itself.
    void OnlineResult(const HighScores::LastResult& result) {
        Globals::Instance().waitForServerSynchronization = true;
        Globals::Instance().awardThreshold[1] = 100000;
        Globals::Instance().awardThreshold[2] = 50000;
        Globals::Instance().awardThreshold[3] = 10;
        Globals::Instance().awardThreshold[4] = 30;
        module.GetHighScores().GetLastResult() = result;
    }
    AwardDialog& Dialog() { return *static_cast<AwardDialog*>(screens().GetScene(SceneManager::AWARD_DIALOG)); }

    bool online_ = false;
    bool partnered_ = false;
    std::int32_t thresholds_[AwardEvaluator::kAwardCount] = {};
    statistics_ping::Sender previousPinger_;
    std::vector<std::string> pings;
    // The front and the net handler are built from the rig's module. The handler's hooks point at
    // the module's high scores, which is where OnlineResult writes.
    StandingFront online{module.GetScreens(), config};
    NetHandler net{NetHandler::Hooks{nullptr, nullptr, &module.GetHighScores(), nullptr}};
};

// Team 150000 >= 100000 earns award 2 and 12 aliens >= 10 earns award 4. A score of 2000, 5
// batteries and the loss earn neither 3, 5 nor 1.
TEST_F(ResultScreens, AwardsTwoAndFourShowInTurnAndCountOnceForTheGame) {
    HighScores::LastResult result = Result(150000, 2000, 12, 5, false);
    result.buddyScore = 1500;
    result.batteryTotal = 40;
    result.alienTotal = 20;
    OnlineResult(result);
    Show<Debriefing>(SceneManager::DEBRIEFING);
    EXPECT_EQ(StringOf(SceneManager::DEBRIEFING, "TeamScoreString"), u"150000");
    EXPECT_EQ(StringOf(SceneManager::DEBRIEFING, "YourBatteriesString"), u"5 / 40");
    EXPECT_EQ(StringOf(SceneManager::DEBRIEFING, "YourMoteString"), u"12 / 20");
    EXPECT_EQ(StringOf(SceneManager::DEBRIEFING, "YourNameString"), u"Ace");
    EXPECT_TRUE(Hidden(SceneManager::DEBRIEFING, "Rider1ScoreString"));  // no riders in the result
    EXPECT_TRUE(Hidden(SceneManager::DEBRIEFING, "PrintButton"));        // lost: no certificate
    // Only FinishGame is sent: a lost game sends no certificate ping.
    EXPECT_EQ(pings, (std::vector<std::string>{"FinishGame"}));

    ASSERT_TRUE(screens().IsShown(SceneManager::AWARD_DIALOG));
    EXPECT_EQ(Dialog().GetShownAward(), 2);
    // Compared with the dialog's string table entries, so the test holds whatever text the data
    // gives.
    EXPECT_EQ(StringOf(SceneManager::AWARD_DIALOG, "AwardString"), KeyText(SceneManager::AWARD_DIALOG, "adAward2"));
    EXPECT_EQ(StringOf(SceneManager::AWARD_DIALOG, "AwardDescString"),
              KeyText(SceneManager::AWARD_DIALOG, "adAward2Desc"));
    Dialog().Next();  // "BackButton"
    EXPECT_EQ(Dialog().GetShownAward(), 4);
    EXPECT_EQ(StringOf(SceneManager::AWARD_DIALOG, "AwardString"), KeyText(SceneManager::AWARD_DIALOG, "adAward4"));
    Dialog().Next();
    // The update after the last Next carries out the dialog's closing request.
    screens().Update();
    EXPECT_FALSE(screens().IsShown(SceneManager::AWARD_DIALOG));
    EXPECT_EQ(screens().GetTopSceneIndex(), SceneManager::DEBRIEFING);

    // Counted once each, in the player's section of the file written.
    EXPECT_EQ(config.GetInt("Ace", "WonAward2"), 1);
    EXPECT_EQ(config.GetInt("Ace", "WonAward4"), 1);
    EXPECT_FALSE(config.HasKey("Ace", "WonAward3"));
    TGConfig saved;
    // The awards are also written to config.cfg in the working folder, and reloading that file
    // shows the same counts.
    ASSERT_TRUE(saved.Load("config.cfg"));
    EXPECT_EQ(saved.GetInt("Ace", "WonAward2"), 1);
    EXPECT_EQ(saved.GetInt("Ace", "WonAward4"), 1);

    // Showing the same game's debriefing again records nothing and opens no dialog.
    auto& debriefing = *static_cast<Debriefing*>(screens().GetScene(SceneManager::DEBRIEFING));
    // Leaving and entering again without ExpectNewResult counts nothing and requests no dialog.
    debriefing.Leave();
    debriefing.Enter(screens().GetCamera());
    EXPECT_EQ(config.GetInt("Ace", "WonAward2"), 1);
    EXPECT_TRUE(screens().GetRequests().empty());
    // The next game's result counts again.
    debriefing.Leave();
    // ExpectNewResult lets the next entry count again, so each award goes from 1 to 2.
    debriefing.ExpectNewResult();
    debriefing.Enter(screens().GetCamera());
    EXPECT_EQ(config.GetInt("Ace", "WonAward2"), 2);
    EXPECT_EQ(config.GetInt("Ace", "WonAward4"), 2);
}

TEST_F(ResultScreens, AWonGameOffersTheCertificateAndWithoutAwardsNoDialogOpens) {
    // OnlineResult leaves the win threshold alone, so this test sets it to make a won game earn
    // award 1.
    Globals::Instance().awardThreshold[0] = 1;
    HighScores::LastResult result = Result(10, 10, 0, 0, true);
    result.ridersPresent = 1;
    result.rider1Score = 7;
    result.madeHighScoreList = 1;
    OnlineResult(result);
    Show<Debriefing>(SceneManager::DEBRIEFING);
    EXPECT_FALSE(Hidden(SceneManager::DEBRIEFING, "PrintButton"));
    EXPECT_FALSE(Hidden(SceneManager::DEBRIEFING, "HighScoreListString"));
    EXPECT_EQ(StringOf(SceneManager::DEBRIEFING, "Rider1ScoreString"), u"7");
    // The certificate ping comes before FinishGame.
    EXPECT_EQ(pings, (std::vector<std::string>{"WinAwardCert", "FinishGame"}));
    EXPECT_TRUE(screens().IsShown(SceneManager::AWARD_DIALOG));  // award 1 only
    EXPECT_EQ(Dialog().GetAwards(), (std::vector<std::int32_t>{1}));
    // Printing opens the browser dialog in print mode.
    static_cast<Debriefing*>(screens().GetScene(SceneManager::DEBRIEFING))->Print();
    EXPECT_EQ(static_cast<BrowserDialog*>(screens().GetScene(SceneManager::BROWSER_DIALOG))->GetMode(),
              BrowserDialog::PRINT);
}

TEST_F(ResultScreens, WithoutAnAwardTheDialogIsNotRequested) {
    OnlineResult(Result(10, 10, 0, 0, false));
    Show<Debriefing>(SceneManager::DEBRIEFING);
    EXPECT_FALSE(screens().IsShown(SceneManager::AWARD_DIALOG));
    EXPECT_TRUE(screens().GetRequests().empty());
    EXPECT_FALSE(config.HasKey("Ace", "WonAward1"));
    EXPECT_EQ(pings, (std::vector<std::string>{"FinishGame"}));
}

// With no connection the debriefing moves to the title screen, sends no ping and records no award,
// even though award 2 is earned.
TEST_F(ResultScreens, AnOnlineDebriefingWithoutAConnectionGoesToTheTitle) {
    OnlineResult(Result(150000, 0, 0, 0, false));
    online.connected = false;
    Show<Debriefing>(SceneManager::DEBRIEFING);
    EXPECT_EQ(screens().GetTopSceneIndex(), SceneManager::TITLE_SCREEN);
    EXPECT_TRUE(pings.empty());
    EXPECT_FALSE(config.HasKey("Ace", "WonAward2"));
}

// Training mode. A score equal to the best of 500 is not new, while 4 batteries beat the best of 3
// and are stored. On the second entry, 501 beats 500 and is stored.
TEST_F(ResultScreens, ATrainingScoreAboveTheBestRaisesItAndOneEqualToItDoesNot) {
    Globals::Instance().waitForServerSynchronization = false;
    config.SetInt(Debriefing::kBestSection, "HighScore", 500);
    config.SetInt(Debriefing::kBestSection, "HighBattery", 3);
    DebriefingRecord& record = DebriefingRecord::Instance();
    record.score = 500;
    record.grabbedCells = 4;
    record.releasedCells = 9;
    record.filled = true;
    auto& debriefing = Show<Debriefing>(SceneManager::DEBRIEFING);
    EXPECT_FALSE(debriefing.IsNewHighScoreShown());
    EXPECT_TRUE(debriefing.IsNewHighBatteryShown());
    EXPECT_EQ(StringOf(SceneManager::DEBRIEFING, "YourScoreString"), u"500");
    EXPECT_EQ(StringOf(SceneManager::DEBRIEFING, "YourBatteriesString"), u"4 / 9");
    EXPECT_EQ(StringOf(SceneManager::DEBRIEFING, "HighScoreString"), u"500");
    EXPECT_EQ(StringOf(SceneManager::DEBRIEFING, "HighBatteryString"), u"4");
    EXPECT_EQ(config.GetInt(Debriefing::kBestSection, "HighBattery"), 4);
    EXPECT_FALSE(Hidden(SceneManager::DEBRIEFING, "BackSinglePlayerButton"));
    EXPECT_TRUE(pings.empty());
    EXPECT_EQ(host.music.back(), "FrontMusic");

    debriefing.Leave();
    record.score = 501;
    debriefing.Enter(screens().GetCamera());
    EXPECT_TRUE(debriefing.IsNewHighScoreShown());
    EXPECT_EQ(config.GetInt(Debriefing::kBestSection, "HighScore"), 501);
    // Going back to the title only makes the title screen pending.
    debriefing.BackToTitle();
    EXPECT_EQ(screens().GetPendingIndex(), SceneManager::TITLE_SCREEN);
}

// Training the instructions mission makes the win/loss screen wait for the score screen until
// statistics arrive.
TEST_F(ResultScreens, StatisticsArrivingUnderTheScoreWaitStartTheResultNextFrame) {
    OnlineResult(Result(0, 0, 0, 0, false));
    Show<TitleScreen>(SceneManager::TITLE_SCREEN).Choose(TitleScreen::INSTRUCTION);  // not a test mission
    auto& result = Show<WinLoss>(SceneManager::WIN_LOSS);
    ASSERT_TRUE(screens().IsShown(SceneManager::WAIT_FOR_SCORE));
    EXPECT_FALSE(result.IsResultPlaying());
    screens().Update();
    EXPECT_FALSE(result.IsResultPlaying());

    // Statistics handled between updates are picked up only by the next Update, not at once.
    net.HandleEndGameStat(EndGameStat{});  // the statistics arrive with this frame's packets
    EXPECT_FALSE(result.IsResultPlaying());
    screens().Update();  // the next frame
    EXPECT_TRUE(result.IsResultPlaying());
    screens().Update();
    EXPECT_FALSE(screens().IsShown(SceneManager::WAIT_FOR_SCORE));

    // A test mission never waits, connected as here.
    result.Leave();
    Show<TitleScreen>(SceneManager::TITLE_SCREEN).Choose(TitleScreen::TEST_MISSION);
    GameStart start;
    start.isStart = true;
    net.SendEnterQueue(1);          // the client waits for a game, so that its start counts
    net.HandleStartingGame(start);  // a new game: no statistics yet
    ASSERT_FALSE(net.IsGameOver());
    auto& again = Show<WinLoss>(SceneManager::WIN_LOSS);
    EXPECT_TRUE(again.IsResultPlaying());
    EXPECT_FALSE(screens().IsShown(SceneManager::WAIT_FOR_SCORE));
}

TEST_F(ResultScreens, AnyPartnerQueueShowsTheWaitTextBelowFifteenSecondsAndTheTimeFromThen) {
    auto& waiting = Show<Waiting>(SceneManager::WAITING);
    waiting.SetQueueMode(true);
    waiting.SetPartnerOptional(true);
    // 14.9 seconds is below fifteen, so the wait text from the string table is shown instead of a
    // time.
    net.HandleUpdateWaitTime(WaitTimes{14.9f, 45.0f});
    waiting.Update(0.1f);
    EXPECT_EQ(StringOf(SceneManager::WAITING, "TimeString"), KeyText(SceneManager::WAITING, "wtWaitForPartner"));
    net.HandleUpdateWaitTime(WaitTimes{15.0f, 45.0f});
    waiting.Update(0.1f);
    // The time text: 15 s and a quarter minute more, down to whole quarter minutes.
    EXPECT_EQ(StringOf(SceneManager::WAITING, "TimeString"), u"30 seconds");
}

TEST_F(ResultScreens, EnteringTheQueueHandsItsDetailsToTheWaitingScreen) {
    struct Case {
        std::int32_t launchMode;
        std::vector<std::uint8_t> bytes;  // the server's details; empty: a bare event
        bool partnerOptional;
    };
    // When present, the server's byte decides. Without it, LAUNCH_RANDOM gives an optional partner
    // and LAUNCH_OPTIONAL does not.
    const Case cases[] = {
        {Lobby::LAUNCH_OPTIONAL, {1}, true},  // the server's byte wins over the lobby's mode
        {Lobby::LAUNCH_RANDOM, {0}, false},
        {Lobby::LAUNCH_RANDOM, {}, true},  // no details: the lobby's own random flag
        {Lobby::LAUNCH_OPTIONAL, {}, false},
    };
    auto& waiting = *static_cast<Waiting*>(screens().GetScene(SceneManager::WAITING));
    for (const Case& c : cases) {
        auto& lobby = Show<Lobby>(SceneManager::LOBBY);
        lobby.SetLaunchMode(c.launchMode);
        // Queue mode and pings are reset for each case, so a true GetQueueMode and a single
        // EnterLine ping show that this case's HandleEnterQueue set them.
        waiting.SetQueueMode(false);
        pings.clear();
        GameConnectionBufferEvent details;
        if (!c.bytes.empty()) {
            details.SetBuffer(c.bytes.data(), static_cast<std::int32_t>(c.bytes.size()));
        }
        lobby.HandleEnterQueue(&details);
        EXPECT_TRUE(waiting.GetQueueMode());
        EXPECT_EQ(waiting.IsPartnerOptional(), c.partnerOptional) << c.launchMode << " " << c.bytes.size();
        EXPECT_EQ(pings, (std::vector<std::string>{"EnterLine"}));
        EXPECT_EQ(screens().GetPendingIndex(), SceneManager::WAITING);
    }
}

}  // namespace

}  // namespace result_screens_test
