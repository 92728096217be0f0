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
#include "engine/core/scene/SgCamera.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "framework/data/TGStringTable.h"
#include "framework/platform/TGUpdateHandOver.h"
#include "game/app/ClientHooks.h"
#include "game/app/ClientStartup.h"
#include "game/screens/FrontEndModule.h"
#include "game/screens/SceneManager.h"
#include "game/screens/front/MessageDialog.h"
#include "game/screens/front/TitleScreen.h"
#include "game/screens/update/ClientUpdate.h"
#include "game/screens/update/UdzFile.h"
#include "game/world/Globals.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "platform/d3d8/D3D8Library.h"
#include "platform/d3d8/fake/FakeD3D8.h"
#include "platform/sound/fake/FakeSoundLibrary.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/SurfacePicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/UpdateInstallation.h"
#include "tools/updatepack/UpdatePack.cpp"
#include "ui/UIControl.h"
#include "ui/UIString.h"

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

int RunIn(const fs::path& install, const char* commandLine, ClientHooks& hooks) {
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

int RunProgram(const std::string& program, const fs::path& folder, const std::vector<std::string>& arguments) {
    return halvorn::test::RunToTheEnd(program, arguments, folder.c_str(), {}, 60000);
}

std::string Narrow(const std::u16string& text) {
    std::string out;
    for (const char16_t c : text) {
        out += c < 128 ? static_cast<char>(c) : '?';
    }
    return out;
}

// What one shown dialog looked like: its kind, its text and the table's text for its key, the
// title screen's message line below it, and the picture of both.
struct ShownDialog {
    UpdateMessage kind = UpdateMessage::kUpToDate;
    std::string text;
    std::string expected;
    std::string titleMessage;
    bool progressShown = false;
    halvorn::test::SurfacePicture picture;
    // The title screen's message line in screen pixels, and how many of its pixels are lit.
    int lineX = 0, lineY = 0, lineWidth = 0, lineHeight = 0;

    int LitPixelsOfLine() const {
        int lit = 0;
        for (int y = lineY; y < lineY + lineHeight; ++y) {
            for (int x = lineX; x < lineX + lineWidth; ++x) {
                const halvorn::test::Rgb pixel =
                    picture.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
                lit += pixel.r + pixel.g + pixel.b > 120 ? 1 : 0;  // the background sums to about 40
            }
        }
        return lit;
    }
};

// Every dialog of the check is drawn once it has settled, then answered with OK, but for
// "mdApplyUpdates", which ends the run unanswered (no updater is installed here).
class PictureHooks final : public ClientHooks {
public:
    void AfterFrame(GameApplication& application) override {
        ClientHooks::AfterFrame(application);
        SceneManager& screens = ClientHooks::GetFrontEnd().GetScreens();
        auto* dialog = dynamic_cast<MessageDialog*>(screens.GetScene(MessageDialog::kIndex));
        GameScene* title = screens.GetScene(SceneManager::TITLE_SCREEN);
        if (++frames > 5000 || dialog == nullptr || title == nullptr) {
            platform::PushWindowClose(application.GetMainWindow());
            return;
        }
        if (closing || screens.GetTopSceneIndex() != MessageDialog::kIndex || screens.GetFadeTime() > 0.0f ||
            dialog->IsCloseRequested() || dialog->IsBusy()) {
            return;
        }
        ShownDialog& shown = dialogs.emplace_back();
        shown.kind = dialog->GetMessage();
        if (const auto* text = dynamic_cast<UIString*>(dialog->FindControl("MessageString"))) {
            shown.text = Narrow(text->GetText());
        }
        if (const TGStringTable* table = dialog->GetStringTable()) {
            const TGString& text = table->Lookup(UpdateMessageKey(shown.kind)).text;
            shown.expected = Narrow(std::u16string(text.GetBuffer(), text.GetLength()));
        }
        if (const auto* text = dynamic_cast<UIString*>(title->FindControl("MessageString"))) {
            shown.titleMessage = Narrow(text->GetText());
            const float scale = static_cast<float>(Globals::Instance().uiWidth) / 640.0f;
            shown.lineX = static_cast<int>(static_cast<float>(text->GetX()) * scale);
            shown.lineY = static_cast<int>(static_cast<float>(text->GetY()) * scale);
            shown.lineWidth = static_cast<int>(static_cast<float>(text->GetWidth()) * scale);
            shown.lineHeight = static_cast<int>(static_cast<float>(text->GetHeight()) * scale);
        }
        if (const UIControl* bar = title->FindControl("ProgressBar")) {
            shown.progressShown = !bar->IsHidden();
        }
        auto* renderer = static_cast<SgDX8Renderer*>(application.GetRenderer());
        screens.GetCamera()->ClearViewport(SgRenderer::kClearColor | SgRenderer::kClearDepth);
        screens.Render();
        EXPECT_TRUE(shown.picture.Read(renderer->GetBackBuffer().color,
                                       static_cast<std::uint32_t>(Globals::Instance().uiWidth),
                                       static_cast<std::uint32_t>(Globals::Instance().uiHeight)));
        if (shown.kind == UpdateMessage::kApplyUpdates || dialogs.size() > 4) {
            // The close is handled by a later frame's pump.
            closing = true;
            platform::PushWindowClose(application.GetMainWindow());
        } else {
            dialog->Answer(true);
        }
    }

    std::vector<ShownDialog> dialogs;
    int frames = 0;
    bool closing = false;
};

// The sample installation with its menus: the check's view on the title screen and each dialog
// it shows, kept as <build>/screenshots/update-<key>.png.
TEST(ClientUpdateRun, TheTitleScreenShowsTheCheckAndItsDialogs) {
    if (halvorn::test::kSanitized) {
        GTEST_SKIP() << "the menus draw on the software rasteriser, run in the unsanitised build";
    }
#if defined(HALVORN_INSTALLGEN_PROGRAM) && defined(HALVORN_FRONTENDGEN_PROGRAM)
    platform::d3d8::SelectBackend(nullptr);
    const platform::MessageBoxHandler previousBox =
        platform::SetMessageBoxHandler([](std::string_view, std::string_view) {});
    RegisterAllClasses();
    TempDir dir;
    const fs::path install = dir.Path() / "install";
    fs::create_directories(install);
    ASSERT_EQ(RunProgram(HALVORN_INSTALLGEN_PROGRAM, install, {install.string()}), 0);
    ASSERT_EQ(RunProgram(HALVORN_FRONTENDGEN_PROGRAM, install, {install.string()}), 0);
    dir.Write("source/data/missions/canyon.xml", "<Mission name=\"canyon\"/>");
    const HNet::RefPtr<HNet::AsymmetricKey> key = new HNet::AsymmetricKey(32);
    std::string error;
    ASSERT_TRUE(PackUpdateTree(*key, dir.Path() / "source", dir.Path() / "server", &error)) << error;
    LocalHttpServer http;
    for (const auto& [name, bytes] : FilesBelow(dir.Path() / "server")) {
        http.AddFile("/upd/" + name, bytes);
    }
    // The address goes where the settings keep it, the key after the retries.
    std::string globals = TempDir::Read(install / "data" / "globals.xml");
    const std::size_t addressAt = globals.find("<MinWIQWait>");
    const std::size_t end = globals.find("</Globals>");
    ASSERT_NE(addressAt, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    globals.insert(end, "<UpdatePublicKey>" + ToHex(key->getPublicKey().bytes()) + "</UpdatePublicKey>");
    globals.insert(addressAt, "<UpdateURL>" + http.Url("/upd") + "</UpdateURL>");
    dir.Write("install/data/globals.xml", globals);

    PictureHooks hooks;
    EXPECT_EQ(RunIn(install, "", hooks), 0);
    platform::SetMessageBoxHandler(previousBox);

    std::string kinds;
    for (const ShownDialog& shown : hooks.dialogs) {
        kinds += std::string(UpdateMessageKey(shown.kind)) + " ";
    }
    ASSERT_EQ(hooks.dialogs.size(), 2u) << kinds;
    const ShownDialog& begin = hooks.dialogs[0];
    const ShownDialog& apply = hooks.dialogs[1];
    EXPECT_EQ(begin.kind, UpdateMessage::kBeginDownload);
    EXPECT_EQ(apply.kind, UpdateMessage::kApplyUpdates);
    for (const ShownDialog& shown : hooks.dialogs) {
        EXPECT_FALSE(shown.expected.empty());
        EXPECT_EQ(shown.text, shown.expected);
        EXPECT_TRUE(shown.picture.SavePng(std::string("update-") + UpdateMessageKey(shown.kind)));
    }
    // The list has arrived: the bar, full, still shows; the files have arrived: it is hidden and
    // the title screen says what it fetched.
    EXPECT_TRUE(begin.progressShown);
    EXPECT_EQ(begin.titleMessage, "");
    EXPECT_FALSE(apply.progressShown);
    EXPECT_EQ(apply.titleMessage, "Downloading updates");
    // Below the dialog: the line is dark before the files are fetched and written on after.
    EXPECT_EQ(begin.LitPixelsOfLine(), 0);
    EXPECT_GT(apply.LitPixelsOfLine(), 50);
    EXPECT_TRUE(FilesBelow(install / "Update").count("data/missions/canyon.xml") == 1);
#else
    GTEST_SKIP() << "installgen and frontendgen are not part of this build";
#endif
}

}  // namespace

}  // namespace client_update_run_test
