// A new video mode chosen while the client runs, as a player chooses it: the client runs as the
// program does, from the sample installation under the offscreen video driver, driven by mouse
// events through the platform's pump. Title screen, Options, "800 x 600", OK: the renderer is made
// again; back on the title screen every menu entry is still text (not a solid block where its
// letters were) and the pointer is still its sprite (not a white block); then "Training", a craft
// and "Begin Mission": the mission loads and its view is drawn. The pictures are kept as
// <build>/screenshots/road-videomode-<nn>-<what>.png.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/GameApplication.h"
#include "engine/core/scene/SgCamera.h"
#include "game/screens/GameScene.h"
#include "game/screens/MouseCursor.h"
#include "game/screens/SceneManager.h"
#include "game/world/flow/MissionFlow.h"
#include "platform/dinput/SyntheticInput.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/SurfacePicture.h"
#include "tests/support/client/ClientRoad.h"
#include "ui/UIButton.h"
#include "ui/UIControl.h"
#include "ui/UIFontManager.h"
#include "ui/UIListBox.h"
#include "ui/UIString.h"

namespace client_video_mode_road_test {

namespace {

using halvorn::test::ClientRoad;
using halvorn::test::ClientRoadOptions;
using halvorn::test::kSanitized;
using halvorn::test::Rgb;
using halvorn::test::RoadMission;
using halvorn::test::RoadNarrow;
using halvorn::test::RoadScreens;
using halvorn::test::RoadSettled;
using halvorn::test::RoadTop;
using halvorn::test::SurfacePicture;

// Where the pointer rests for the pictures: an empty part of the title screen.
constexpr int kPointerX = 60;
constexpr int kPointerY = 330;

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Area() const { return (right - left) * (bottom - top); }
};

UIListBox* TitleMenu() {
    GameScene* title = RoadScreens().GetScene(SceneManager::TITLE_SCREEN);
    return title != nullptr ? dynamic_cast<UIListBox*>(title->FindControl("MainMenu")) : nullptr;
}

const UIControl* MenuEntry(const char* name) {
    UIListBox* menu = TitleMenu();
    return menu != nullptr ? menu->FindEntry(name) : nullptr;
}

const UIControl* TopControl(const char* name) { return RoadTop() != nullptr ? RoadTop()->FindControl(name) : nullptr; }

// The box the letters of a menu entry's text take in the window (the layout is 640 pixels wide,
// and so is the window of this road).
Box TextBoxOf(const char* entry) {
    const UIListBox* menu = TitleMenu();
    const auto* button = dynamic_cast<const UIButton*>(MenuEntry(entry));
    const UIString* text = button != nullptr ? button->GetTextChild() : nullptr;
    if (menu == nullptr || text == nullptr) {
        return {};
    }
    UIFontManager& fonts = UIFontManager::Instance();
    const auto font = static_cast<std::int32_t>(text->GetFont());
    const int width = fonts.GetTextWidth(text->GetText(), font);
    const int height = fonts.GetLineHeight(font);
    Box box;
    box.left = menu->GetX() + (menu->GetWidth() - width) / 2;
    box.right = box.left + width;
    box.top = button->GetTextY();
    box.bottom = box.top + height;
    return box;
}

// Pixels of the box lighter than the screen's dark blue.
int LightPixels(const SurfacePicture& picture, const Box& box) {
    int light = 0;
    for (int y = box.top; y < box.bottom; ++y) {
        for (int x = box.left; x < box.right; ++x) {
            const Rgb p = picture.At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            light += p.r + p.g + p.b > 300 ? 1 : 0;
        }
    }
    return light;
}

bool InFlight() {
    const MissionFlow* mission = RoadMission();
    return mission != nullptr && mission->IsFlightStarted() && mission->GetWorld() != nullptr &&
           RoadScreens().GetTopSceneIndex() == SceneManager::HUD;
}

TEST(ClientVideoModeRoad, ANewResolutionKeepsTextPointerAndTheMissionDrawn) {
    if (kSanitized) {
        GTEST_SKIP() << "the road draws on the software rasteriser, run in the unsanitised build";
    }
    ClientRoadOptions options;
    options.maxFrames = 3000;
    ClientRoad road(options);
    ASSERT_EQ(road.Install(), "");
    const int width = options.width;
    const int height = options.height;

    struct Seen {
        std::vector<std::string> entries;
        std::vector<Box> boxes;
        Box pointer;
        const void* rendererAfter = nullptr;
        const void* cameraAfter = nullptr;
    } seen;
    const auto restPointer = [](GameApplication& application) {
        platform::dinput::PushMouseMotion(1, 1, application.GetMainWindow(), kPointerX, kPointerY);
    };
    const auto shootTitle = [&](GameApplication& application, const std::string& name) {
        SurfacePicture picture;
        EXPECT_TRUE(road.Draw(application, picture));
        road.Keep(name, picture);
    };

    road.Then(
        "title shown", [] { return RoadSettled(SceneManager::TITLE_SCREEN); }, restPointer);
    road.WaitFor("pointer rests", [] { return true; });
    road.Then(
        "title before", [] { return true; },
        [&](GameApplication& application) {
            for (const char* entry : {"Training", "Instruction", "Options"}) {
                seen.entries.emplace_back(entry);
                seen.boxes.push_back(TextBoxOf(entry));
            }
            const MouseCursor* cursor = RoadScreens().GetCursor();
            const MouseCursor::Record* record = cursor != nullptr ? cursor->ChooseRecord(width, height) : nullptr;
            ASSERT_NE(record, nullptr);
            seen.pointer.left = cursor->GetX() - record->anchorX;
            seen.pointer.top = cursor->GetY() - record->anchorY;
            seen.pointer.right = seen.pointer.left + record->rect[2];
            seen.pointer.bottom = seen.pointer.top + record->rect[3];
            shootTitle(application, "road-videomode-01-title");
        });
    road.ClickControl(
        "menu Options", [] { return true; }, [] { return MenuEntry("Options"); });
    road.ClickControl(
        "800 x 600", [] { return RoadSettled(SceneManager::OPTIONS); }, [] { return TopControl("Res2Button"); });
    road.ClickControl(
        "options OK", [] { return true; }, [] { return TopControl("OkayButton"); });
    road.Then(
        "title again", [] { return RoadSettled(SceneManager::TITLE_SCREEN); }, restPointer);
    road.WaitFor("pointer rests again", [] { return true; });
    road.Then(
        "title after", [] { return true; },
        [&](GameApplication& application) {
            seen.rendererAfter = application.GetRenderer();
            seen.cameraAfter = RoadScreens().GetCamera()->GetRenderer();
            shootTitle(application, "road-videomode-02-title-after");
        });
    road.ClickControl(
        "menu Training", [] { return true; }, [] { return MenuEntry("Training"); });
    road.ClickControl(
        "medium craft", [] { return RoadSettled(SceneManager::SELECT_CRAFT); },
        [] { return TopControl("MediumShipButton"); });
    road.ClickControl(
        "begin mission", [] { return RoadSettled(SceneManager::SELECT_CRAFT); },
        [] { return TopControl("ToLobbyButton"); });
    // The mission loads on the software rasteriser first.
    road.Allow(120.0);
    road.Shoot(
        "in flight", [] { return InFlight() && RoadMission()->GetMissionTime() >= 2.0f; }, "road-videomode-03-mission");
    road.CloseWindow("close", [] { return true; });

    EXPECT_EQ(road.Run(), 0);
    EXPECT_EQ(road.FailedAt(), "") << "the road stopped waiting";
    EXPECT_TRUE(road.AllStepsRan());

    // The renderer was made again (the trace tells of it in one line; the old one ended first,
    // nothing held it), and the screens draw through the new one.
    int changes = 0;
    for (const std::string& line : road.TraceLines()) {
        changes += line.find("Video mode 800x600") != std::string::npos ? 1 : 0;
        EXPECT_EQ(line.find("still held"), std::string::npos) << line;
    }
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(road.ErrorLines(), std::vector<std::string>{});
    EXPECT_EQ(seen.cameraAfter, seen.rendererAfter);

    const SurfacePicture* before = road.Picture("road-videomode-01-title");
    const SurfacePicture* after = road.Picture("road-videomode-02-title-after");
    const SurfacePicture* mission = road.Picture("road-videomode-03-mission");
    ASSERT_NE(before, nullptr);
    ASSERT_NE(after, nullptr);
    ASSERT_NE(mission, nullptr);
    // Letters leave most of their box dark; a block fills it.
    for (std::size_t i = 0; i < seen.boxes.size(); ++i) {
        const Box& box = seen.boxes[i];
        ASSERT_GT(box.Area(), 0) << seen.entries[i];
        const int lightBefore = LightPixels(*before, box);
        const int lightAfter = LightPixels(*after, box);
        EXPECT_GT(lightBefore, box.Area() / 20) << seen.entries[i] << ": no letters before";
        EXPECT_LT(lightBefore, box.Area() * 2 / 3) << seen.entries[i];
        EXPECT_NEAR(lightAfter, lightBefore, box.Area() / 20) << seen.entries[i] << ": not the same letters after";
    }
    // The pointer is its sprite: it neither vanished nor became a block.
    ASSERT_GT(seen.pointer.Area(), 0);
    const int pointerBefore = LightPixels(*before, seen.pointer);
    EXPECT_GT(pointerBefore, seen.pointer.Area() / 20) << "no pointer drawn";
    EXPECT_LT(pointerBefore, seen.pointer.Area() * 9 / 10);
    EXPECT_NEAR(LightPixels(*after, seen.pointer), pointerBefore, seen.pointer.Area() / 20);
    // The mission is drawn: its view is lit and unlike the title.
    const Box all{0, 0, width, height};
    int lit = 0;
    int changed = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb p = mission->At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            const Rgb q = after->At(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
            lit += p.r + p.g + p.b > 60 ? 1 : 0;
            changed += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30 ? 1 : 0;
        }
    }
    EXPECT_GT(lit, all.Area() / 5) << "the mission view is mostly black";
    EXPECT_GT(changed, all.Area() / 2) << "the mission view is the title's";
}

}  // namespace

}  // namespace client_video_mode_road_test
