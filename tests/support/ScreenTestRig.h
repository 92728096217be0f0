#pragma once
// A fixture for screens on the sample front end's layouts, without a window: the layouts written
// once for the suite and made the working folder, the region's fonts loaded, and a front-end
// module over a test screen host. A test sets the screens it needs and steps frames by hand.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/geometry/image/SgStandardImageLoader.h"
#include "framework/config/TGConfig.h"
#include "framework/platform/TGPlatform.h"
#include "framework/resources/TGArchiveManager.h"
#include "game/screens/FrontEndModule.h"
#include "game/screens/KeyEventHandler.h"
#include "game/screens/SceneManager.h"
#include "samples/frontend/FrontEndData.h"
#include "tests/support/EngineTest.h"
#include "tests/support/FakeScreenHost.h"
#include "tests/support/TempDir.h"
#include "tests/support/UILayoutFixture.h"
#include "ui/UIFontList.h"
#include "ui/UIFontManager.h"

namespace halvorn::test {

class ScreenTestRig : public ::testing::Test {
protected:
    // Whether the layouts' pictures are read (sprites and cursors exist only then).
    enum class Pictures { kSkipped, kRead };
    explicit ScreenTestRig(Pictures pictures = Pictures::kSkipped)
        : images_(pictures == Pictures::kRead ? new SgStandardImageLoader : nullptr) {}

    static void SetUpTestSuite() {
        Layouts() = new TempDir;
        std::string error;
        ASSERT_TRUE(samples::frontend::WriteFileSet(Layouts()->Path().string(),
                                                    samples::frontend::BuildFrontEndData({}), &error))
            << error;
        KeyEventHandler::RegisterHandlers();
    }
    static void TearDownTestSuite() {
        delete Layouts();
        Layouts() = nullptr;
    }

    // The archives mounted and the fonts of the sample's region loaded; the screens come after.
    void SetUp() override {
        TGArchiveManager::Instance().MountArchives();
        region_ = TGPlatform::Instance().GetRegionFolder();
        TGPlatform::Instance().SetRegionFolder("USA");
        UIFontManager::Instance().RemoveAll();
        UILoadFontList();
        host.frameTime = 0.1f;
    }
    // The screens destroyed, then the fonts and the region as they were.
    void TearDown() override {
        module.GetScreens().DestroyScreens();
        screens().SetOnline(nullptr);
        UIFontManager::Instance().RemoveAll();
        TGPlatform::Instance().SetRegionFolder(region_.c_str());
    }

    SceneManager& screens() { return module.GetScreens(); }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) {
            screens().Update();
        }
    }
    // Shows the screen at once and steps frames until no fade runs.
    template <typename Screen>
    Screen& Show(std::int32_t index) {
        screens().SetNextScene(index);
        screens().Init();
        Frames(10);
        return *static_cast<Screen*>(screens().GetScene(index));
    }

    static TempDir*& Layouts() {
        static TempDir* folder = nullptr;
        return folder;
    }

    ScopedWorkingDir inFolder{Layouts()->Path()};
    ScopedUIState ui;
    ScopedCurrentImageLoader images_;
    std::string region_;
    FakeScreenHost host;
    TGConfig config;
    FrontEndModule module{host, config};
};

}  // namespace halvorn::test
