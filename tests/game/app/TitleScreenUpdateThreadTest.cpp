// The title screen's update check against a server that accepts and never answers: Cancel with
// Yes on the cancel warning, and leaving the title screen, end the check within the frame, with
// the download worker joined.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/GameApplication.h"
#include "game/app/ClientHooks.h"
#include "game/app/ClientStartup.h"
#include "game/screens/FrontEndModule.h"
#include "game/screens/SceneManager.h"
#include "game/screens/front/MessageDialog.h"
#include "game/screens/front/TitleScreen.h"
#include "game/screens/update/ClientUpdate.h"
#include "game/screens/update/UpdateList.h"
#include "game/world/Globals.h"
#include "net/AsymmetricKey.h"
#include "platform/MessageBox.h"
#include "platform/Window.h"
#include "platform/d3d8/D3D8Library.h"
#include "platform/d3d8/fake/FakeD3D8.h"
#include "platform/sound/fake/FakeSoundLibrary.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/TempDir.h"

namespace title_screen_update_thread_test {

namespace {

namespace fs = std::filesystem;
using halvorn::test::LocalHttpServer;
using halvorn::test::ScopedWorkingDir;
using halvorn::test::TempDir;
using Clock = std::chrono::steady_clock;

// The two ways the stalled check is ended; the test runs each in turn, each with a fresh install
// folder and fresh hooks.
enum class Ending { kCancelWithYes, kLeave };

// Waits for the stalled list request, ends the check the chosen way, and records how long the
// frame that ended it took and what was left of the check afterwards.
class StallHooks final : public ClientHooks {
public:
    // Only a reference to the server is kept, so the LocalHttpServer must outlive these hooks; the
    // test declares it before the loop that creates them.
    StallHooks(Ending ending, const LocalHttpServer& http) : ending_(ending), http_(http) {}

    // Runs once per frame. It measures the frame from the previous call, or from construction on
    // the first call, so a Leave that runs inside the frame shows up in that frame's duration.
    void AfterFrame(GameApplication& application) override {
        ClientHooks::AfterFrame(application);
        const Clock::time_point now = Clock::now();
        const Clock::duration frame = now - lastFrame_;
        lastFrame_ = now;
        SceneManager& screens = ClientHooks::GetFrontEnd().GetScreens();
        auto* title = dynamic_cast<TitleScreen*>(screens.GetScene(SceneManager::TITLE_SCREEN));
        // A guard against hanging: after 3000 frames, or once the title screen is gone, the window
        // is closed so RunClient returns, and the unset flags then fail the test.
        if (++frames > 3000 || title == nullptr) {
            platform::PushWindowClose(application.GetMainWindow());
            return;
        }
        const ClientUpdate* update = title->GetUpdate();
        if (!acted) {
            // The stall counts as reached only when the download is running and the server has
            // logged at least one request. The server never answers it, so the worker is left
            // blocked.
            if (update != nullptr && update->IsDownloadRunning() && !http_.Requests().empty()) {
                sawStall = true;
                acted = true;
                if (ending_ == Ending::kCancelWithYes) {
                    title->RequestCancel();
                } else {
                    // The fade is cut short, so the title screen leaves in the next frame.
                    title->Choose(TitleScreen::INSTRUCTION);
                    // Cutting the fade short makes the title screen's Leave run in the very next
                    // frame, so that frame's duration measures the ending.
                    screens.ResetTransition();
                }
            }
            return;
        }
        if (ending_ == Ending::kCancelWithYes) {
            auto* dialog = dynamic_cast<MessageDialog*>(screens.GetScene(MessageDialog::kIndex));
            if (!answered && screens.GetTopSceneIndex() == MessageDialog::kIndex && dialog != nullptr) {
                warned = dialog->GetMessage() == UpdateMessage::kCancelWarning;
                // Only the Answer call is timed, since ending the check on Yes has to happen
                // inside it.
                const Clock::time_point start = Clock::now();
                dialog->Answer(true);
                endingTook = Clock::now() - start;
                answered = true;
                // A missing update object is recorded as a thread left and a check in progress, so
                // the expectations fail rather than pass on nothing.
                threadLeft = update == nullptr || update->HasDownloadThread();
                inProgress = update == nullptr || update->IsInProgress();
                platform::PushWindowClose(application.GetMainWindow());
            }
        } else if (!title->IsActive()) {
            // The frame just ended ran the title screen's Leave.
            endingTook = frame;
            // After leaving, the title screen still holding an update object counts as the thread
            // being left behind.
            threadLeft = title->GetUpdate() != nullptr;
            inProgress = false;
            platform::PushWindowClose(application.GetMainWindow());
        }
    }

    // These results are read by the test after RunClient. The defaults are failing values (a
    // thread left, a check in progress, an hour taken), so any path that never records a result
    // fails.
    int frames = 0;
    bool sawStall = false;
    bool acted = false;
    bool answered = false;
    bool warned = false;
    bool threadLeft = true;
    bool inProgress = true;
    Clock::duration endingTook = std::chrono::hours(1);

private:
    Ending ending_;
    const LocalHttpServer& http_;
    Clock::time_point lastFrame_ = Clock::now();
};

TEST(TitleScreenUpdate, AStalledServerIsLeftWithinASecondByCancelOrByLeaving) {
    // Under the sanitisers the fake D3D8 backend is selected in place of the real one.
    if (halvorn::test::kSanitized) {
        platform::d3d8::fake::ResetFake();
        platform::d3d8::SelectBackend(&platform::d3d8::fake::FakeBackend());
    }
    // A no-op message box handler keeps any box from blocking the run; the previous handler is put
    // back at the end.
    const platform::MessageBoxHandler previousBox =
        platform::SetMessageBoxHandler([](std::string_view, std::string_view) {});
    RegisterAllClasses();
    LocalHttpServer http;
    http.SetStall(true);
    // A fresh key pair; only its public half goes into globals.xml as UpdatePublicKey.
    const HNet::RefPtr<HNet::AsymmetricKey> key = new HNet::AsymmetricKey(32);

    for (const Ending ending : {Ending::kCancelWithYes, Ending::kLeave}) {
        SCOPED_TRACE(ending == Ending::kCancelWithYes ? "cancel with Yes" : "leave the title screen");
        TempDir dir;
        const fs::path install = dir.Path() / "install";
        // The globals point the update URL at the stalling local server, so the title screen's
        // check reaches it.
        dir.Write("install/data/globals.xml", "<Globals><UIWidth>640</UIWidth><UIHeight>480</UIHeight><UpdateURL>" +
                                                  http.Url("/upd") + "</UpdateURL><UpdatePublicKey>" +
                                                  ToHex(key->getPublicKey().bytes()) + "</UpdatePublicKey></Globals>");
        StallHooks hooks(ending, http);
        {
            platform::sound::FakeSoundLibrary sound;
            platform::sound::ScopedSoundLibrary useSound(sound);
            ScopedWorkingDir inFolder(install);
            // Globals is destroyed and rebuilt in place, so each ending reads the globals.xml of
            // its own install folder, which is now the working directory.
            Globals::Instance().~Globals();
            new (&Globals::Instance()) Globals;
            EXPECT_EQ(RunClient("", hooks), 0);
        }
        EXPECT_TRUE(hooks.sawStall);
        if (ending == Ending::kCancelWithYes) {
            EXPECT_TRUE(hooks.warned) << "Cancel shows the cancel warning";
            EXPECT_TRUE(hooks.answered);
        }
        EXPECT_LT(hooks.endingTook, std::chrono::seconds(1));
        EXPECT_FALSE(hooks.threadLeft);
        EXPECT_FALSE(hooks.inProgress);
        // Stopping the check must leave no downloaded files behind: the Update folder either does
        // not exist or is empty.
        EXPECT_TRUE(!fs::exists(install / "Update") || fs::is_empty(install / "Update"));
    }
    platform::SetMessageBoxHandler(previousBox);
    // Clearing the backend undoes the fake selection made under the sanitisers.
    platform::d3d8::SelectBackend(nullptr);
}

}  // namespace

}  // namespace title_screen_update_thread_test
