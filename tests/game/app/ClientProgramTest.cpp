// The client program started in a generated sample installation under the offscreen video driver,
// closed through its window after a few frames by its test hook, or ended by a SIGTERM.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/Process.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TempDir.h"

namespace client_program_test {

namespace {

namespace fs = std::filesystem;
using halvorn::test::TempDir;

using halvorn::test::kSanitized;

// Runs `program` in `folder` and returns its exit code (-1 when it did not end within a minute).
int RunIn(const std::string& program, const fs::path& folder, std::initializer_list<std::string> arguments = {}) {
    const std::string environment[] = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                       "HALVORN_CLIENT_CLOSE_AFTER_FRAMES=5"};
    return halvorn::test::RunToTheEnd(program, arguments, folder.c_str(), environment, 60000);
}

// The settings file without its [HighScores] section, and that section's lines.
std::string WithoutHighScores(const std::string& settings, std::string* section) {
    const std::size_t begin = settings.find("[HighScores]");
    if (begin == std::string::npos) {
        return settings;
    }
    std::size_t end = settings.find("\n[", begin);
    end = end == std::string::npos ? settings.size() : end + 1;
    if (section != nullptr) {
        *section = settings.substr(begin, end - begin);
    }
    return settings.substr(0, begin) + settings.substr(end);
}

class ClientProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (kSanitized) {
            GTEST_SKIP() << "the client program draws on the software rasteriser, run in the unsanitised build";
        }
        ASSERT_EQ(RunIn(HALVORN_INSTALLGEN_PROGRAM, install_.Path(), {install_.Path().string()}), 0);
    }
    TempDir install_;
};

TEST_F(ClientProgramTest, StartsInTheSampleInstallationAndExitsCleanlyWhenClosed) {
    const std::string defaults = TempDir::Read(install_.Path() / "config.cfg");
    ASSERT_TRUE(fs::exists(install_.Path() / "data" / "globals.xml"));
    ASSERT_EQ(RunIn(HALVORN_CLIENT_PROGRAM, install_.Path(), {"-full-screen-please"}), 0);
    const std::string log = TempDir::Read(install_.Path() / "app.log");
    EXPECT_NE(log.find("Scenegraph SgRefObject counts:  initial = "), std::string::npos) << log;
    EXPECT_EQ(log.find("is leaking"), std::string::npos) << log;
    EXPECT_NE(log.find("\"-full-screen-please\" is not a switch"), std::string::npos) << log;
    // The settings come back as they were, with the (empty) high-score tables written at exit.
    std::string highScores;
    EXPECT_EQ(WithoutHighScores(TempDir::Read(install_.Path() / "config.cfg"), &highScores), defaults);
    EXPECT_NE(highScores.find("HSValid0_0|0"), std::string::npos) << highScores;
    EXPECT_EQ(highScores.find("HSName"), std::string::npos) << highScores;
    EXPECT_TRUE(fs::exists(install_.Path() / "halvorn.lock"));
}

TEST_F(ClientProgramTest, MissingOrDamagedSettingsFilesGiveTheDefaults) {
    fs::remove(install_.Path() / "config.cfg");
    install_.Write("data/globals.xml", std::string("<Globals>\x01\x02<UIWidth>", 20));
    ASSERT_EQ(RunIn(HALVORN_CLIENT_PROGRAM, install_.Path()), 0);
    const std::string log = TempDir::Read(install_.Path() / "app.log");
    EXPECT_NE(log.find("globals.xml cannot be read"), std::string::npos) << log;
    EXPECT_NE(TempDir::Read(install_.Path() / "config.cfg").find("FlightWidth|1024"), std::string::npos);
    EXPECT_EQ(TempDir::Read(install_.Path() / "data" / "globals.xml"), std::string("<Globals>\x01\x02<UIWidth>", 20));
}

// A SIGTERM, as a desktop's log-out or a service manager sends it, ends the client in its own order:
// the window closes, the settings are saved and the end-of-run counts are traced.
TEST_F(ClientProgramTest, ASigtermEndsItInOrder) {
    const std::string environment[] = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
    const platform::ProcessId id =
        platform::StartProcess(HALVORN_CLIENT_PROGRAM, {}, install_.Path().c_str(), environment);
    ASSERT_NE(id, 0);
    // Running frames: the title screen's first showing has looked for its layout (which this
    // installation, made by installgen alone, lacks).
    bool running = false;
    for (int waited = 0; !running && waited < 60000; waited += 20) {
        running = TempDir::Read(install_.Path() / "app.log").find("UI/TitleScreen.uix") != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    fs::remove(install_.Path() / "config.cfg");
    platform::EndProcess(id);
    int exitCode = -1;
    const bool ended = platform::WaitForProcess(id, 60000, &exitCode);
    if (!ended) {
        platform::KillProcess(id);
        platform::WaitForProcess(id, -1, &exitCode);
    }
    EXPECT_TRUE(running);
    EXPECT_TRUE(ended) << "still running a minute after SIGTERM";
    EXPECT_EQ(exitCode, 0) << "ended by the signal itself, not in its own order";
    EXPECT_TRUE(fs::exists(install_.Path() / "config.cfg")) << "the settings are saved on the way out";
    const std::string log = TempDir::Read(install_.Path() / "app.log");
    EXPECT_NE(log.find("Scenegraph SgRefObject counts:  initial = "), std::string::npos) << log;
}

}  // namespace

}  // namespace client_program_test
