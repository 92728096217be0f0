// The self-update end to end: a client run checks against the local HTTP server with a tree
// packed by updatepack, stages the changed files, and "mdApplyUpdates" ends the run through the
// application's quit-for-update; the real updater then installs "Update" and starts the client
// again (the updater tests' stand-in client) with "-UpdateSuccess"; a run with that switch shows
// "mdUpdateCompleted". All through the title screen and its message dialog.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/GameApplication.h"
#include "framework/platform/TGUpdateHandOver.h"
#include "game/app/ClientHooks.h"
#include "game/app/ClientStartup.h"
#include "game/screens/FrontEndModule.h"
#include "game/screens/MessageDialog.h"
#include "game/screens/SceneManager.h"
#include "game/screens/TitleScreen.h"
#include "game/screens/update/ClientUpdate.h"
#include "game/screens/update/UdzFile.h"
#include "game/world/Globals.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "platform/d3d8/D3D8Library.h"
#include "platform/d3d8/fake/FakeD3D8.h"
#include "platform/sound/fake/FakeSoundLibrary.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TempDir.h"
#include "tests/support/UpdateInstallation.h"
#include "tools/updatepack/UpdatePack.cpp"

namespace client_update_run_test {

namespace {

namespace fs = std::filesystem;
using halvorn::test::FilesBelow;
using halvorn::test::LocalHttpServer;
using halvorn::test::PatternBytes;
using halvorn::test::ScopedWorkingDir;
using halvorn::test::TempDir;

#ifdef HALVORN_UPDATER_PROGRAM
const fs::path kUpdater = HALVORN_UPDATER_PROGRAM;
const fs::path kStubClient = HALVORN_STUB_CLIENT;
#else
// <build>/tests/work is the working folder of the tests.
const fs::path kUpdater = fs::current_path().parent_path().parent_path() / "updater";
const fs::path kStubClient = fs::current_path().parent_path() / "bin" / "updater_stub_client";
#endif

// The client's own hooks; every message dialog the title screen pushes is recorded and, while
// `answer` is set, answered with OK on the frame it shows. The run ends when the title screen is
// back at its menu after a closing message, when a dialog is left unanswered, or after too many
// frames; an accepted update ends it by itself.
class UpdatingHooks final : public ClientHooks {
public:
    void AfterFrame(GameApplication& application) override {
        ClientHooks::AfterFrame(application);
        ++frames;
        SceneManager& screens = ClientHooks::GetFrontEnd().GetScreens();
        if (const auto* title = dynamic_cast<TitleScreen*>(screens.GetScene(SceneManager::TITLE_SCREEN));
            title != nullptr && title->GetUpdate() != nullptr) {
            started = true;
        }
        auto* dialog = dynamic_cast<MessageDialog*>(screens.GetScene(MessageDialog::kIndex));
        if (screens.GetTopSceneIndex() == MessageDialog::kIndex && dialog != nullptr && !dialog->IsCloseRequested()) {
            if (messages.empty() || !waitingForAnswer) {
                messages.push_back(dialog->GetMessage());
                waitingForAnswer = true;
            }
            if (answer) {
                dialog->Answer(true);
                waitingForAnswer = false;
            }
        }
        const bool ended = !messages.empty() && messages.back() != UpdateMessage::kBeginDownload &&
                           messages.back() != UpdateMessage::kApplyUpdates;
        const bool backAtMenu = ended && screens.GetTopSceneIndex() == SceneManager::TITLE_SCREEN;
        if (frames > 5000 || backAtMenu || (!answer && waitingForAnswer)) {
            platform::PushWindowClose(application.GetMainWindow());
        }
    }

    std::vector<UpdateMessage> messages;
    bool waitingForAnswer = false;
    bool answer = true;
    int frames = 0;
    bool started = false;
};

int RunIn(const fs::path& install, const char* commandLine, UpdatingHooks& hooks) {
    platform::sound::FakeSoundLibrary sound;
    platform::sound::ScopedSoundLibrary useSound(sound);
    ScopedWorkingDir inFolder(install);
    Globals::Instance().~Globals();
    new (&Globals::Instance()) Globals;
    return RunClient(commandLine, hooks);
}

bool WaitForFile(const fs::path& file, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!fs::exists(file) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return fs::exists(file);
}

TEST(ClientUpdateRun, AnAcceptedUpdateEndsTheRunAndTheUpdaterInstallsItAndStartsTheClient) {
    if (halvorn::test::kSanitized) {
        platform::d3d8::fake::ResetFake();
        platform::d3d8::SelectBackend(&platform::d3d8::fake::FakeBackend());
    }
    const platform::MessageBoxHandler previousBox =
        platform::SetMessageBoxHandler([](std::string_view, std::string_view) {});
    RegisterAllClasses();

    TempDir dir;
    const fs::path install = dir.Path() / "install";
    dir.Write("install/data/b.xml", "<B/>");
    dir.Write("source/data/b.xml", "<B changed=\"1\"/>");
    dir.Write("source/textures/new.tga", PatternBytes(20000, 5));
    const HNet::RefPtr<HNet::AsymmetricKey> key = new HNet::AsymmetricKey(32);
    std::string error;
    ASSERT_TRUE(PackUpdateTree(*key, dir.Path() / "source", dir.Path() / "server", &error)) << error;
    LocalHttpServer http;
    for (const auto& [name, bytes] : FilesBelow(dir.Path() / "server")) {
        http.AddFile("/upd/" + name, bytes);
    }
    dir.Write("install/data/globals.xml", "<Globals><UIWidth>640</UIWidth><UIHeight>480</UIHeight><UpdateURL>" +
                                              http.Url("/upd") +
                                              "</UpdateURL><NumRetries>1</NumRetries>"
                                              "<UpdatePublicKey>" +
                                              ToHex(key->getPublicKey().bytes()) + "</UpdatePublicKey></Globals>");
    fs::create_symlink(kUpdater, install / TGUpdateHandOver::kUpdaterProgram);
    fs::create_symlink(kStubClient, install / TGUpdateHandOver::kClientProgram);

    UpdatingHooks hooks;
    EXPECT_EQ(RunIn(install, "", hooks), 0);
    EXPECT_TRUE(hooks.started);
    EXPECT_EQ(hooks.messages,
              (std::vector<UpdateMessage>{UpdateMessage::kBeginDownload, UpdateMessage::kApplyUpdates}));

    // The updater waits for the client to be gone, installs, and starts the client again.
    ASSERT_TRUE(WaitForFile(install / "client-args.txt", 20000));
    EXPECT_EQ(TempDir::Read(install / "client-args.txt"), "-UpdateSuccess\n");
    const std::string list = TempDir::Read(dir.Path() / "server" / ClientUpdate::kListFile);
    std::vector<std::uint8_t> listText;
    ASSERT_EQ(UdzFile::Unpack(std::vector<std::uint8_t>(list.begin(), list.end()), 1 << 20, listText),
              UdzFile::Error::kNone);
    EXPECT_EQ(TempDir::Read(install / "UpdateChecksum.xml"), std::string(listText.begin(), listText.end()));
    for (const auto& [name, bytes] : FilesBelow(dir.Path() / "source")) {
        EXPECT_EQ(TempDir::Read(install / name), bytes) << name;
    }

    // The client started by the updater shows the update's success and checks nothing.
    const std::size_t requests = http.Requests().size();
    UpdatingHooks relaunched;
    relaunched.answer = false;
    EXPECT_EQ(RunIn(install, "-UpdateSuccess", relaunched), 0);
    EXPECT_FALSE(relaunched.started);
    EXPECT_EQ(relaunched.messages, std::vector<UpdateMessage>{UpdateMessage::kUpdateCompleted});
    EXPECT_EQ(http.Requests().size(), requests);

    platform::SetMessageBoxHandler(previousBox);
    platform::d3d8::SelectBackend(nullptr);
}

}  // namespace

}  // namespace client_update_run_test
