// Layouts read from hand-written .uix fixtures: the header, positions of both format versions and
// of the region, the common attributes' defaults, skipped elements, the binary twin, the focus and
// its moves, the draw order and the point lookup, textures, removal and destruction.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/core/TGObjectFactory.h"
#include "framework/data/TGStringTable.h"
#include "framework/data/TGStringTableWriter.h"
#include "framework/files/TGAsyncStream.h"
#include "framework/platform/TGPlatform.h"
#include "framework/resources/TGArchiveManager.h"
#include "tests/support/EngineTest.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"
#include "tests/support/UILayoutFixture.h"
#include "ui/TGScene.h"
#include "ui/UIChangeRecord.h"
#include "ui/UIDraw.h"
#include "ui/UIFontManager.h"
#include "ui/UIFrame.h"
#include "ui/UIFrameSequence.h"
#include "ui/UIIconDesc.h"
#include "ui/UIPage.h"

namespace tg_scene_test {

namespace {

using halvorn::test::LoadLayoutTwin;
using halvorn::test::LoadLayoutXml;
using halvorn::test::QuadControl;
using halvorn::test::ScopedControlClass;

// A navigable stand-in that counts what the focus tells it.
class CountingControl : public QuadControl {
public:
    // Factory handed to ScopedControlClass, so every control of the registered type in a loaded
    // layout is a CountingControl.
    static UIControl* Make() { return new CountingControl; }
    void OnFocusGained(bool notify) override { ++gained; }
    void OnFocusLost(bool notify) override { ++lost; }
    // Only the direction and the previous control of the latest arrival are kept; -1 and nullptr
    // mean no arrival has been seen.
    void OnFocusArrived(int direction, UIFocusControl* previous) override {
        arrivedFrom = direction;
        arrivedPrevious = previous;
    }
    int gained = 0;
    int lost = 0;
    int arrivedFrom = -1;
    UIFocusControl* arrivedPrevious = nullptr;
};

class TGSceneTest : public halvorn::test::EngineTest {
protected:
    // The region folder is set to "USA" so language-specific positions take their USA entry.
    // TearDown puts the saved folder back for the tests that follow.
    void SetUp() override {
        EngineTest::SetUp();
        region_ = TGPlatform::Instance().GetRegionFolder();
        TGPlatform::Instance().SetRegionFolder("USA");
    }
    void TearDown() override {
        // EngineTest::TearDown runs last, the reverse of SetUp, which calls EngineTest::SetUp
        // first.
        TGPlatform::Instance().SetRegionFolder(region_.c_str());
        EngineTest::TearDown();
    }

    // The cast is right only for controls made by CountingControl::Make; a name that is not found
    // passes through as nullptr.
    CountingControl* Counting(TGScene& scene, const char* name) {
        return static_cast<CountingControl*>(scene.FindControl(name));
    }

    halvorn::test::ScopedUIState ui_;
    std::string region_;
};

TEST_F(TGSceneTest, AVersionOneLayoutReadsLeftAndTopAndKeepsTheDefaultWidth) {
    TGScene scene;
    ASSERT_TRUE(LoadLayoutXml(scene,
                              "<UILayout><Controls>"
                              "<Control><Type>PAGE</Type><Name>Panel</Name><Left>12</Left><Top>34</Top>"
                              "<Position><x>1</x><y>1</y></Position><Width>100</Width><Height>50</Height></Control>"
                              "</Controls></UILayout>"));
    // A layout without ScreenWidth keeps the default width 480, and one without MajorVersion is
    // read as version 1.
    EXPECT_EQ(scene.GetScreenWidth(), 480);
    // GetMajorVersion is static, so it reports the version of the layout loaded last.
    EXPECT_EQ(TGScene::GetMajorVersion(), 1);
    UIControl* panel = scene.FindControl("Panel");
    ASSERT_NE(panel, nullptr);
    // Version 1 takes Left and Top and ignores the Position element, so x and y are 12 and 34, not
    // 1 and 1.
    EXPECT_EQ(panel->GetX(), 12);
    EXPECT_EQ(panel->GetY(), 34);
    EXPECT_EQ(panel->GetWidth(), 100);
    EXPECT_EQ(panel->GetHeight(), 50);
}

// Version 2 positions and the defaults of the common attributes.
constexpr const char* kVersionTwo =
    "<UILayout><MajorVersion>2</MajorVersion><ScreenWidth>640</ScreenWidth><ScreenHeight>480</ScreenHeight>"
    "<Controls>"
    "<Control><Type>PAGE</Type><Name>Plain</Name><Left>99</Left><Top>99</Top>"
    "<Position><x>5</x><y>6</y></Position></Control>"
    "<Control><Type>PAGE</Type><Name>Regional</Name><Position><LanguageSpecific>true</LanguageSpecific>"
    "<Languages><UK><x>1</x><y>2</y></UK><USA><x>70</x><y>80</y></USA></Languages></Position></Control>"
    "<Control><Type>PAGE</Type><Name>OtherRegion</Name><Position><LanguageSpecific>true</LanguageSpecific>"
    "<Languages><UK><x>1</x><y>2</y></UK></Languages></Position></Control>"
    "<Control><Type>PAGE</Type><Name>Defaults</Name><Font>17</Font><Width>10</Width><Height>20</Height>"
    "</Control>"
    "<Control><Type>PAGE</Type><Name>Set</Name><Font>3</Font><AutoSize>true</AutoSize><Visible>false</Visible>"
    "<Position><x>-4</x><y>9</y></Position><Rotations><X>1.5</X><Z>-2</Z></Rotations><ZDepth>0.25</ZDepth>"
    "<Anchor>8</Anchor></Control>"
    "<Control><Type>WIDGET</Type><Name>Unknown</Name></Control>"
    "<Control><Type>page</Type><Name>WrongCase</Name></Control>"
    "</Controls></UILayout>";

TEST_F(TGSceneTest, AVersionTwoLayoutReadsPositionChildrenAndTheRegionsOwnPosition) {
    TGScene scene;
    ASSERT_TRUE(LoadLayoutXml(scene, kVersionTwo));
    EXPECT_EQ(scene.GetScreenWidth(), 640);
    EXPECT_EQ(scene.GetScreenHeight(), 480);
    // Plain: version 2 uses Position and ignores Left and Top of 99. Regional: the USA entry wins
    // over UK. OtherRegion has only a UK entry and so stays at 0,0, as does Defaults with no
    // Position at all. Set keeps its negative x.
    const struct {
        const char* name;
        int x, y;
    } positions[] = {{"Plain", 5, 6}, {"Regional", 70, 80}, {"OtherRegion", 0, 0}, {"Defaults", 0, 0}, {"Set", -4, 9}};
    for (const auto& p : positions) {
        const UIControl* control = scene.FindControl(p.name);
        ASSERT_NE(control, nullptr) << p.name;
        EXPECT_EQ(control->GetX(), p.x) << p.name;
        EXPECT_EQ(control->GetY(), p.y) << p.name;
    }
}

TEST_F(TGSceneTest, AbsentCommonAttributesKeepTheirDefaults) {
    TGScene scene;
    ASSERT_TRUE(LoadLayoutXml(scene, kVersionTwo));
    const UIControl* defaults = scene.FindControl("Defaults");
    ASSERT_NE(defaults, nullptr);
    // 17 is binary 10001, and its low four bits 0001 give font 1.
    EXPECT_EQ(defaults->GetFont(), 1u) << "Font 17 keeps its low four bits";
    // Anchor 4 is what a control without an Anchor element gets.
    EXPECT_EQ(defaults->GetAnchor(), 4u);
    EXPECT_FALSE(defaults->IsHidden());
    EXPECT_FALSE(defaults->GetAutoSize());
    EXPECT_EQ(defaults->GetZDepth(), 0.0f);
    EXPECT_EQ(defaults->GetRotation(0), 0.0f);
    std::int32_t dx = 0;
    std::int32_t dy = 0;
    // With anchor 4 the offset is half the size: 10 / 2 = 5 and 20 / 2 = 10.
    defaults->GetAnchorOffset(dx, dy);
    EXPECT_EQ(dx, 5);
    EXPECT_EQ(dy, 10);

    const UIControl* set = scene.FindControl("Set");
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetFont(), 3u);
    EXPECT_TRUE(set->GetAutoSize());
    EXPECT_TRUE(set->IsHidden());
    // Rotations are indexed 0, 1, 2 for X, Y, Z; the absent Y stays 0.
    EXPECT_EQ(set->GetRotation(0), 1.5f);
    EXPECT_EQ(set->GetRotation(1), 0.0f);
    EXPECT_EQ(set->GetRotation(2), -2.0f);
    EXPECT_EQ(set->GetZDepth(), 0.25f);
    EXPECT_EQ(set->GetAnchor(), 8u);
}

TEST_F(TGSceneTest, UnknownKeywordsAndIconKindsAreSkippedAndReported) {
    // Static icons have a class now; this layout is read as if they had none.
    UISetIconClass(UI_ICON_STATIC, nullptr);
    // With its class removed, icon type 1 is skipped like the unknown type 7. RegisterUIClasses at
    // the end puts the classes back for later tests.
    TGScene scene;
    ASSERT_TRUE(LoadLayoutXml(scene,
                              "<UILayout><Icons><Icon><Type>7</Type><Name>Odd</Name></Icon>"
                              "<Icon><Type>1</Type><Name>NoClassYet</Name></Icon></Icons>"
                              "<Controls><Control><Type>PAGE</Type><Name>A</Name></Control>"
                              "<Control><Type>WIDGET</Type><Name>B</Name></Control>"
                              "<Control><Name>NoType</Name></Control></Controls></UILayout>"));
    const TGScene::LoadReport& report = scene.GetLoadReport();
    // Only PAGE A is made. WIDGET has no class, and the control without a Type is recorded with an
    // empty keyword; both count as skipped, listed in document order.
    EXPECT_EQ(report.controls, 1u);
    EXPECT_EQ(report.skippedControls, 2u);
    EXPECT_EQ(report.skippedKeywords, (std::vector<std::string>{"WIDGET", ""}));
    EXPECT_EQ(report.skippedIcons, 2u);
    EXPECT_EQ(scene.FindControl("B"), nullptr);
    EXPECT_NE(scene.FindControl("A"), nullptr);
    EXPECT_EQ(scene.GetControls().size(), 1u);
    RegisterUIClasses();
}

TEST_F(TGSceneTest, ADocumentWithAnotherRootLoadsNothing) {
    TGScene scene;
    // Only a UILayout root is read: another root yields false, no controls and no base frame.
    EXPECT_FALSE(LoadLayoutXml(scene, "<Layout><Controls><Control><Type>PAGE</Type></Control></Controls></Layout>"));
    EXPECT_TRUE(scene.GetControls().empty());
    EXPECT_EQ(scene.GetBaseFrame(), nullptr);
    // A layout file that does not exist also gives false.
    EXPECT_FALSE(scene.LoadLayout("UI/NoSuchLayout.uix", false));
}

TEST_F(TGSceneTest, TheBinaryTwinGivesTheSameLayout) {
    ScopedControlClass buttons("BUTTON", &CountingControl::Make);
    const std::string xml =
        "<UILayout><MajorVersion>2</MajorVersion><ScreenWidth>640</ScreenWidth><ScreenHeight>480</ScreenHeight>"
        "<Controls><Control><Type>PAGE</Type><Name>Panel</Name><Position><x>8</x><y>16</y></Position>"
        "<Width>200</Width><Height>100</Height><Anchor>0</Anchor></Control>"
        "<Control><Type>BUTTON</Type><Name>Ok</Name><Position><LanguageSpecific>true</LanguageSpecific>"
        "<Languages><USA><x>300</x><y>400</y></USA></Languages></Position><Width>160</Width><Height>32</Height>"
        "<TabLeft>Ok</TabLeft></Control></Controls>"
        "<Frames><Frame><FrameName>Away</FrameName><BaseFrameName>BASEFRAME</BaseFrameName>"
        "<Transition><ObjectName>Panel</ObjectName><ObjectChangeFlags>9</ObjectChangeFlags>"
        "<Position><x>-300</x><y>16</y></Position><Width>20</Width><Height>10</Height></Transition></Frame></Frames>"
        "<FrameSequences><FrameSequence><FrameSequenceName>Go</FrameSequenceName>"
        "<Frame><FrameName>Away</FrameName><Time>0.5</Time></Frame></FrameSequence></FrameSequences></UILayout>";
    std::vector<std::uint8_t> twin;
    TGScene fromXml;
    // Loading from XML also fills twin with the binary form. Reading that back must give a scene
    // equal in every value checked below.
    ASSERT_TRUE(LoadLayoutXml(fromXml, xml, &twin));
    ASSERT_FALSE(twin.empty());
    TGScene fromTwin;
    ASSERT_TRUE(LoadLayoutTwin(fromTwin, twin));
    for (const TGScene* scene : {&fromXml, &fromTwin}) {
        EXPECT_EQ(scene->GetScreenWidth(), 640);
        const UIControl* panel = scene->FindControl("Panel");
        const UIControl* ok = scene->FindControl("Ok");
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(panel->GetX(), 8);
        EXPECT_EQ(panel->GetAnchor(), 0u);
        EXPECT_EQ(ok->GetX(), 300);
        EXPECT_EQ(ok->GetY(), 400);
        // TabLeft names the button itself, and the name resolves to that same control in both
        // forms.
        EXPECT_EQ(static_cast<const UIFocusControl*>(ok)->GetTabNeighbour(UIFocusControl::LEFT), ok);
        const UIFrame* away = scene->FindFrame("Away");
        ASSERT_NE(away, nullptr);
        // BASEFRAME resolves to the scene's own base frame; the transition keeps its change flags
        // 9, and the sequence keeps its time 0.5.
        EXPECT_EQ(away->GetBaseFrame(), scene->GetBaseFrame());
        ASSERT_EQ(away->GetRecordCount(), 1u);
        EXPECT_EQ(away->GetRecord(0)->GetFlags(), 9u);
        const UIFrameSequence* go = scene->FindFrameSequence("Go");
        ASSERT_NE(go, nullptr);
        ASSERT_EQ(go->GetFrameCount(), 1u);
        EXPECT_EQ(go->GetTime(0), 0.5f);
    }
}

TEST_F(TGSceneTest, TheFirstNavigableControlTakesTheFocusAndTabNamesResolve) {
    ScopedControlClass buttons("BUTTON", &CountingControl::Make);
    TGScene scene;
    ASSERT_TRUE(LoadLayoutXml(scene,
                              "<UILayout><Controls>"
                              "<Control><Type>PAGE</Type><Name>Panel</Name></Control>"
                              "<Control><Type>BUTTON</Type><Name>First</Name>"
                              "<TabLeft>Panel</TabLeft><TabRight>Second</TabRight><TabDown>Nobody</TabDown></Control>"
                              "<Control><Type>BUTTON</Type><Name>Second</Name><TabLeft>First</TabLeft></Control>"
                              "</Controls></UILayout>"));
    CountingControl* first = Counting(scene, "First");
    CountingControl* second = Counting(scene, "Second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Loading gives the focus to First, the first navigable control, since the PAGE before it is
    // not navigable, and tells it exactly once.
    EXPECT_EQ(scene.GetFocus(), first);
    EXPECT_EQ(first->gained, 1);
    EXPECT_EQ(second->gained, 0);
    EXPECT_EQ(first->GetTabNeighbour(UIFocusControl::LEFT), nullptr) << "a PAGE is not navigable";
    EXPECT_EQ(first->GetTabNeighbour(UIFocusControl::RIGHT), second);
    // A name that matches no control, like "Nobody", leaves the neighbour empty.
    EXPECT_EQ(first->GetTabNeighbour(UIFocusControl::DOWN), nullptr);

    // Moving right tells First it lost the focus, and tells Second the direction and the control
    // the focus came from.
    ASSERT_TRUE(scene.MoveFocus(TGScene::RIGHT));
    EXPECT_EQ(scene.GetFocus(), second);
    EXPECT_EQ(first->lost, 1);
    EXPECT_EQ(second->arrivedFrom, TGScene::RIGHT);
    EXPECT_EQ(second->arrivedPrevious, first);
    EXPECT_FALSE(scene.MoveFocus(TGScene::RIGHT)) << "no neighbour to the right";
    EXPECT_EQ(scene.GetFocus(), second);
    // Navigation input: code 2 (left) moves the focus left.
    EXPECT_TRUE(scene.HandleNavigation(2, false, 0, 0));
    EXPECT_EQ(scene.GetFocus(), first);
    EXPECT_FALSE(scene.HandleNavigation(3, true, 0, 0)) << "a release moves nothing";
}

TEST_F(TGSceneTest, FocusMovesSkipHiddenControlsStopAtLoopsAndFallBackOnTheDelegate) {
    TGScene scene;
    auto* a = new CountingControl;
    auto* b = new CountingControl;
    auto* c = new CountingControl;
    auto* parent = new CountingControl;
    auto* beside = new CountingControl;
    scene.AddControl("A", a, true);
    scene.AddControl("B", b, true);
    scene.AddControl("C", c, true);
    scene.AddControl("Parent", parent, true);
    scene.AddControl("Beside", beside, true);
    // A, added first, takes the focus.
    ASSERT_EQ(scene.GetFocus(), a);
    // A -> B (hidden) -> C: the walk passes over B.
    a->SetTabNeighbour(UIFocusControl::DOWN, b);
    b->SetTabNeighbour(UIFocusControl::DOWN, c);
    b->SetHidden(true);
    // A hidden control cannot take the focus, so the walk goes on through B's own DOWN neighbour
    // to C.
    EXPECT_TRUE(scene.MoveFocus(TGScene::DOWN));
    EXPECT_EQ(scene.GetFocus(), c);
    // C -> A -> B -> C is a loop of controls that cannot take it except the start: nothing found.
    c->SetTabNeighbour(UIFocusControl::UP, b);
    b->SetTabNeighbour(UIFocusControl::UP, c);
    // C's UP neighbour is the hidden B, whose UP neighbour is C again. The move returns false and
    // the focus stays on C.
    EXPECT_FALSE(scene.MoveFocus(TGScene::UP));
    // Without a neighbour of its own, the delegate's neighbour is taken.
    c->SetParent(parent);
    // C has no RIGHT neighbour of its own, so its parent's is used. The arrival still names C, not
    // the parent, as the previous control.
    parent->SetTabNeighbour(UIFocusControl::RIGHT, beside);
    EXPECT_TRUE(scene.MoveFocus(TGScene::RIGHT));
    EXPECT_EQ(scene.GetFocus(), beside);
    EXPECT_EQ(beside->arrivedPrevious, c);
}

TEST_F(TGSceneTest, AControlMovedPastTheEndIsDrawnLastAndFoundFirst) {
    TGScene scene;
    auto* under = new QuadControl;
    auto* over = new QuadControl;
    scene.AddControl("Under", under, true);
    scene.AddControl("Over", over, true);
    for (QuadControl* control : {under, over}) {
        control->SetPosition(10, 10);
        control->SetSize(50, 50);
    }
    // Both controls cover 10 to 60 on each axis; at a shared point the one added later, Over, is
    // found.
    EXPECT_EQ(scene.FindControlAt(20, 20, UIControl::TYPE_CONTROL), over);
    // A z-order past the end is clamped to the last place, 1 of two, and Over moves down to 0. The
    // point lookup then finds Under, so the last in the order is found first.
    scene.SetZOrder(under, 99);
    EXPECT_EQ(under->GetZOrder(), 1);
    EXPECT_EQ(over->GetZOrder(), 0);
    EXPECT_EQ(scene.FindControlAt(20, 20, UIControl::TYPE_CONTROL), under);
    under->SetDisabled(true);
    // A disabled control is passed over and the one below answers. Asking for TYPE_STRING finds
    // none, and x = 70 lies past 10 + 50.
    EXPECT_EQ(scene.FindControlAt(20, 20, UIControl::TYPE_CONTROL), over);
    EXPECT_EQ(scene.FindControlAt(20, 20, UIControl::TYPE_STRING), nullptr);
    EXPECT_EQ(scene.FindControlAt(70, 20, UIControl::TYPE_CONTROL), nullptr);
    // A negative z-order is clamped to 0.
    scene.SetZOrder(over, -3);
    EXPECT_EQ(over->GetZOrder(), 0);
}

TEST_F(TGSceneTest, TextureNamesTakeTheirExtensionOnlyWhenTheyHaveOne) {
    TGScene first;
    TGScene second;
    // "ui", "abcd" and "a.b" get ".tga" appended, while "ui.tga", "promo.jpg" and ".png" are used
    // as they are.
    const struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"ui", "Textures/ui.tga"},     {"ui.tga", "Textures/ui.tga"}, {"promo.jpg", "Textures/promo.jpg"},
        {"abcd", "Textures/abcd.tga"}, {".png", "Textures/.png"},     {"a.b", "Textures/a.b.tga"},
        {"x", "Textures/x.tga"},
    };
    for (const auto& c : cases) {
        SgSourceTexture* texture = first.LoadTexture(c.name);
        ASSERT_NE(texture, nullptr) << c.name;
        EXPECT_STREQ(texture->GetFileName(), c.path) << c.name;
        // A second load of the same name in the same scene returns the same texture, not a new
        // one.
        EXPECT_EQ(first.LoadTexture(c.name), texture) << "loaded once per layout";
    }
    SgSourceTexture* shared = second.LoadTexture("ui");
    EXPECT_NE(shared, first.LoadTexture("ui")) << "each layout keeps its own";
    // Seven distinct names make seven textures, and DestroyAll drops every one of them.
    EXPECT_EQ(first.GetTextureCount(), std::size(cases));
    first.DestroyAll();
    EXPECT_EQ(first.GetTextureCount(), 0u);
}

TEST_F(TGSceneTest, RemovingAControlTakesItOutOfTheListsTheFramesAndTheFocus) {
    ScopedControlClass buttons("BUTTON", &CountingControl::Make);
    TGScene scene;
    ASSERT_TRUE(LoadLayoutXml(scene,
                              "<UILayout><Controls><Control><Type>BUTTON</Type><Name>Ok</Name></Control>"
                              "<Control><Type>PAGE</Type><Name>Panel</Name></Control></Controls></UILayout>"));
    UIControl* ok = scene.FindControl("Ok");
    // The button takes the focus on load, and the base frame holds a record of its own for it.
    ASSERT_EQ(scene.GetFocus(), ok);
    ASSERT_NE(scene.GetBaseFrame()->FindOwnRecord(ok), nullptr);
    scene.RemoveControl("Ok", true);
    EXPECT_EQ(scene.FindControl("Ok"), nullptr);
    EXPECT_EQ(scene.GetFocus(), nullptr);
    EXPECT_EQ(scene.GetControls().size(), 1u);
    EXPECT_EQ(scene.GetDrawList().size(), 1u);
    // Removal takes Ok out of name lookup, the focus, the control and draw lists and the base
    // frame, leaving only Panel's record.
    EXPECT_EQ(scene.GetBaseFrame()->GetRecordCount(), 1u);
    // An unknown name is ignored and changes nothing.
    scene.RemoveControl("Nobody", true);
    EXPECT_EQ(scene.GetControls().size(), 1u);
}

TEST_F(TGSceneTest, DestroyAllEmptiesTheSceneAndItCanLoadAgain) {
    TGScene scene;
    // DestroyAll must also clear a scene whose root was made before the load, and the same object
    // must take the layout again afterwards.
    scene.CreateRoot();
    ASSERT_NE(scene.GetRoot(), nullptr);
    ASSERT_TRUE(LoadLayoutXml(scene, kVersionTwo));
    EXPECT_GT(scene.GetFrameCount(), 0u);
    scene.DestroyAll();
    EXPECT_TRUE(scene.GetControls().empty());
    EXPECT_TRUE(scene.GetDrawList().empty());
    EXPECT_EQ(scene.GetFrameCount(), 0u);
    EXPECT_EQ(scene.GetBaseFrame(), nullptr);
    EXPECT_EQ(scene.FindControl("Plain"), nullptr);
    ASSERT_TRUE(LoadLayoutXml(scene, kVersionTwo));
    EXPECT_NE(scene.FindControl("Plain"), nullptr);
}

TEST_F(TGSceneTest, ALayoutFileReadsItsStringTableFromTheInstallation) {
    halvorn::test::TempDir dir;
    TGStringTableWriter writer(0);
    ASSERT_TRUE(writer.AddEntry("Greeting", u"Welcome aboard", "", 0));
    const std::vector<std::uint8_t> table = writer.Build();
    std::filesystem::create_directories(dir.Path() / "ui");
    dir.Write("ui/strings.tgl", std::string(table.begin(), table.end()));
    // The layout is written as "UI/Menu.uix", while the table path it names is the lower-case
    // "ui/strings.tgl".
    dir.Write("UI/Menu.uix",
              "<UILayout><MajorVersion>2</MajorVersion><L10NFileName>ui/strings.tgl</L10NFileName>"
              "<ScreenWidth>640</ScreenWidth><ScreenHeight>480</ScreenHeight>"
              "<Controls><Control><Type>PAGE</Type><Name>Panel</Name></Control></Controls></UILayout>");
    // The working folder moves into the temporary one and the archives are mounted there, so
    // LoadLayout finds the loose files. Shutdown undoes the mount after the scenes are gone.
    halvorn::test::ScopedWorkingDir inFolder(dir.Path());
    TGArchiveManager::Instance().MountArchives();
    {
        TGScene scene;
        ASSERT_TRUE(scene.LoadLayout("UI/Menu.uix", false));
        ASSERT_NE(scene.GetStringTable(), nullptr);
        EXPECT_EQ(scene.GetStringTable()->Lookup("greeting").text, TGString(u"Welcome aboard"));
        TGScene released;
        // The lower-case name "ui/menu.uix" finds the same file. With true, the table is let go
        // after the load while the controls stay.
        ASSERT_TRUE(released.LoadLayout("ui/menu.uix", true));
        EXPECT_EQ(released.GetStringTable(), nullptr) << "let go once the controls have their texts";
        EXPECT_NE(released.FindControl("Panel"), nullptr);
    }
    TGArchiveManager::Instance().Shutdown();
}

TEST_F(TGSceneTest, ALayoutFileThatCannotBeOpenedIsNamedInATraceLine) {
    halvorn::test::TempDir dir;
    // A folder named folder.uix makes "UI/Folder.uix" exist without being a file that can be read.
    // It and a missing name must both fail with nothing loaded.
    std::filesystem::create_directories(dir.Path() / "ui" / "folder.uix");
    halvorn::test::ScopedWorkingDir inFolder(dir.Path());
    TGArchiveManager::Instance().MountArchives();
    {
        halvorn::test::ScopedTraceState trace;
        std::string traced;
        halvorn::test::ScopedDebugOutput sink([&traced](std::string_view text) { traced.append(text); });
        for (const char* name : {"UI/Missing.uix", "UI/Folder.uix"}) {
            SCOPED_TRACE(name);
            TGScene scene;
            EXPECT_FALSE(scene.LoadLayout(name, false));
            EXPECT_TRUE(scene.GetControls().empty());
            // The trace names the layout as it was passed, in its own case.
            EXPECT_NE(traced.find(std::string("the layout ") + name + " cannot be opened"), std::string::npos)
                << traced;
        }
    }
    TGArchiveManager::Instance().Shutdown();
}

TEST_F(TGSceneTest, EveryLayoutLoadSetsTheFontScaleToTheScreenWidthOverItsOwn) {
    UIDraw::SetScreenSize(1024, 768);
    struct Case {
        const char* header;
        float scale;
    };
    // The scale is the screen width over the layout's: 1024 / 640 = 1.6, 1024 / 2048 = 0.5, and
    // 1024 / 480 ≈ 2.13 without a ScreenWidth. Zero and negative widths leave the scale alone, so
    // those rows pass only because the row before them left 1.0; their order matters.
    const Case cases[] = {
        {"<ScreenWidth>640</ScreenWidth>", 1.6f},
        {"<ScreenWidth>2048</ScreenWidth>", 0.5f},
        {"", 1024.0f / 480.0f},  // the default layout width
        {"<ScreenWidth>1024</ScreenWidth>", 1.0f},
        {"<ScreenWidth>0</ScreenWidth>", 1.0f},  // no width: the scale stays
        {"<ScreenWidth>-640</ScreenWidth>", 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        TGScene scene;
        ASSERT_TRUE(LoadLayoutXml(scene, std::string("<UILayout>") + c.header + "</UILayout>"));
        EXPECT_FLOAT_EQ(UIFontManager::Instance().GetScale(), c.scale);
    }
}

// A control that counts its updates and releases.
class Ticking : public UIControl {
public:
    // The counter lives with the caller, so the release count can still be read after the control
    // itself is deleted.
    explicit Ticking(int* released) : released_(released) {}
    void Update(float seconds) override { elapsed += seconds; }
    void Release() override { ++*released_; }
    float elapsed = 0;

private:
    int* released_;
};

TEST_F(TGSceneTest, AnUpdateRunsTheUpdateListAndDeletesWhatWasHandedOver) {
    int released = 0;
    TGScene scene;
    auto* ticking = new Ticking(&released);
    scene.AddControl("Ticking", ticking, true);
    scene.AddToUpdateList(ticking);
    // Adding a control already in the update list does not add it twice, so one update of 0.25 s
    // gives 0.25, not 0.5.
    scene.AddToUpdateList(ticking);
    scene.Update(0.25f);
    EXPECT_EQ(ticking->elapsed, 0.25f) << "listed once";
    scene.RemoveFromUpdateList(ticking);
    // After removal, an update no longer reaches the control.
    scene.Update(0.25f);
    EXPECT_EQ(ticking->elapsed, 0.25f);
    // DeferDelete does not release at once; the next Update does, even one of zero seconds.
    scene.DeferDelete(new Ticking(&released));
    EXPECT_EQ(released, 0);
    scene.Update(0.0f);
    EXPECT_EQ(released, 1) << "released, then deleted, at the end of the update";
}

TEST_F(TGSceneTest, APreloadedLayoutStreamIsReadInsteadOfTheFileAndClosed) {
    const std::string xml =
        "<UILayout><ScreenWidth>320</ScreenWidth><Controls><Control><Type>PAGE</Type><Name>FromStream</Name>"
        "</Control></Controls></UILayout>";
    auto* stream = new TGAsyncStream("memory.uix");
    // The buffer is sized to the XML exactly and filled directly, with no file behind it.
    ASSERT_TRUE(stream->Allocate(static_cast<std::int32_t>(xml.size())));
    std::copy(xml.begin(), xml.end(), stream->GetData());
    TGScene scene;
    scene.SetPreloadedStream("LAYOUT", stream, false);
    // Registered under "LAYOUT", the stream counts as not ready until its state is LOAD_FINISHED.
    EXPECT_FALSE(scene.AreStreamsReady()) << "still queued";
    stream->SetLoadState(TGAsyncStream::LOAD_FINISHED);
    EXPECT_TRUE(scene.AreStreamsReady());
    // The layout comes from the stream, so a file name that does not exist still loads, with
    // screen width 320 and the FromStream control.
    ASSERT_TRUE(scene.LoadLayout("UI/NoSuchFile.uix", false));
    EXPECT_EQ(scene.GetScreenWidth(), 320);
    EXPECT_NE(scene.FindControl("FromStream"), nullptr);
    EXPECT_FALSE(scene.LoadLayout("UI/NoSuchFile.uix", false)) << "the stream is used once";
}

TEST_F(TGSceneTest, ALayoutIsMadeByItsTypeId) {
    // Type id 513 must make a TGScene; the unique_ptr deletes it when the test ends.
    std::unique_ptr<TGObject> made(CreateObjectByTypeId(513, 0));
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetClassName(), "TGScene");
    EXPECT_TRUE(made->IsA(513));
    // Besides its own id, the object also answers IsA for 258 and 2.
    EXPECT_TRUE(made->IsA(258));
    EXPECT_TRUE(made->IsA(2));
}

}  // namespace

}  // namespace tg_scene_test
