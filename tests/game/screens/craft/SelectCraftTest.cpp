// The craft selection on the sample front end's layouts and the sample game's crafts: the column's
// scrolling and its arrow buttons, choosing a craft (its name, pips and model; the craft already
// chosen changes nothing), the model's turn at 30 and 60 frames a second, a craft without a model,
// the award tooltip, confirming offline and going back. On OpenGL (the offscreen driver) the
// screen is drawn with the turning model and kept as <build>/screenshots/selectcraft.png and,
// scrolled to the bottom, selectcraft-bottom.png.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgNode.h"
#include "engine/core/sorting/SgAlphaAccumulator.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/geometry/image/SgStandardImageLoader.h"
#include "framework/config/TGConfig.h"
#include "framework/data/TGStringTable.h"
#include "framework/platform/TGPlatform.h"
#include "framework/resources/TGArchiveManager.h"
#include "game/screens/FrontEndModule.h"
#include "game/screens/KeyEventHandler.h"
#include "game/screens/SceneManager.h"
#include "game/screens/craft/CraftStage.h"
#include "game/screens/craft/SelectCraft.h"
#include "game/screens/front/TitleScreen.h"
#include "game/world/GameClasses.h"
#include "game/world/Globals.h"
#include "game/world/ShipTypes.h"
#include "game/world/flow/MissionFlow.h"
#include "game/world/library/Model.h"
#include "game/world/library/SceneCache.h"
#include "platform/Window.h"
#include "platform/d3d8/D3D8Library.h"
#include "samples/frontend/FrontEndData.h"
#include "samples/game/GameContent.h"
#include "tests/support/EngineTest.h"
#include "tests/support/FakeFlowHost.h"
#include "tests/support/FakeScreenHost.h"
#include "tests/support/Sanitizers.h"
#include "tests/support/ScopedState.h"
#include "tests/support/SurfacePicture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestWorld.h"
#include "ui/UIButton.h"
#include "ui/UIFontList.h"
#include "ui/UIFontManager.h"
#include "ui/UIString.h"

namespace select_craft_test {

namespace {

using halvorn::test::Rgb;
using halvorn::test::SurfacePicture;

// Turn angles are compared against this float pi; half a turn of the model is kCraftPi.
constexpr float kCraftPi = 3.14159265358979f;
// The size of both the window and the screenshots. The pixel boxes checked in the drawn test
// assume 640 by 480.
constexpr std::uint32_t kShotWidth = 640;
constexpr std::uint32_t kShotHeight = 480;
// The craft seen from its side and a little from the front.
constexpr float kShotAngle = 2.2f;

// A missing control and a hidden one both count as not shown, so a misspelt name reads as hidden.
bool IsShown(const GameScene& scene, const std::string& name) {
    const UIControl* control = scene.FindControl(name);
    return control != nullptr && !control->IsHidden();
}

std::u16string TextOf(const GameScene& scene, const std::string& name) {
    const auto* text = dynamic_cast<const UIString*>(scene.FindControl(name));
    return text != nullptr ? text->GetText() : u"<none>";
}

// Same lookup as the screen's string table, but empty when there is no table or the entry's buffer
// is null.
std::u16string KeyTextOf(const GameScene& scene, const char* key) {
    const TGStringTable* table = scene.GetStringTable();
    const TGString* text = table != nullptr ? &table->Lookup(key).text : nullptr;
    return text != nullptr && text->GetBuffer() != nullptr
               ? std::u16string(text->GetBuffer(), static_cast<std::size_t>(text->GetLength()))
               : std::u16string();
}

// Counts the shown controls named Pip<figure>-<p> for p from 0 to kMaxPips - 1. For example,
// figure 1 with pips 0 to 5 shown gives 6.
std::int32_t LitPips(const GameScene& scene, std::int32_t figure) {
    std::int32_t lit = 0;
    for (std::int32_t p = 0; p < CraftStats::kMaxPips; ++p) {
        lit += IsShown(scene, "Pip" + std::to_string(figure) + "-" + std::to_string(p)) ? 1 : 0;
    }
    return lit;
}

// Writes the sample game and front-end files into a temporary folder for each test, mounts them
// under the USA region, and leaves it to Start to build a new module.
class SelectCraftTest : public halvorn::test::EngineTest {
protected:
    // Class and handler registration runs once per suite, before any test builds a module.
    static void SetUpTestSuite() {
        RegisterEngineClasses();
        RegisterWorldClasses();
        KeyEventHandler::RegisterHandlers();
    }
    void SetUp() override {
        EngineTest::SetUp();
        // The image loader is installed before any content is read, and TearDown clears it.
        SgImageLoader::SetCurrent(new SgStandardImageLoader);
        halvorn::samples::WriteGameContent(folder_.Path().string());
        std::string error;
        ASSERT_TRUE(halvorn::samples::frontend::WriteFileSet(folder_.Path().string(),
                                                             halvorn::samples::frontend::BuildFrontEndData({}), &error))
            << error;
        // Archives are mounted only after the files are written, so the written files are found.
        TGArchiveManager::Instance().MountArchives();
        // The previous region folder is saved so that TearDown can restore it.
        region_ = TGPlatform::Instance().GetRegionFolder();
        TGPlatform::Instance().SetRegionFolder("USA");
        // The Globals singleton is destroyed and rebuilt in place. Every test therefore starts
        // from default globals, whatever flags a previous test set, such as partnered.
        Globals::Instance().~Globals();
        new (&Globals::Instance()) Globals;
    }
    void TearDown() override {
        // Stop runs first, so the screens and caches go before the region, the image loader and
        // the engine state they were built with are undone.
        Stop();
        TGPlatform::Instance().SetRegionFolder(region_.c_str());
        SgImageLoader::SetCurrent(nullptr);
        EngineTest::TearDown();
    }

    // The module with the mission flow's data and the two screens; drawn with `renderer` when given.
    void Start(SgRenderer* renderer = nullptr) {
        // Fonts are cleared and loaded again, so each Start sees the same font list.
        UIFontManager::Instance().RemoveAll();
        UILoadFontList();
        host_.renderer = renderer;
        // Each Update advances by 0.1 s unless a test sets its own frame time.
        host_.frameTime = 0.1f;
        module_ = std::make_unique<FrontEndModule>(host_, config_);
        // The flow is built on the module's screens and handed to the module as its mission state.
        // flow_ is a non-owning pointer that stays valid until Stop resets module_.
        auto flow = std::make_unique<MissionFlow>(flowHost_, module_->GetScreens(), Globals::Instance());
        flow_ = flow.get();
        flow_->LoadData();
        module_->SetState(FrontEndModule::kMissionState, std::move(flow));
        SceneManager& screens = module_->GetScreens();
        screens.SetFrontEnd(module_.get());
        screens.SetScene(TitleScreen::kIndex, std::make_unique<TitleScreen>(screens));
        screens.SetScene(SelectCraft::kIndex, std::make_unique<SelectCraft>(screens));
    }
    // Stop may run twice, once from a test and once from TearDown. The second time module_ is
    // null, and only the font and scene caches are cleared again.
    void Stop() {
        if (module_ != nullptr) {
            module_->GetScreens().DestroyScreens();
            module_.reset();
        }
        UIFontManager::Instance().RemoveAll();
        SceneCache::Instance().RemoveAll();
    }
    SceneManager& Screens() { return module_->GetScreens(); }
    // Ten Updates after Init are what the tests rely on to see the screen entered and active.
    SelectCraft& Show() {
        Screens().SetNextScene(SelectCraft::kIndex);
        Screens().Init();
        for (int i = 0; i < 10; ++i) {
            Screens().Update();
        }
        return *static_cast<SelectCraft*>(Screens().GetScene(SelectCraft::kIndex));
    }

    // The test's own folder, where the screenshots go (above the sample folder it works in).
    const std::filesystem::path testFolder_ = std::filesystem::current_path();
    halvorn::test::TempDir folder_;
    halvorn::test::ScopedInstallFolder here_{folder_.Path()};
    // Members are built in declaration order, so testFolder_ captures the working directory before
    // this changes it to the temporary folder. The scoped states undo their changes in reverse
    // order when the fixture is destroyed.
    halvorn::test::ScopedWorkingDir inFolder_{folder_.Path()};
    halvorn::test::ScopedGameCloneNaming naming_;
    halvorn::test::ScopedUIState ui_;
    halvorn::test::ScopedTraceState trace_;
    std::string region_;
    halvorn::test::FakeScreenHost host_;
    halvorn::test::FakeFlowHost flowHost_;
    TGConfig config_;
    std::unique_ptr<FrontEndModule> module_;
    // Points into the module's state, so it must not be used after Stop.
    MissionFlow* flow_ = nullptr;
};

TEST_F(SelectCraftTest, TheColumnScrollsWithinTheSixCraftsAndHidesTheArrowAtEachEnd) {
    Start();
    SelectCraft& screen = Show();
    ASSERT_TRUE(screen.IsActive());
    struct Step {
        std::int32_t delta;
        std::int32_t first;
    };
    // The Y positions of the first three rows before any scroll: the column's three slots, from
    // top to bottom.
    std::array<std::int32_t, 3> places{};
    for (std::int32_t i = 0; i < 3; ++i) {
        places[static_cast<std::size_t>(i)] = screen.FindControl(FindShipType(i)->button)->GetY();
    }
    EXPECT_LT(places[0], places[1]);
    EXPECT_LT(places[1], places[2]);
    // Six crafts with three in view allow a first row from 0 to 3. A step of -1 at 0 and a step of
    // +1 at 3 leave the first row unchanged.
    const Step steps[] = {{0, 0}, {-1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 3}, {-1, 2}, {-1, 1}, {-1, 0}, {-1, 0}};
    for (const Step& step : steps) {
        screen.Scroll(step.delta);
        ASSERT_EQ(screen.GetFirstRow(), step.first) << "after " << step.delta;
        EXPECT_EQ(IsShown(screen, "UpButton"), step.first > 0) << step.first;
        EXPECT_EQ(IsShown(screen, "DownButton"), step.first < 3) << step.first;
        // Exactly the rows from first to first + 2 are visible.
        for (std::int32_t row = 0; row < kShipTypeCount; ++row) {
            EXPECT_EQ(IsShown(screen, FindShipType(row)->button), row >= step.first && row < step.first + 3)
                << "row " << row << " at " << step.first;
        }
        // The three in view fill the column's places from the top, each with its name on it.
        for (std::int32_t i = 0; i < 3; ++i) {
            // The visible rows move into the recorded slots. Each label lies within its button
            // vertically and carries the string-table text keyed by that craft's sceneNode.
            const UIControl* button = screen.FindControl(FindShipType(step.first + i)->button);
            const UIControl* label = screen.FindControl("Ship" + std::to_string(i + 1) + "String");
            ASSERT_TRUE(button != nullptr && label != nullptr);
            EXPECT_EQ(button->GetY(), places[static_cast<std::size_t>(i)]) << i << " at " << step.first;
            EXPECT_GE(label->GetY(), button->GetY());
            EXPECT_LE(label->GetBottom(), button->GetBottom());
            const std::u16string name = KeyTextOf(screen, FindShipType(step.first + i)->sceneNode);
            EXPECT_FALSE(name.empty());
            EXPECT_EQ(TextOf(screen, "Ship" + std::to_string(i + 1) + "String"), name);
        }
        // The chosen craft (the first) is marked only while its row is in view.
        EXPECT_EQ(IsShown(screen, "SelectedIcon"), step.first == 0);
    }
}

TEST_F(SelectCraftTest, ChoosingACraftShowsItsNamePipsAndModelAndChoosingItAgainChangesNothing) {
    Start();
    SelectCraft& screen = Show();
    // The first show chooses the first craft.
    EXPECT_EQ(screen.GetSelectedRow(), 0);
    // After two scrolls the first row is 2, so visible slot 1 holds row 3.
    screen.Scroll(1);
    screen.Scroll(1);
    // The middle visible button is row 3 now.
    screen.SelectVisible(1);
    ASSERT_EQ(screen.GetSelectedRow(), 3);
    EXPECT_EQ(TextOf(screen, "SelectedCraftString"), KeyTextOf(screen, "scHyperLightShip"));
    // The lit count matches GetPips for each figure, while every unlit PipOff control stays shown
    // whatever the count.
    for (std::int32_t f = 0; f < CraftStats::kCount; ++f) {
        EXPECT_EQ(LitPips(screen, f), screen.GetPips(3)[static_cast<std::size_t>(f)]) << f;
        for (std::int32_t p = 0; p < CraftStats::kMaxPips; ++p) {
            EXPECT_TRUE(IsShown(screen, "PipOff" + std::to_string(f) + "-" + std::to_string(p)));
        }
    }
    float selected[4];
    float other[4];
    // Slot 1 holds the chosen row. Its label colour (1, 1, 0.5, 1) differs from an unchosen
    // label's colour only in red.
    ASSERT_NE(screen.FindControl("Ship2String"), nullptr);
    screen.FindControl("Ship2String")->GetColor(selected);
    screen.FindControl("Ship1String")->GetColor(other);
    EXPECT_EQ(std::vector<float>(selected, selected + 4), std::vector<float>({1.0f, 1.0f, 0.5f, 1.0f}));
    EXPECT_EQ(std::vector<float>(other, other + 4), std::vector<float>({0.5f, 1.0f, 0.5f, 1.0f}));

    // The model is the craft's own, on the stage's turntable.
    const Model* model = screen.GetModel();
    ASSERT_NE(model, nullptr);
    ASSERT_NE(screen.GetStage(), nullptr);
    EXPECT_EQ(screen.GetStage()->GetModel(), model->GetRoot());
    EXPECT_EQ(std::string(model->GetRoot()->GetName()), "PlayerLight02");
    EXPECT_EQ(model->GetRoot()->GetParent(), &screen.GetStage()->GetTurntable());

    // The craft already chosen: the same model stays.
    screen.SelectVisible(1);
    EXPECT_EQ(screen.GetModel(), model);
    EXPECT_EQ(screen.GetSelectedRow(), 3);

    // Over the six crafts every figure reaches its full ten pips on some craft, and the pips shown
    // follow each choice.
    std::array<std::int32_t, CraftStats::kCount> best{};
    // Pips are tenths of the largest figure, so the craft with the largest value in each figure
    // reaches 10.
    for (std::int32_t row = 0; row < kShipTypeCount; ++row) {
        for (std::size_t f = 0; f < best.size(); ++f) {
            best[f] = std::max(best[f], screen.GetPips(row)[f]);
        }
    }
    EXPECT_EQ(best, (std::array<std::int32_t, 4>{10, 10, 10, 10}));
    // The pips tell the six apart: no two crafts show the same count of any figure.
    for (std::size_t f = 0; f < best.size(); ++f) {
        std::set<std::int32_t> counts;
        for (std::int32_t row = 0; row < kShipTypeCount; ++row) {
            counts.insert(screen.GetPips(row)[f]);
        }
        EXPECT_EQ(counts.size(), static_cast<std::size_t>(kShipTypeCount)) << "figure " << f;
    }
    // Scrolling back makes the first row 1, so visible slot 0 is row 1.
    screen.Scroll(-1);
    screen.SelectVisible(0);
    ASSERT_EQ(screen.GetSelectedRow(), 1);
    EXPECT_EQ(LitPips(screen, CraftStats::SPEED), screen.GetPips(1)[CraftStats::SPEED]);
    EXPECT_EQ(std::string(screen.GetModel()->GetRoot()->GetName()), "PlayerMed");
}

TEST_F(SelectCraftTest, TheModelTurnsOnceEveryFourSecondsAtThirtyAndSixtyFramesASecond) {
    Start();
    // The same screen object is shown twice. It is left at the end of each pass so that the next
    // Show enters it again.
    for (const int fps : {30, 60}) {
        SelectCraft& screen = Show();
        host_.frameTime = 1.0f / static_cast<float>(fps);
        const float start = screen.GetTurnAngle();
        // Half the turn in two seconds, the whole in four.
        for (int i = 0; i < fps * 2; ++i) {
            Screens().Update();
        }
        EXPECT_NEAR(screen.GetTurnAngle() - start, kCraftPi, 1e-3f) << fps;
        SgMatrix3x3 expected;
        // The turntable holds a rotation of minus the angle about the Y axis.
        expected.MakeRotationAboutAxis(-screen.GetTurnAngle(), 0.0f, 1.0f, 0.0f);
        const SgMatrix3x3& turn = screen.GetStage()->GetTurntable().GetLocalRotation();
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) {
                EXPECT_NEAR(turn.GetEntry(r, c), expected.GetEntry(r, c), 1e-5f);
            }
        }
        for (int i = 0; i < fps * 2; ++i) {
            Screens().Update();
        }
        // Back where it started, the angle wrapped below a full turn.
        const float turned = std::fmod(screen.GetTurnAngle() - start + 3.0f * kCraftPi, 2.0f * kCraftPi) - kCraftPi;
        EXPECT_NEAR(turned, 0.0f, 1e-3f) << fps;
        EXPECT_GE(screen.GetTurnAngle(), 0.0f);
        EXPECT_LT(screen.GetTurnAngle(), 2.0f * kCraftPi);
        screen.Leave();
    }
    // Wrapping takes one turn off once the angle reaches a full turn.
    EXPECT_NEAR(CraftStage::AdvanceAngle(6.0f, 1.0f), 6.0f + kCraftPi / 2.0f - 2.0f * kCraftPi, 1e-5f);
    EXPECT_NEAR(CraftStage::AdvanceAngle(0.0f, 4.0f), 0.0f, 1e-5f);
}

TEST_F(SelectCraftTest, ACraftWhoseModelIsMissingShowsNone) {
    // Without this sample file the crafts have no models, while the types that give the figures
    // remain.
    std::filesystem::remove(folder_.Path() / "data" / "feassets.xml");
    Start();
    SelectCraft& screen = Show();
    EXPECT_EQ(screen.GetSelectedRow(), 0);
    EXPECT_EQ(screen.GetModel(), nullptr);
    EXPECT_EQ(screen.GetStage()->GetModel(), nullptr);
    EXPECT_EQ(screen.GetStage()->GetTurntable().GetChildCount(), 0u);
    // The figures come from the types all the same.
    EXPECT_GT(LitPips(screen, CraftStats::TOUGHNESS), 0);
    // Updates run with an empty turntable, and choosing another craft still yields no model.
    for (int i = 0; i < 20; ++i) {
        Screens().Update();
    }
    screen.SelectVisible(2);
    EXPECT_EQ(screen.GetModel(), nullptr);
}

TEST_F(SelectCraftTest, OfflineTheAwardsAreHiddenAndAShownAwardGetsItsTooltipLeftOfThePointer) {
    Start();
    SelectCraft& screen = Show();
    // In this offline fixture every award, and the tooltip, starts hidden.
    for (int a = 1; a <= SelectCraft::kAwardCount; ++a) {
        EXPECT_FALSE(IsShown(screen, "Award" + std::to_string(a) + "Icon")) << a;
    }
    EXPECT_FALSE(IsShown(screen, "HelpText"));
    EXPECT_FALSE(IsShown(screen, "HelpTextIcon"));
    // The tooltip draws over every other control.
    const auto& order = screen.GetDrawList();
    ASSERT_GE(order.size(), 2u);
    EXPECT_EQ(order[order.size() - 1]->GetName(), "HelpText");
    EXPECT_EQ(order[order.size() - 2]->GetName(), "HelpTextIcon");

    UIControl* award = screen.FindControl("Award3Icon");
    ASSERT_NE(award, nullptr);
    // The award is shown by hand, and the pointer is placed at its centre.
    award->SetHidden(false);
    const std::int32_t x = award->GetX() + award->GetWidth() / 2;
    const std::int32_t y = award->GetY() + award->GetHeight() / 2;
    screen.ShowTooltipAt(x, y);
    ASSERT_TRUE(IsShown(screen, "HelpText"));
    EXPECT_TRUE(IsShown(screen, "HelpTextIcon"));
    EXPECT_EQ(TextOf(screen, "HelpText"), KeyTextOf(screen, "AdAward3"));
    EXPECT_FALSE(TextOf(screen, "HelpText").empty());
    const UIControl* text = screen.FindControl("HelpText");
    // The tooltip's right edge sits kTooltipGap to the left of the pointer, and its top is level
    // with the pointer. Its background is exactly as wide as its text.
    EXPECT_EQ(text->GetRight(), x - SelectCraft::kTooltipGap);
    EXPECT_EQ(text->GetY(), y);
    EXPECT_EQ(screen.FindControl("HelpTextIcon")->GetWidth(), text->GetWidth());

    // A hidden award or a point beside every award: no tooltip.
    const UIControl* hidden = screen.FindControl("Award1Icon");
    // Pointing at a hidden award hides the tooltip shown by the previous call.
    screen.ShowTooltipAt(hidden->GetX() + 2, hidden->GetY() + 2);
    EXPECT_FALSE(IsShown(screen, "HelpText"));
    EXPECT_FALSE(IsShown(screen, "HelpTextIcon"));
}

TEST_F(SelectCraftTest, ConfirmingOfflineStartsTheMissionWithTheChosenCraft) {
    Start();
    SelectCraft& screen = Show();
    // The button itself is not a UIString; the begin-mission text sits on its text child.
    EXPECT_EQ(TextOf(screen, "ToLobbyButton"), u"<none>");
    const auto* confirm = dynamic_cast<const UIButton*>(screen.FindControl("ToLobbyButton"));
    ASSERT_NE(confirm, nullptr);
    ASSERT_NE(confirm->GetTextChild(), nullptr);
    EXPECT_EQ(confirm->GetTextChild()->GetText(), KeyTextOf(screen, "scBeginMission"));

    // Both flags are set beforehand so that the test can see Confirm clear them.
    Globals::Instance().waitForServerSynchronization = true;
    Globals::Instance().partnered = true;
    // With the first row at 1, visible slot 1 is row 2, which the flow receives as the local ship
    // type.
    screen.Scroll(1);
    screen.SelectVisible(1);
    ASSERT_EQ(screen.GetSelectedRow(), 2);
    screen.Confirm();
    EXPECT_EQ(flow_->GetLocalShipType(), 2);
    EXPECT_FALSE(Globals::Instance().waitForServerSynchronization);
    EXPECT_FALSE(Globals::Instance().partnered);
    EXPECT_EQ(module_->GetPendingState(), flow_);
}

TEST_F(SelectCraftTest, BackReturnsToTheTitleScreen) {
    Start();
    SelectCraft& screen = Show();
    // Twelve Updates are enough for the fade to leave this screen and enter the title. Leaving
    // also releases the stage.
    screen.Back();
    for (int i = 0; i < 12; ++i) {
        Screens().Update();
    }
    EXPECT_EQ(Screens().GetTopSceneIndex(), TitleScreen::kIndex);
    EXPECT_FALSE(screen.IsActive());
    EXPECT_EQ(screen.GetStage(), nullptr);
}

// --- Drawn ------------------------------------------------------------------------------------------

bool Bright(const Rgb& p) { return p.r + p.g + p.b > 90; }

// Pixels of the box that differ clearly between the two pictures.
int ChangedIn(const SurfacePicture& a, const SurfacePicture& b, std::uint32_t left, std::uint32_t top,
              std::uint32_t right, std::uint32_t bottom) {
    // A pixel counts when its summed channel difference is over 30. For example, (100, 100, 100)
    // against (110, 110, 111) differs by 31 and counts. The box is [left, right) by [top, bottom).
    int changed = 0;
    for (std::uint32_t y = top; y < bottom; ++y) {
        for (std::uint32_t x = left; x < right; ++x) {
            const Rgb p = a.At(x, y);
            const Rgb q = b.At(x, y);
            changed += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30 ? 1 : 0;
        }
    }
    return changed;
}

TEST_F(SelectCraftTest, TheScreenIsDrawnWithItsPipsAndTheTurningModel) {
    // The drawn test is skipped in sanitised builds.
    if (halvorn::test::kSanitized) {
        GTEST_SKIP() << "the software rasteriser is tested in the unsanitised build";
    }
    platform::d3d8::SelectBackend(nullptr);
    // The window is the size of the screenshots.
    platform::UniqueWindow window = platform::CreateWindow("Halvorn", kShotWidth, kShotHeight, true);
    ASSERT_NE(window, nullptr);
    SgDX8Renderer::CreateResult made =
        SgDX8Renderer::Create({.deviceWindow = window.get(), .focusWindow = window.get()});
    ASSERT_TRUE(made);
    SgPointer<SgDX8Renderer> renderer = made.renderer;
    // The accumulator is set before Start, so the screens draw with it from their first frame.
    renderer->SetAccumulator(new SgAlphaAccumulator);
    Start(renderer.Get());
    SelectCraft& screen = Show();
    host_.frameTime = 1.0f / 30.0f;
    // Clears, renders and reads the back buffer before DisplayFrame ends the frame.
    const auto shoot = [&](SurfacePicture& picture) {
        Screens().GetCamera()->ClearViewport(SgRenderer::kClearColor | SgRenderer::kClearDepth);
        Screens().Render();
        const bool read = picture.Read(renderer->GetBackBuffer().color, kShotWidth, kShotHeight);
        renderer->DisplayFrame();
        return read;
    };
    // Turned on until the craft shows its side and a little of its nose.
    while (screen.GetTurnAngle() < kShotAngle) {
        Screens().Update();
    }
    SurfacePicture first;
    ASSERT_TRUE(shoot(first));
    {
        // The PNG is written under the test's own folder, and the working directory returns to the
        // temporary folder when this scope ends.
        halvorn::test::ScopedWorkingDir back(testFolder_);
        EXPECT_TRUE(first.SavePng("selectcraft"));
    }
    // A second later the craft has turned: the pixels where it stands change, the rest stays.
    for (int i = 0; i < 15; ++i) {
        Screens().Update();
    }
    SurfacePicture later;
    ASSERT_TRUE(shoot(later));
    // Where the model stands: in front of the camera, a little above the middle.
    EXPECT_GT(ChangedIn(first, later, 240, 100, 420, 260), 200) << "the model does not turn";
    EXPECT_LT(ChangedIn(first, later, 0, 300, 640, 480), 50) << "more than the model changed";

    // Lit pips of the chosen craft's toughness beside its string; its unlit ones after them.
    const UIControl* toughness = screen.FindControl("ToughnessString");
    ASSERT_NE(toughness, nullptr);
    // Row 0 is the chosen craft here, and the centre of its first toughness pip must be bright in
    // the first picture.
    const std::int32_t lit = screen.GetPips(0)[CraftStats::TOUGHNESS];
    ASSERT_GT(lit, 0);
    const UIControl* pip = screen.FindControl("Pip0-0");
    ASSERT_NE(pip, nullptr);
    const Rgb onPip = first.At(static_cast<std::uint32_t>(pip->GetX() + pip->GetWidth() / 2),
                               static_cast<std::uint32_t>(pip->GetY() + pip->GetHeight() / 2));
    EXPECT_TRUE(Bright(onPip)) << onPip.r << "," << onPip.g << "," << onPip.b;

    // Scrolled to the bottom and the last craft chosen.
    screen.Scroll(1);
    screen.Scroll(1);
    screen.Scroll(1);
    screen.SelectVisible(2);
    for (int i = 0; i < 30; ++i) {
        Screens().Update();
    }
    SurfacePicture bottom;
    ASSERT_TRUE(shoot(bottom));
    {
        halvorn::test::ScopedWorkingDir back(testFolder_);
        EXPECT_TRUE(bottom.SavePng("selectcraft-bottom"));
    }
    // The left part of the screen, where the column stands, must differ by more than 200 pixels.
    EXPECT_GT(ChangedIn(first, bottom, 0, 60, 200, 400), 200) << "the column did not change";
    // Stop runs while the local renderer still exists, because host_ holds it only as a raw
    // pointer.
    Stop();
}

}  // namespace

}  // namespace select_craft_test
