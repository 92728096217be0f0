// The self-update end to end: a client run checks against the local HTTP server with a tree
// packed by updatepack, stages the changed files, and "mdApplyUpdates" ends the run through the
// application's quit-for-update; the real updater then installs "Update" and starts the client
// again (the updater tests' stand-in client) with "-UpdateSuccess".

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

// The title screen's side, as far as the check needs it: every dialog is answered with OK on the
// frame after it shows, and an accepted update quits the application for the updater.
class AnsweringView final : public ClientUpdateView {
public:
    void ShowMessage(UpdateMessage kind) override { messages.push_back(kind); }
    void ShowChecking() override {}
    void ShowDownloading(bool) override {}
    void ShowFileName(std::string_view) override {}
    void SetProgress(float) override {}
    void ReturnToMenu() override { returnedToMenu = true; }
    void QuitForUpdate() override { application->QuitForUpdate(true); }

    GameApplication* application = nullptr;
    std::vector<UpdateMessage> messages;
    bool returnedToMenu = false;
};

// The client's hooks with the update check run from the frame, as the title screen will run it.
class UpdatingHooks final : public ClientHooks {
public:
    void AfterFrame(GameApplication& application) override {
        ++frames;
        if (!update) {
            view.application = &application;
            update = std::make_unique<ClientUpdate>(view, ClientUpdateSettings::FromGlobals());
            started = update->Start();
        }
        update->Update();
        if (view.messages.size() > answered) {
            update->Answer(view.messages[answered++], true);
        }
        if (frames > 5000 || view.returnedToMenu) {
            platform::PushWindowClose(application.GetMainWindow());
        }
    }

    AnsweringView view;
    std::unique_ptr<ClientUpdate> update;
    std::size_t answered = 0;
    int frames = 0;
    bool started = false;
};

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
    platform::sound::FakeSoundLibrary sound;
    {
        platform::sound::ScopedSoundLibrary useSound(sound);
        ScopedWorkingDir inFolder(install);
        Globals::Instance().~Globals();
        new (&Globals::Instance()) Globals;
        EXPECT_EQ(RunClient("", hooks), 0);
        hooks.update.reset();
    }
    platform::SetMessageBoxHandler(previousBox);
    platform::d3d8::SelectBackend(nullptr);
    EXPECT_TRUE(hooks.started);
    EXPECT_EQ(hooks.view.messages,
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
}

}  // namespace
