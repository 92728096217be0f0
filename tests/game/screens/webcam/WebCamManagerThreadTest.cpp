// The web-camera feed against the local HTTP server: the picture names, the timing steps, fetches
// that fail, pictures that are not shown, and a stop during a stalled fetch.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "game/screens/webcam/WebCamManager.h"
#include "game/screens/webcam/WebCamPanel.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"

namespace web_cam_manager_thread_test {

namespace {

using halvorn::test::LocalHttpServer;
using halvorn::test::TempDir;

// A panel whose visibility the test sets through `shown` and which keeps a copy of each picture
// passed to ShowPicture as a string, so tests can compare picture bytes as text.
class RecordingPanel final : public WebCamPanel {
public:
    bool IsShown() const override { return shown; }
    void ShowPicture(std::span<const std::uint8_t> jpeg) override { pictures.emplace_back(jpeg.begin(), jpeg.end()); }

    // Starts true so pictures reach the panel unless a test turns this off before the fetch ends.
    bool shown = true;
    std::vector<std::string> pictures;
};

// Copies the characters of `text` into bytes, the form ParseTimings takes.
std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

class WebCamManagerTest : public ::testing::Test {
protected:
    // Points the feed at the local server's "/cam" folder, so picture requests appear in
    // Requests() as "/cam/CamN_M.jpg"; `maxSequence` sets where picture numbers wrap.
    WebCamSettings Settings(std::int32_t maxSequence = 3) const {
        WebCamSettings settings;
        settings.url = http_.Url("/cam");
        settings.frequency = 0.5f;
        settings.maxSequence = maxSequence;
        settings.direct = true;
        return settings;
    }
    // Runs frames of 0.1 s until the manager is back to waiting (or 20 s pass: a bound on a hang).
    static void FinishFetch(WebCamManager& manager) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (manager.GetState() == WebCamManager::kFetching && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        manager.Update(0.1f, 0.0);
    }
    // Frames until the next fetch starts.
    static void NextFetch(WebCamManager& manager) {
        // Ten frames of 0.1 s give at most one second of game time, which must cover the 0.5
        // frequency from Settings; the loop stops at the first frame that leaves kWaiting.
        for (int i = 0; i < 10 && manager.GetState() == WebCamManager::kWaiting; ++i) {
            manager.Update(0.1f, 0.0);
        }
    }
    // Collects the path of each request the server received, in the order Requests() lists them,
    // for comparing against the expected fetch order.
    std::vector<std::string> Paths() const {
        std::vector<std::string> paths;
        for (const auto& request : http_.Requests()) {
            paths.push_back(request.path);
        }
        return paths;
    }

    LocalHttpServer http_;
    RecordingPanel panel_;
};

// With a maximum of 3 the first fetch asks for picture 2, and numbers run 2, 3, then wrap to 1,
// then 2 again over four fetches.
TEST_F(WebCamManagerTest, PictureNumbersWrapAtTheMaximumSequence) {
    for (int i = 1; i <= 3; ++i) {
        http_.AddFile("/cam/Cam1_" + std::to_string(i) + ".jpg", "picture " + std::to_string(i));
    }
    WebCamManager manager;
    manager.SetPanel(&panel_);
    manager.Init(Settings(3), true, nullptr);
    for (int fetch = 0; fetch < 4; ++fetch) {
        FinishFetch(manager);
        // No NextFetch after the fourth fetch, so exactly four requests are made.
        if (fetch < 3) {
            NextFetch(manager);
        }
    }
    EXPECT_EQ(Paths(),
              (std::vector<std::string>{"/cam/Cam1_2.jpg", "/cam/Cam1_3.jpg", "/cam/Cam1_1.jpg", "/cam/Cam1_2.jpg"}));
    EXPECT_EQ(panel_.pictures, (std::vector<std::string>{"picture 2", "picture 3", "picture 1", "picture 2"}));
    // Stops the feed before the manager goes out of scope.
    manager.StopDownload();
}

// Pictures 2 to 6 give a 404, an empty body, a 200 KiB body, a body of exactly kPictureBytes and
// "after"; five requests reach picture 6, so after a failure the next interval asks for the next
// number, and only the last two reach the panel.
TEST_F(WebCamManagerTest, AFailedFetchIsRetriedAndPicturesThatDoNotFitAreNotShown) {
    http_.SetStatus("/cam/Cam1_2.jpg", 404, "<html>missing</html>");
    http_.AddFile("/cam/Cam1_3.jpg", "");
    http_.AddFile("/cam/Cam1_4.jpg", std::string(200 * 1024, 'j'));
    http_.AddFile("/cam/Cam1_5.jpg", std::string(WebCamManager::kPictureBytes, 'k'));
    http_.AddFile("/cam/Cam1_6.jpg", "after");
    WebCamManager manager;
    manager.SetPanel(&panel_);
    manager.Init(Settings(10), true, nullptr);
    for (int fetch = 0; fetch < 4; ++fetch) {
        FinishFetch(manager);
        NextFetch(manager);
    }
    FinishFetch(manager);
    EXPECT_EQ(Paths().size(), 5u);
    ASSERT_EQ(panel_.pictures.size(), 2u);
    // A body of exactly kPictureBytes is still shown while the 200 KiB one is not.
    EXPECT_EQ(panel_.pictures[0].size(), WebCamManager::kPictureBytes);
    EXPECT_EQ(panel_.pictures[1], "after");
    manager.StopDownload();
}

TEST_F(WebCamManagerTest, NoServerLeavesTheFeedWaitingForTheNextInterval) {
    WebCamManager manager;
    manager.SetPanel(&panel_);
    WebCamSettings settings = Settings();
    settings.url = "http://127.0.0.1:1/cam";  // nothing listens there
    manager.Init(settings, true, nullptr);
    FinishFetch(manager);
    // A refused connection ends the fetch and the manager goes back to waiting rather than
    // stopping.
    EXPECT_EQ(manager.GetState(), WebCamManager::kWaiting);
    // The next interval starts another fetch. A refused connection can end it before the test
    // looks at the state, so the fetch is seen by its picture number, which only the frames move.
    const std::int32_t firstFrame = manager.GetFrameNumber();
    for (int i = 0; i < 10 && manager.GetFrameNumber() == firstFrame; ++i) {
        manager.Update(0.1f, 0.0);
    }
    // The picture number moved, so a second fetch was started after the failure.
    EXPECT_NE(manager.GetFrameNumber(), firstFrame);
    FinishFetch(manager);
    EXPECT_EQ(manager.GetState(), WebCamManager::kWaiting);
    manager.StopDownload();
    // Neither failed fetch put anything on the panel.
    EXPECT_TRUE(panel_.pictures.empty());
}

// With the panel hidden the fetched picture is dropped, yet the manager still returns to waiting
// for the next interval.
TEST_F(WebCamManagerTest, APictureIsShownOnlyWhileTheHudIsShown) {
    http_.AddFile("/cam/Cam1_2.jpg", "p");
    panel_.shown = false;
    WebCamManager manager;
    manager.SetPanel(&panel_);
    manager.Init(Settings(), true, nullptr);
    FinishFetch(manager);
    EXPECT_TRUE(panel_.pictures.empty());
    EXPECT_EQ(manager.GetState(), WebCamManager::kWaiting);
}

TEST_F(WebCamManagerTest, TheTimingIndexStepsOneEntryAFrameAsTheMissionClockPassesItsTimes) {
    TempDir dir;
    dir.Write("data/WebCamTiming.xml",
              "<WebCamTimings><WebCamTime>0</WebCamTime><WebCamTime>2.5</WebCamTime>"
              "<WebCamTime>3</WebCamTime><WebCamTime>10</WebCamTime></WebCamTimings>");
    // Makes the manager find "data/WebCamTiming.xml" in the temporary folder, where Init reads the
    // table when no third argument is given.
    const halvorn::test::ScopedInstallFolder install(dir.Path());
    WebCamManager manager;
    manager.Init(Settings(), false);
    EXPECT_EQ(manager.GetTimes(), (std::vector<float>{0.0f, 2.5f, 3.0f, 10.0f}));
    // An entry is passed only when the clock is above it: at 2.5 the index stays 0, at 2.6 it
    // moves to 1; at 9.0 both 2.5 and 3 are behind but the index moves one step to 2; 10.5 reaches
    // 3, and 99 stays on the last entry.
    const std::pair<double, std::size_t> frames[] = {{1.0, 0}, {2.5, 0},  {2.6, 1}, {9.0, 2},
                                                     {9.5, 2}, {10.5, 3}, {99.0, 3}};
    for (const auto& [clock, index] : frames) {
        manager.Update(0.016f, clock);
        EXPECT_EQ(manager.GetTimingIndex(), index) << clock;
    }
    // Without the feed nothing is fetched; an empty table keeps the index at 0.
    EXPECT_TRUE(http_.Requests().empty());
    // Passing nullptr gives an empty table, and the index then stays 0 whatever the clock.
    manager.Init(Settings(), false, nullptr);
    manager.Update(0.016f, 50.0);
    EXPECT_EQ(manager.GetTimingIndex(), 0u);
}

TEST_F(WebCamManagerTest, TheCameraOfTheTimingIndexIsInTheAddress) {
    // The camera is the timing index plus 1 and the picture the sequence plus 1: index 2 and
    // sequence 9 give Cam3_10.
    EXPECT_EQ(WebCamManager::PictureUrl("http://h/c", 0, 0), "http://h/c/Cam1_1.jpg");
    EXPECT_EQ(WebCamManager::PictureUrl("http://h/c", 2, 9), "http://h/c/Cam3_10.jpg");
}

TEST_F(WebCamManagerTest, TimingDocumentsThatAreNotTablesGiveNoTimes) {
    std::vector<float> times{1.0f};
    // A failed parse still empties `times`, so a stale table never survives a bad document.
    EXPECT_FALSE(WebCamManager::ParseTimings(Bytes("<Other/>"), times));
    EXPECT_TRUE(times.empty());
    EXPECT_FALSE(WebCamManager::ParseTimings(Bytes("<WebCamTimings>"), times));
    // An entry that is not a number reads as 0.
    EXPECT_TRUE(WebCamManager::ParseTimings(Bytes("<WebCamTimings><WebCamTime>x</WebCamTime></WebCamTimings>"), times));
    EXPECT_EQ(times, (std::vector<float>{0.0f}));
}

// The server stalls and both timeouts are 60 s, so StopDownload ending within a second shows it
// breaks off the fetch itself rather than waiting for a timeout.
TEST_F(WebCamManagerTest, AStopDuringAStalledFetchReturnsWithinASecond) {
    http_.SetStall(true);
    WebCamManager manager;
    manager.SetPanel(&panel_);
    WebCamSettings settings = Settings();
    settings.connectTimeoutMs = 60000;
    settings.stallTimeoutMs = 60000;
    manager.Init(settings, true, nullptr);
    // Waiting for the request to arrive makes sure the fetch is under way before the stop.
    ASSERT_TRUE(http_.WaitForRequests(1, std::chrono::seconds(10)));
    EXPECT_EQ(manager.GetState(), WebCamManager::kFetching);
    const auto start = std::chrono::steady_clock::now();
    manager.StopDownload();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(manager.GetState(), WebCamManager::kIdle);
}

}  // namespace

}  // namespace web_cam_manager_thread_test
