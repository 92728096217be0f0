// The client run in-process from a sample installation under the offscreen video driver, on a
// clock that moves a fixed step at every reading, with the recording sound library: window size,
// frame pacing, one module step (the sound module's too) per frame, hidden cursor, focus loss
// muting the sound, typed characters, closing, the refused second application, a screenshot, the
// command line, damaged settings files, a machine without sound output, the main thread's
// priority asked for once (a refusal traced), and textures of every image kind the client reads.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/EngineApplication.h"
#include "app/GameApplication.h"
#include "audio/sound/TGSoundManager.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/geometry/image/SgImageLoader.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "engine/geometry/image/SgStandardImageLoader.h"
#include "framework/config/TGConfig.h"
#include "framework/module/TGModule.h"
#include "framework/platform/TGPlatform.h"
#include "game/app/ClientStartup.h"
#include "game/world/Globals.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/PngFile.h"
#include "platform/ThreadPriority.h"
#include "platform/Window.h"
#include "platform/WindowMessages.h"
#include "platform/d3d8/D3D8Library.h"
#include "platform/d3d8/fake/FakeD3D8.h"
#include "platform/dinput/ScanCodes.h"
#include "platform/dinput/SyntheticInput.h"
#include "platform/sound/fake/FakeSoundLibrary.h"
#include "samples/ImageEncoders.h"
#include "samples/ImageSamples.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"

namespace client_run_test {

namespace {

namespace fs = std::filesystem;
using halvorn::test::ScopedWorkingDir;
using halvorn::test::TempDir;

using halvorn::test::kSanitized;

// A performance counter (1 MHz) that moves 1 ms at every reading, so the busy loop sees time pass
// without any real waiting, and a test can jump it.
class SteppingCounter final : public platform::PerformanceCounterSource {
public:
    SteppingCounter() { previous_ = platform::SetPerformanceCounterSource(this); }
    ~SteppingCounter() override { platform::SetPerformanceCounterSource(previous_); }
    std::int64_t Frequency() const override { return 1'000'000; }
    std::int64_t Count() const override { return count_ += 1000; }
    void Jump(std::int64_t microseconds) { count_ += microseconds; }

private:
    mutable std::int64_t count_ = 1'000'000;
    platform::PerformanceCounterSource* previous_ = nullptr;
};

// Counts its per-frame steps.
class CountingModule final : public TGModule {
public:
    void Create(std::int32_t) override {}
    void Shutdown() override {}
    void OnIdle() override { ++steps; }
    int steps = 0;
};

struct RunRecord {
    std::vector<std::uint32_t> characters;
    std::vector<float> volumes;
    std::vector<std::uint32_t> framesAtVolume;
    std::vector<double> frameDeltas;
    std::vector<int> moduleStepsPerFrame;
    std::vector<std::size_t> soundStepsPerFrame;
    std::vector<std::string> messageBoxes;
    int width = 0;
    int height = 0;
    bool cursorShown = true;
    int secondRunResult = -1;
    bool updateSuccess = false;
    bool updateFailed = false;
    bool screenshotWritten = false;
};

// The client's own hooks, watched: the counting module in the UI drawing module's place, the
// characters typed, the volume the sound manager has after the client's own binding ran, the
// update result, and a script run after every frame.
class RecordingHooks final : public ClientHooks {
public:
    RecordingHooks(RunRecord& record, platform::sound::FakeSoundLibrary& sound, TGModule& counting)
        : record_(record), sound_(sound), counting_(counting) {}

    std::vector<TGModule*> GetModules() override {
        std::vector<TGModule*> modules = ClientHooks::GetModules();
        modules[4] = &counting_;
        return modules;
    }
    bool HandleChar(std::uint32_t character, std::uint32_t) override {
        record_.characters.push_back(character);
        return true;
    }
    void SetMasterVolume(float volume) override {
        ClientHooks::SetMasterVolume(volume);
        record_.volumes.push_back(TGSoundManager::Instance().GetMasterVolume());
        record_.framesAtVolume.push_back(EngineApplication::GetActive()->GetFrameCounter());
    }
    // The last start-up step before the loop: what the sound start-up recorded is no frame's.
    void RegisterHandlerNames() override {
        ClientHooks::RegisterHandlerNames();
        sound_.ClearCalls();
    }
    void SetUpdateResult(bool success, bool failed) override {
        record_.updateSuccess = success;
        record_.updateFailed = failed;
    }
    void AfterFrame(GameApplication& application) override { afterFrame(application); }

    std::function<void(GameApplication&)> afterFrame;

private:
    RunRecord& record_;
    platform::sound::FakeSoundLibrary& sound_;
    TGModule& counting_;
};

class ClientRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (kSanitized) {
            // The software rasteriser is exercised in the unsanitised build; here the recording
            // device stands in for it.
            platform::d3d8::fake::ResetFake();
            platform::d3d8::SelectBackend(&platform::d3d8::fake::FakeBackend());
        } else {
            platform::d3d8::SelectBackend(nullptr);
        }
        previousBox_ = platform::SetMessageBoxHandler([this](std::string_view text, std::string_view caption) {
            record_.messageBoxes.push_back(std::string(caption) + ": " + std::string(text));
        });
        previousPriority_ = platform::SetThreadPriorityHandler([this] {
            ++priorityRequests_;
            platform::ThreadPriorityResult result;
            result.granted = priorityGranted_;
            result.refusal = priorityGranted_ ? "" : "Permission denied";
            return result;
        });
        RegisterAllClasses();
        BuildFolder();
    }
    void TearDown() override {
        platform::SetThreadPriorityHandler(previousPriority_);
        platform::SetMessageBoxHandler(previousBox_);
        platform::d3d8::SelectBackend(nullptr);
    }

    // Runs the client in `folder` until the script closes it; returns its exit code.
    int Run(const fs::path& folder, const char* commandLine, int closeAtFrame, bool forUpdate = false) {
        platform::sound::ScopedSoundLibrary sound(sound_);
        ScopedWorkingDir inFolder(folder);
        halvorn::test::ScopedDebugOutput capture([this](std::string_view text) { output_.append(text); });
        halvorn::test::ScopedTraceState trace;
        Globals::Instance().~Globals();
        new (&Globals::Instance()) Globals;
        SteppingCounter clock;
        CountingModule counting;
        RecordingHooks hooks(record_, sound_, counting);
        hooks.afterFrame = [&, closeAtFrame, forUpdate](GameApplication& application) {
            const std::uint32_t frame = application.GetFrameCounter();
            record_.frameDeltas.push_back(application.GetFrameDelta());
            record_.moduleStepsPerFrame.push_back(counting.steps);
            counting.steps = 0;
            // The sound module's step places the listener once.
            record_.soundStepsPerFrame.push_back(sound_.CallsStartingWith("Set3DPosition(").size());
            sound_.ClearCalls();
            if (frame == 2 && atFrame2_) {
                atFrame2_(application);
            }
            if (frame == 1) {
                platform::GetClientSize(application.GetMainWindow(), &record_.width, &record_.height);
                record_.cursorShown = platform::IsCursorShown();
                ClientHooks second;
                record_.secondRunResult = RunClient("", second);
            } else if (frame == 3) {
                platform::PushTextInput("a\xC3\xA9");
                platform::dinput::PushKey(platform::dinput::DIK_RETURN, true);
                platform::dinput::PushKey(platform::dinput::DIK_RETURN, false);
                platform::dinput::PushKey(platform::dinput::DIK_ESCAPE, true);
            } else if (frame == 5) {
                // Focus goes; a character typed meanwhile is not passed on; focus comes back.
                platform::dinput::PushFocusChange(application.GetMainWindow(), false);
                platform::PushTextInput("z");
                platform::dinput::PushFocusChange(application.GetMainWindow(), true);
            } else if (frame == 7) {
                clock.Jump(100'000);  // a late frame carries the whole time since the last one
            } else if (frame == 9 && !kSanitized) {
                record_.screenshotWritten = SaveScreenshot(application);
            } else if (static_cast<int>(frame) == closeAtFrame && forUpdate) {
                application.QuitForUpdate(true);
            } else if (static_cast<int>(frame) == closeAtFrame) {
                platform::PushWindowClose(application.GetMainWindow());
            }
        };
        return RunClient(commandLine, hooks);
    }

    // Clears the window as a frame does and writes its back buffer to <build>/screenshots.
    static bool SaveScreenshot(GameApplication& application) {
        auto* renderer = static_cast<SgDX8Renderer*>(application.GetRenderer());
        renderer->ClearBuffer(nullptr, SgRenderer::kClearColor);
        platform::d3d8::IDirect3DSurface8* back = renderer->GetBackBuffer().color;
        platform::d3d8::D3DLOCKED_RECT locked;
        if (back == nullptr || back->LockRect(&locked, nullptr, platform::d3d8::D3DLOCK_READONLY) != 0) {
            return false;
        }
        const auto* pixel = static_cast<const std::uint8_t*>(locked.pBits) + 100 * locked.Pitch + 100 * 4;
        const bool black = pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0;
        const fs::path shots = BuildFolder() / "screenshots";
        fs::create_directories(shots);
        const bool written =
            platform::WritePngFile((shots / "client_window.png").c_str(), renderer->GetWidth(), renderer->GetHeight(),
                                   platform::PngPixels::kBGRX8, static_cast<const std::uint8_t*>(locked.pBits),
                                   static_cast<std::uint32_t>(locked.Pitch));
        back->UnlockRect();
        return black && written;
    }

    // <build>, from the tests' working folder <build>/tests/work, read before any test moves.
    static const fs::path& BuildFolder() {
        static const fs::path folder = fs::current_path().parent_path().parent_path();
        return folder;
    }

    static void WriteGlobals(const TempDir& dir, const std::string& body) {
        fs::create_directories(dir.Path() / "data");
        dir.Write("data/globals.xml", body);
    }

    // How often `text` stands in the captured output.
    std::size_t CountInOutput(std::string_view text) const {
        std::size_t count = 0;
        for (std::size_t at = output_.find(text); at != std::string::npos; at = output_.find(text, at + 1)) {
            ++count;
        }
        return count;
    }

    RunRecord record_;
    platform::sound::FakeSoundLibrary sound_;
    std::string output_;
    platform::MessageBoxHandler previousBox_;
    platform::ThreadPriorityHandler previousPriority_;
    int priorityRequests_ = 0;
    bool priorityGranted_ = false;
    // Runs in the second frame, when set.
    std::function<void(GameApplication&)> atFrame2_;
};

TEST_F(ClientRunTest, RunsFromItsInstallationUntilTheWindowCloses) {
    TempDir install;
    WriteGlobals(install, "<Globals><UIWidth>640</UIWidth><UIHeight>480</UIHeight></Globals>");
    ASSERT_FALSE(fs::exists(install.Path() / "config.cfg"));

    const int exitCode = Run(install.Path(), "-dx7 -opengl -refrast -bogus stray -UpdateFailed", 12);
    EXPECT_EQ(exitCode, 0);

    // The configured size, the hidden cursor, and a second application refused.
    EXPECT_EQ(record_.width, 640);
    EXPECT_EQ(record_.height, 480);
    EXPECT_FALSE(record_.cursorShown);
    EXPECT_EQ(record_.secondRunResult, 0);
    EXPECT_EQ(record_.messageBoxes, std::vector<std::string>{"Halvorn: Application already active"});

    // Frames at most 60 a second in the clock's time; the late one carries the whole time.
    ASSERT_GE(record_.frameDeltas.size(), 12u);
    for (std::size_t i = 1; i < record_.frameDeltas.size(); ++i) {
        EXPECT_GE(record_.frameDeltas[i], 1.0 / 60.0 - 1e-9) << "frame " << i + 1;
        EXPECT_LT(record_.frameDeltas[i], 0.2) << "frame " << i + 1;
    }
    EXPECT_GE(record_.frameDeltas[7], 0.1);
    // Every started module stepped once per frame, the sound module among them.
    for (std::size_t i = 0; i < record_.moduleStepsPerFrame.size(); ++i) {
        EXPECT_EQ(record_.moduleStepsPerFrame[i], 1) << "frame " << i + 1;
        EXPECT_EQ(record_.soundStepsPerFrame[i], 1u) << "frame " << i + 1;
    }

    // Characters typed while active reach the hook; Enter as 13, Escape as the key code 10.
    EXPECT_EQ(record_.characters, (std::vector<std::uint32_t>{'a', 0xE9, 13, 10}));
    // Losing focus mutes the sound manager and runs no frame until it returns, which restores it.
    ASSERT_EQ(record_.volumes, (std::vector<float>{0.0f, 1.0f}));
    EXPECT_EQ(record_.framesAtVolume[0], record_.framesAtVolume[1]);

    // The switches: the renderer's are taken, the update result handed on, the rest traced.
    EXPECT_FALSE(record_.updateSuccess);
    EXPECT_TRUE(record_.updateFailed);
    EXPECT_NE(output_.find("\"-bogus\" is not a switch"), std::string::npos) << output_;
    EXPECT_NE(output_.find("\"stray\" is not a switch"), std::string::npos) << output_;
    EXPECT_EQ(output_.find("\"-dx7\""), std::string::npos) << output_;

    // Closing saved the defaults; the object counts were logged.
    TGConfig saved;
    ASSERT_TRUE(saved.Load(install.File("config.cfg").c_str()));
    EXPECT_EQ(saved.GetInt("Video", "FlightWidth"), 1024);
    EXPECT_EQ(saved.GetInt("Sound", "MusicVolume"), 10);
    EXPECT_EQ(saved.GetInt("GameSetting", "ShowWebCam"), 1);
    EXPECT_NE(output_.find("Scenegraph SgRefObject counts:  initial = "), std::string::npos) << output_;
    // The start-up asked once for a higher priority (the refused second application never did);
    // the refusal took one line and the run went on.
    EXPECT_EQ(priorityRequests_, 1);
    EXPECT_EQ(CountInOutput("The main thread keeps its normal priority: the system refused a higher one "
                            "(Permission denied)"),
              1u)
        << output_;
    EXPECT_EQ(output_.find("is leaking"), std::string::npos) << output_;
    EXPECT_EQ(TGModule::GetHead(), nullptr);
    EXPECT_FALSE(sound_.IsOutputOpen());
    if (!kSanitized) {
        EXPECT_TRUE(record_.screenshotWritten);
    }
}

TEST_F(ClientRunTest, DamagedSettingsGiveTheDefaultsAndTheCommandFileWins) {
    TempDir install;
    WriteGlobals(install, "<Globals><UIWidth>800</UIWidth><UIHeight>6");  // cut short
    install.Write("config.cfg", "[Video]\nFlightWidth|99999\nColorDepth=\x01\x02garbage\n");
    install.Write("cmdline.txt", "-UpdateSuccess\r\n-full-not");

    EXPECT_EQ(Run(install.Path(), "-UpdateFailed", 10), 0);
    EXPECT_EQ(record_.width, 1024);
    EXPECT_EQ(record_.height, 768);
    EXPECT_TRUE(record_.updateSuccess);
    EXPECT_FALSE(record_.updateFailed);
    EXPECT_NE(output_.find("globals.xml cannot be read"), std::string::npos) << output_;
    // Each bad setting falls back alone, with a line of its own.
    EXPECT_NE(output_.find("FlightWidth of [Video] is not a whole number"), std::string::npos) << output_;
    EXPECT_NE(output_.find("ColorDepth of [Video] is not a whole number"), std::string::npos) << output_;
    EXPECT_NE(output_.find("\"-full-not\" is not a switch"), std::string::npos) << output_;

    const std::string saved = TempDir::Read(install.Path() / "config.cfg");
    EXPECT_EQ(saved.find("garbage"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("99999"), std::string::npos) << saved;
    TGConfig config;
    ASSERT_TRUE(config.Load(install.File("config.cfg").c_str()));
    EXPECT_EQ(config.GetInt("Video", "FlightWidth"), 1024);
    EXPECT_EQ(config.GetInt("Video", "ColorDepth"), 32);
}

TEST_F(ClientRunTest, RunsSilentWithoutASoundOutput) {
    TempDir install;
    sound_.quickStartupFails = true;
    priorityGranted_ = true;

    EXPECT_EQ(Run(install.Path(), "", 8), 0);
    EXPECT_EQ(priorityRequests_, 1);
    EXPECT_EQ(CountInOutput("keeps its normal priority"), 0u) << output_;
    EXPECT_GE(record_.frameDeltas.size(), 8u);
    EXPECT_NE(output_.find("the game runs without sound"), std::string::npos) << output_;
    EXPECT_EQ(output_.find("is leaking"), std::string::npos) << output_;
    for (const std::size_t steps : record_.soundStepsPerFrame) {
        EXPECT_EQ(steps, 0u);
    }
    // Nothing to mute: focus changes leave the manager as it was.
    EXPECT_EQ(record_.volumes, (std::vector<float>{1.0f, 1.0f}));
    EXPECT_FALSE(sound_.IsOutputOpen());
}

TEST_F(ClientRunTest, TexturesOfEveryImageKindLoadAndTheDefaultLoaderComesBack) {
    namespace samples = halvorn::samples;
    TempDir install;
    // Powers of two in both sides, and not the 4 x 4 of the white default a texture falls back to.
    const samples::RgbaImage picture = samples::MakeSmoothPattern(16, 8);
    const samples::RgbaImage dxt[] = {picture};
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } files[] = {
        {"textures/crate.tga", samples::EncodeTga(picture, {})},
        {"textures/sky.sgi", samples::EncodeSgi(picture, {})},
        {"textures/decal.dds", samples::EncodeDds(dxt, samples::DxtFormat::DXT1).bytes},
        {"textures/panel.bmp", samples::EncodeBmp(picture, {})},
        {"textures/poster.jpg", samples::EncodeJpeg(picture, 90)},
    };
    for (const auto& file : files) {
        install.Write(file.name, std::string(file.bytes.begin(), file.bytes.end()));
    }
    std::vector<std::string> loaded;
    atFrame2_ = [&](GameApplication&) {
        for (const auto& file : files) {
            const SgPointer<SgSourceTexture> texture =
                SgSourceTexture::CreateFromFile(file.name, SgTexture::FormatPreferences{});
            std::string sides = "none";
            if (texture != nullptr && texture->GetRendererData() != nullptr) {
                sides = std::to_string(texture->GetWidth()) + "x" + std::to_string(texture->GetHeight());
            }
            loaded.push_back(std::string(file.name) + " " + sides);
        }
    };

    EXPECT_EQ(Run(install.Path(), "", 4), 0);
    EXPECT_EQ(loaded,
              (std::vector<std::string>{"textures/crate.tga 16x8", "textures/sky.sgi 16x8", "textures/decal.dds 16x8",
                                        "textures/panel.bmp 16x8", "textures/poster.jpg 16x8"}))
        << output_;
    EXPECT_EQ(output_.find("the white default is used"), std::string::npos) << output_;
    // The application took its readers with it: a plain loader is current again.
    SgImageLoader* current = SgImageLoader::GetCurrent();
    EXPECT_EQ(dynamic_cast<SgStandardImageLoader*>(current), nullptr);
    EXPECT_EQ(current->FindReader(".tga"), nullptr);
    EXPECT_EQ(current->FindReader(".jpg"), nullptr);
    EXPECT_EQ(output_.find("is leaking"), std::string::npos) << output_;
}

TEST_F(ClientRunTest, AnAcceptedUpdateStartsTheUpdaterAfterShutDown) {
    TempDir install;
    install.Write("updater", "#!/bin/sh\n[ -f config.cfg ] && pwd > updater-ran\n");
    fs::permissions(install.Path() / "updater", fs::perms::owner_all);

    EXPECT_EQ(Run(install.Path(), "", 10, true), 0);
    const fs::path marker = install.Path() / "updater-ran";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!fs::exists(marker) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Started in the installation folder, after "config.cfg" was saved.
    EXPECT_EQ(TempDir::Read(marker), fs::canonical(install.Path()).string() + "\n");
}

// Fifos in place of the start files would hold a blocking open() before any window: each is
// refused at once with a line saying why, and the client starts on its defaults.
TEST_F(ClientRunTest, FifosInPlaceOfTheStartFilesAreRefusedWithoutWaiting) {
    TempDir install;
    for (const char* name : {"data/globals.xml", "config.cfg", "trace.opt", "commandline.arg", "cmdline.txt"}) {
        install.MakeFifo(name);
    }

    EXPECT_EQ(Run(install.Path(), "", 8), 0);
    EXPECT_EQ(record_.width, 1024);
    EXPECT_EQ(record_.height, 768);
    for (const char* line : {"trace.opt) is not a regular file", "Globals: data/globals.xml is not a regular file",
                             "config.cfg is not a regular file", "commandline.arg is not a regular file",
                             "./cmdline.txt is not a regular file"}) {
        EXPECT_NE(output_.find(line), std::string::npos) << line << "\n" << output_;
    }
    // The settings saved at exit replace the fifo with a file.
    EXPECT_TRUE(fs::is_regular_file(install.Path() / "config.cfg"));
}

// A lock entry that is no lock file is no running client: the message says what is in the way.
TEST_F(ClientRunTest, ALockEntryThatIsNoFileIsNamedNotTakenForARunningClient) {
    TempDir outside;
    const std::string victim = outside.Write("victim.txt", "precious");
    struct Case {
        const char* what;
        void (*make)(const TempDir& install, const std::string& victim);
        const char* named;
    };
    const Case cases[] = {
        {"a link",
         [](const TempDir& install, const std::string& target) {
             fs::create_symlink(target, install.Path() / "halvorn.lock");
         },
         "is a symbolic link"},
        {"a folder",
         [](const TempDir& install, const std::string&) { fs::create_directory(install.Path() / "halvorn.lock"); },
         "is a folder"},
    };
    for (const Case& c : cases) {
        TempDir install;
        c.make(install, victim);
        record_.messageBoxes.clear();
        EXPECT_EQ(Run(install.Path(), "", 4), 0) << c.what;
        ASSERT_EQ(record_.messageBoxes.size(), 1u) << c.what;
        const std::string& box = record_.messageBoxes[0];
        EXPECT_EQ(box.find("Application already active"), std::string::npos) << box;
        EXPECT_NE(box.find("halvorn.lock\" " + std::string(c.named)), std::string::npos) << box;
        EXPECT_NE(box.find(fs::canonical(install.Path()).string()), std::string::npos) << box;
        EXPECT_TRUE(record_.frameDeltas.empty()) << c.what;
    }
    EXPECT_EQ(TempDir::Read(victim), "precious");
}

}  // namespace

}  // namespace client_run_test
