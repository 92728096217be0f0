// The generated layouts of the sample front end: each of the 24 loads through the layout loader
// with nothing left out but the controls whose classes are still to come; every name the screens
// look up is there with its kind; the look holds (640 x 480, nothing outside the screen, buttons of
// one size, "Back" bottom left, no navigable controls on top of one another, tab neighbours set).

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/data/TGXMLImporter.h"
#include "framework/files/TGBufferStream.h"
#include "framework/resources/TGArchiveManager.h"
#include "samples/frontend/FrontEndData.h"
#include "tests/support/EngineTest.h"
#include "tests/support/TempDir.h"
#include "tests/support/UILayoutFixture.h"
#include "ui/TGScene.h"
#include "ui/UIControlFactory.h"
#include "ui/UIFrame.h"
#include "ui/UIIconDesc.h"
#include "ui/UIPage.h"

namespace front_end_layouts_test {

namespace {

using halvorn::samples::frontend::FileSet;

// What a layout file holds, read back through the data reader.
struct Control {
    std::string kind;
    bool visible = true;
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::string> tabs;
    std::vector<std::string> entries;
};
struct Placement {
    std::string object;
    int x = 0, y = 0;
};
struct Layout {
    int major = 0, width = 0, height = 0;
    std::string table;
    std::map<std::string, Control> controls;
    std::vector<std::string> order;
    std::set<std::string> icons, frames, sequences;
    std::vector<Placement> moves;
};

// Returns an empty string both when the attribute is absent and when the reader yields a null
// value, so callers cannot tell a missing attribute from an empty one; the tab loop in Parse
// relies on empty meaning "no neighbour".
std::string Text(TGDataReader& reader, const char* name) {
    const char* value = nullptr;
    return reader.ReadString(name, value) && value != nullptr ? value : "";
}

// Reads one layout file into a Layout, visiting the header values and then the Icons, Controls,
// Frames and FrameSequences sections in that order. Each section is optional: if it is absent, its
// fields stay empty. Every successful EnterElement is matched by a LeaveElement, so the reader is
// back at the parent before the next sibling or section is tried.
Layout Parse(const std::vector<std::uint8_t>& bytes) {
    // The bytes are copied into a local string whose storage backs the stream for the whole parse,
    // because the stream is handed only a pointer and a size.
    std::string text(bytes.begin(), bytes.end());
    TGBufferStream stream(static_cast<std::int32_t>(text.size()), text.data(), TGBufferStream::DIRECTION_READ, false);
    TGXMLImporter reader;
    reader.SetConversion(TGXMLImporter::Conversion::OFF);
    Layout layout;
    // EXPECT rather than ASSERT, so a file that fails to open still yields a default Layout. The
    // callers' checks on version and screen size then report that layout by name.
    EXPECT_TRUE(reader.OpenStream(stream, nullptr));
    EXPECT_TRUE(reader.EnterElement("UILayout"));
    reader.ReadInt("MajorVersion", layout.major);
    layout.table = Text(reader, "L10NFileName");
    reader.ReadInt("ScreenWidth", layout.width);
    reader.ReadInt("ScreenHeight", layout.height);
    if (reader.EnterElement("Icons")) {
        // The loop ends when EnterElement finds no further Icon element; only the icon names are
        // kept.
        while (reader.EnterElement("Icon")) {
            layout.icons.insert(Text(reader, "Name"));
            reader.LeaveElement();
        }
        reader.LeaveElement();
    }
    if (reader.EnterElement("Controls")) {
        while (reader.EnterElement("Control")) {
            Control c;
            // The Type text is stored verbatim and later compared with control keywords such as
            // "BUTTON" or "ICON".
            c.kind = Text(reader, "Type");
            const std::string name = Text(reader, "Name");
            // visible starts true in Control; the Visible attribute is read into it here, and the
            // load test later compares it with the page's hidden state.
            reader.ReadBool("Visible", c.visible);
            // Position is a nested element, so x and y are read inside it; Width and Height are
            // read back at the control's own level.
            if (reader.EnterElement("Position")) {
                reader.ReadInt("x", c.x);
                reader.ReadInt("y", c.y);
                reader.LeaveElement();
            }
            reader.ReadInt("Width", c.width);
            reader.ReadInt("Height", c.height);
            // Empty results are dropped, so tabs keeps only the neighbours that are set, in Left,
            // Right, Up, Down order. A position in tabs therefore does not tell which direction it
            // was.
            for (const char* tab : {"TabLeft", "TabRight", "TabUp", "TabDown"}) {
                const std::string to = Text(reader, tab);
                if (!to.empty()) {
                    c.tabs.push_back(to);
                }
            }
            // List entries keep file order, which the TitleScreen check on MainMenu depends on.
            if (reader.EnterElement("ListEntries")) {
                while (reader.EnterElement("ListEntry")) {
                    c.entries.push_back(Text(reader, "Name"));
                    reader.LeaveElement();
                }
                reader.LeaveElement();
            }
            // If two controls share a name, the map keeps the last one while order records the
            // name twice.
            layout.controls[name] = c;
            layout.order.push_back(name);
            reader.LeaveElement();
        }
        reader.LeaveElement();
    }
    if (reader.EnterElement("Frames")) {
        while (reader.EnterElement("Frame")) {
            layout.frames.insert(Text(reader, "FrameName"));
            // Transitions are nested inside their Frame and collected from every frame into one
            // flat list, so a control moved by several frames appears once per move.
            while (reader.EnterElement("Transition")) {
                Placement move;
                move.object = Text(reader, "ObjectName");
                if (reader.EnterElement("Position")) {
                    reader.ReadInt("x", move.x);
                    reader.ReadInt("y", move.y);
                    reader.LeaveElement();
                    // A move is recorded only when its Transition has a Position element; a
                    // transition without one is not checked against the screen edges.
                    layout.moves.push_back(move);
                }
                reader.LeaveElement();
            }
            reader.LeaveElement();
        }
        reader.LeaveElement();
    }
    if (reader.EnterElement("FrameSequences")) {
        while (reader.EnterElement("FrameSequence")) {
            layout.sequences.insert(Text(reader, "FrameSequenceName"));
            reader.LeaveElement();
        }
        reader.LeaveElement();
    }
    return layout;
}

// The layouts the screens load, with the names they look up and the kind each must be: a control
// keyword, "icon" (an icon descriptor), "frame" or "sequence". "%d" names are listed expanded.
struct Expected {
    // Layout name as the screens use it; FileOf turns it into the key of the generated file set.
    const char* layout;
    // Pairs of name and kind. Upper-case kinds are control Type keywords, so "ICON" is a control
    // of that type, while lower-case "icon", "frame" and "sequence" pick the icon, frame or
    // sequence name sets.
    std::vector<std::pair<std::string, std::string>> names;
};

// Builds names over the inclusive range first..last; for example, ("BUTTON", "Res", "Button", 1,
// 3) gives Res1Button, Res2Button and Res3Button. If first is greater than last, the result is
// empty.
std::vector<std::pair<std::string, std::string>> Series(const std::string& kind, const std::string& prefix,
                                                        const std::string& suffix, int first, int last) {
    std::vector<std::pair<std::string, std::string>> names;
    for (int i = first; i <= last; ++i) {
        names.emplace_back(prefix + std::to_string(i) + suffix, kind);
    }
    return names;
}

std::vector<Expected> ScreenNames() {
    // Twenty-four layouts, a count the first test asserts. Loading and Loading2 list no names but
    // are still read so that the look checks cover them.
    std::vector<Expected> screens = {
        {"TitleScreen",
         {{"MainMenu", "LISTBOX"},
          {"TestMissionButton", "BUTTON"},
          {"LaserLeft", "ICON"},
          {"LaserRight", "ICON"},
          {"VersionNumberString", "STRING"},
          {"MessageString", "STRING"},
          {"DownloadingString", "STRING"},
          {"FilenameString", "STRING"},
          {"ProgressBarBack", "ICON"},
          {"ProgressBarFront", "ICON"},
          {"CancelButton", "BUTTON"},
          {"AuthenticateFrame", "frame"}}},
        {"Connecting", {{"ConnectString", "STRING"}, {"BackButton", "BUTTON"}}},
        {"Instruction",
         {{"BackButton", "BUTTON"},
          {"NextButton", "BUTTON"},
          {"PageNumberString", "STRING"},
          {"Page0", "frame"},
          {"Page1", "frame"}}},
        {"Options",
         {{"OkayButton", "BUTTON"},
          {"CancelButton", "BUTTON"},
          {"ResolutionCheck", "ICON"},
          {"ColorDepth1Button", "BUTTON"},
          {"ColorDepth2Button", "BUTTON"},
          {"ColorDepthCheck", "ICON"},
          {"SoundEffectVolumeButton", "BUTTON"},
          {"VoiceVolumeButton", "BUTTON"},
          {"MusicVolumeButton", "BUTTON"},
          {"DifficultyCheck", "ICON"},
          {"Subtitle1Button", "BUTTON"},
          {"Subtitle2Button", "BUTTON"},
          {"SubtitleCheck", "ICON"},
          {"WebCam1Button", "BUTTON"},
          {"WebCam2Button", "BUTTON"},
          {"WebCamCheck", "ICON"},
          {"Pip", "icon"},
          {"PipOff", "icon"},
          {"RedPip", "icon"}}},
        {"SelectCraft",
         {{"SelectedCraftString", "STRING"},
          {"ToughnessString", "STRING"},
          {"SpeedString", "STRING"},
          {"FireRateString", "STRING"},
          {"DamageString", "STRING"},
          {"HelpText", "STRING"},
          {"HelpTextIcon", "ICON"},
          {"SelectedIcon", "ICON"},
          {"LightShipButton", "BUTTON"},
          {"MediumShipButton", "BUTTON"},
          {"HeavyShipButton", "BUTTON"},
          {"HyperLightShipButton", "BUTTON"},
          {"HyperMediumShipButton", "BUTTON"},
          {"HyperHeavyShipButton", "BUTTON"},
          {"BackButton", "BUTTON"},
          {"ToLobbyButton", "BUTTON"},
          {"UpButton", "BUTTON"},
          {"DownButton", "BUTTON"},
          {"Pip", "icon"},
          {"PipOff", "icon"},
          {"LightShipIcon", "icon"},
          {"MediumShipIcon", "icon"},
          {"HeavyShipIcon", "icon"},
          {"HyperLightShipIcon", "icon"},
          {"HyperMediumShipIcon", "icon"},
          {"HyperHeavyShipIcon", "icon"}}},
        {"Loading", {}},
        {"Loading2", {}},
        {"Authenticate",
         {{"UserNameEntry", "TEXTENTRY"},
          {"PasswordEntry", "TEXTENTRY"},
          {"CallsignEntry", "TEXTENTRY"},
          {"InitialsEntry", "TEXTENTRY"},
          {"LoginButton", "BUTTON"},
          {"VerifyCallsignButton", "BUTTON"},
          {"BackButton", "BUTTON"},
          {"RegisterButton", "BUTTON"},
          {"SavePasswordButton", "BUTTON"},
          {"CheckIcon", "ICON"},
          {"ErrorString", "STRING"},
          {"SuggestString", "STRING"},
          {"Alt1String", "STRING"},
          {"Alt2String", "STRING"},
          {"Alt3String", "STRING"},
          {"CallsignFrame", "frame"}}},
        {"Lobby",
         {{"BuddyEntry", "TEXTENTRY"},
          {"BuddyList", "LISTBOX"},
          {"OfflineIcon", "icon"},
          {"BusyIcon", "icon"},
          {"OnlineIcon", "icon"},
          {"HighScorePage", "PAGE"},
          {"HSTitle", "STRING"},
          {"TimeString", "STRING"},
          {"LaunchBuddyYourShip", "ICON"},
          {"LaunchBuddyHisShip", "ICON"},
          {"SelectionBar", "ICON"},
          {"LaunchBuddyCheck", "ICON"},
          {"LaunchRandomCheck", "ICON"},
          {"LaunchOptionalCheck", "ICON"},
          {"DisplayNameString", "STRING"},
          {"RideDownString", "STRING"},
          {"BackButton", "BUTTON"},
          {"LobbyHelpButton", "BUTTON"},
          {"LeftButton", "BUTTON"},
          {"RightButton", "BUTTON"},
          {"AddButton", "BUTTON"},
          {"DeleteButton", "BUTTON"},
          {"LaunchButton", "BUTTON"},
          {"LaunchBuddyButton", "BUTTON"},
          {"LaunchRandomButton", "BUTTON"},
          {"LaunchOptionalButton", "BUTTON"}}},
        {"Waiting",
         {{"TimeString", "STRING"},
          {"BackButton", "BUTTON"},
          {"PlayPracticeButton", "BUTTON"},
          {"PartnerString", "STRING"},
          {"BuddyNameString", "STRING"},
          {"BuddyLeftString", "STRING"},
          {"RideDownString", "STRING"}}},
        {"Invite",
         {{"InviteFromString", "STRING"},
          {"DeclineButton", "BUTTON"},
          {"AcceptButton", "BUTTON"},
          {"ConnectString", "STRING"}}},
        {"WaitInvite", {{"BuddyNameString", "STRING"}, {"BackButton", "BUTTON"}, {"ConnectString", "STRING"}}},
        {"ServerDisconnect", {{"BackButton", "BUTTON"}, {"ConnectString", "STRING"}}},
        {"AwardDialog",
         {{"AwardDescString", "STRING"},
          {"AwardString", "STRING"},
          {"MedalIcon", "ICON"},
          {"MedalPage", "PAGE"},
          {"BackButton", "BUTTON"}}},
        {"Debriefing",
         {{"YourScoreString", "STRING"},     {"BuddyScoreString", "STRING"},    {"YourNameString", "STRING"},
          {"BuddyNameString", "STRING"},     {"YourBatteriesString", "STRING"}, {"BuddyBatteriesString", "STRING"},
          {"YourMoteString", "STRING"},      {"BuddyMoteString", "STRING"},     {"TeamScoreString", "STRING"},
          {"HighScoreString", "STRING"},     {"HighBatteryString", "STRING"},   {"Rider1String", "STRING"},
          {"Rider2String", "STRING"},        {"Rider1ScoreString", "STRING"},   {"Rider2ScoreString", "STRING"},
          {"HighScoreListString", "STRING"}, {"BackButton", "BUTTON"},          {"BackSinglePlayerButton", "BUTTON"},
          {"PrintButton", "BUTTON"},         {"SinglePlayerFrame", "frame"},    {"Multiplayer1Frame", "frame"},
          {"NewHighScore", "sequence"},      {"NewHighBattery", "sequence"}}},
        {"WaitForScore", {{"BackButton", "BUTTON"}}},
        {"HUD",
         {{"SmartBomb", "ICON"},
          {"RefireRate", "ICON"},
          {"Shield", "ICON"},
          {"SpecialLitIcon", "ICON"},
          {"LTBracket", "icon"},
          {"RTBracket", "icon"},
          {"BLBracket", "icon"},
          {"BRBracket", "icon"},
          {"ZLabel", "icon"},
          {"GLTBracket", "icon"},
          {"GRTBracket", "icon"},
          {"GBLBracket", "icon"},
          {"GBRBracket", "icon"},
          {"BarOn", "icon"},
          {"SpecialTargetPara", "STRING"},
          {"SubtitlePara", "STRING"},
          {"PopupPort", "PAGE"},
          {"TimeString", "STRING"},
          {"TimeLeftString", "STRING"},
          {"SaveUsString", "STRING"},
          {"GrabMorvString", "STRING"},
          {"FloatingScoreString", "STRING"},
          {"LifeBarOn", "ICON"},
          {"LeftPanel", "ICON"},
          {"WebCam", "ICON"},
          {"ShowShield", "sequence"},
          {"HideShield", "sequence"},
          {"ShowRefire", "sequence"},
          {"HideRefire", "sequence"},
          {"ShowSmartBomb", "sequence"},
          {"SlideLeft", "sequence"},
          {"SlideLeftBack", "sequence"},
          {"SlideRight", "sequence"},
          {"SlideRightBack", "sequence"},
          {"SlideMorvRight", "sequence"},
          {"SlideMorvRightBack", "sequence"},
          {"ShowSubtitle", "sequence"},
          {"HideSubtitle", "sequence"},
          {"ShowMoteLit", "sequence"},
          {"ShowSpecialLit", "sequence"},
          {"FlashSpecial", "sequence"},
          {"ShowSpecial", "sequence"}}},
        {"WinLoss", {{"BackButton", "BUTTON"}, {"WinScrollSequence", "sequence"}, {"LossScrollSequence", "sequence"}}},
        {"QuitMissionDialog", {{"QuitButton", "BUTTON"}, {"ContinueButton", "BUTTON"}}},
        {"QuitPromo", {{"background", "ICON"}, {"ShowBack", "frame"}, {"HideBack", "frame"}}},
        {"QueryStartSimulated", {{"SimulateButton", "BUTTON"}, {"WaitForRideButton", "BUTTON"}}},
        {"BrowserDialog", {{"BackButton", "BUTTON"}, {"CertificateFrame", "frame"}}},
        {"LobbyHelp",
         {{"BackButton", "BUTTON"},
          {"LaunchButton", "BUTTON"},
          {"NextButton", "BUTTON"},
          {"PageString", "STRING"},
          {"DisplayNameString", "STRING"},
          {"Page0", "frame"},
          {"Page1", "frame"}}},
        {"MessageDialog",
         {{"MessageString", "STRING"},
          {"BackButton", "BUTTON"},
          {"YesButton", "BUTTON"},
          {"NoButton", "BUTTON"},
          {"YesNoFrame", "frame"}}},
    };
    // Appends to every entry whose layout matches; a layout name that is not listed gets nothing
    // and raises no error.
    const auto add = [&screens](const char* layout, std::vector<std::pair<std::string, std::string>> more) {
        for (Expected& e : screens) {
            if (std::string(e.layout) == layout) {
                e.names.insert(e.names.end(), more.begin(), more.end());
            }
        }
    };
    add("Options", Series("BUTTON", "Res", "Button", 1, 3));
    add("Options", Series("BUTTON", "Difficulty", "Button", 1, 3));
    add("SelectCraft", Series("STRING", "Ship", "String", 1, 3));
    add("SelectCraft", Series("ICON", "Award", "Icon", 1, 5));
    // Numbered from 0: HSNameString0 through HSNameString9, ten names.
    add("Lobby", Series("STRING", "HSNameString", "", 0, 9));
    add("Lobby", Series("STRING", "HSScoreString", "", 0, 9));
    // For p = 1 and 2 this adds six HUD names each, for example Player1Score through Player1Name,
    // twelve in all.
    for (int p = 1; p <= 2; ++p) {
        const std::string n = "Player" + std::to_string(p);
        add("HUD", {{n + "Score", "STRING"},
                    {n + "MoteScore", "STRING"},
                    {n + "MoteIcon", "ICON"},
                    {n + "BatteryScore", "STRING"},
                    {n + "BatteryIcon", "ICON"},
                    {n + "Name", "STRING"}});
    }
    add("HUD", Series("STRING", "QuickChatString", "", 1, 3));
    // These are sequences, not controls: ShowQuickChat1 through ShowQuickChat3 must be in the
    // layout's FrameSequences.
    add("HUD", Series("sequence", "ShowQuickChat", "", 1, 3));
    return screens;
}

// Lower-cases the whole layout name and wraps it as ui/<name>.uix; for example, "TitleScreen"
// becomes "ui/titlescreen.uix", the key form used in the file set.
std::string FileOf(const std::string& layout) {
    std::string name = "ui/";
    for (const char c : layout) {
        // The cast to unsigned char keeps std::tolower defined for any byte value.
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return name + ".uix";
}

class FrontEndLayoutsTest : public ::testing::Test {
protected:
    // The front-end data is built once for the whole suite and shared by its tests. The suite owns
    // the pointer until TearDownTestSuite deletes it.
    static void SetUpTestSuite() { files_ = new FileSet(halvorn::samples::frontend::BuildFrontEndData({})); }
    static void TearDownTestSuite() {
        delete files_;
        files_ = nullptr;
    }

    // A missing file is reported with the layout name and gives an empty Layout, so the test keeps
    // going. The empty result then fails the version and screen-size checks, or the control
    // lookup, under that same name.
    static Layout Read(const std::string& layout) {
        const auto at = files_->find(FileOf(layout));
        EXPECT_NE(at, files_->end()) << layout;
        return at != files_->end() ? Parse(at->second) : Layout{};
    }

    static FileSet* files_;
};

FileSet* FrontEndLayoutsTest::files_ = nullptr;

TEST_F(FrontEndLayoutsTest, EveryNameTheScreensLookUpIsThereWithItsKind) {
    const std::vector<Expected> screens = ScreenNames();
    // Guards the list itself, so that a layout accidentally removed from ScreenNames cannot make
    // every later check pass vacuously.
    ASSERT_EQ(screens.size(), 24u);
    for (const Expected& screen : screens) {
        const Layout layout = Read(screen.layout);
        for (const auto& [name, kind] : screen.names) {
            // Icons, frames and sequences only have to be present. Controls must also carry the
            // expected Type keyword.
            if (kind == "icon") {
                EXPECT_TRUE(layout.icons.count(name)) << screen.layout << ": icon " << name;
            } else if (kind == "frame") {
                EXPECT_TRUE(layout.frames.count(name)) << screen.layout << ": frame " << name;
            } else if (kind == "sequence") {
                EXPECT_TRUE(layout.sequences.count(name)) << screen.layout << ": sequence " << name;
            } else {
                const auto at = layout.controls.find(name);
                // ASSERT stops the test here, because the kind check on the next line would
                // otherwise read through an end iterator.
                ASSERT_NE(at, layout.controls.end()) << screen.layout << ": control " << name;
                EXPECT_EQ(at->second.kind, kind) << screen.layout << ": " << name;
            }
        }
    }
    const Layout title = Read("TitleScreen");
    // at throws if MainMenu is absent, and the test then fails on the exception. The five entries
    // must appear in exactly this order.
    EXPECT_EQ(title.controls.at("MainMenu").entries,
              (std::vector<std::string>{"PlayOnline", "Training", "Instruction", "Options", "Quit"}));
    // Text entries need the picture of their cursor.
    EXPECT_TRUE(Read("Authenticate").icons.count("TextCursor"));
}

TEST_F(FrontEndLayoutsTest, TheLookHoldsOnEveryLayout) {
    // ScreenNames serves only as the list of layouts here; the expected names play no part in the
    // look checks.
    for (const Expected& screen : ScreenNames()) {
        const Layout layout = Read(screen.layout);
        const std::string where = screen.layout;
        EXPECT_EQ(layout.major, 2) << where;
        EXPECT_EQ(layout.width, 640) << where;
        EXPECT_EQ(layout.height, 480) << where;
        EXPECT_EQ(layout.table, "ui/frontend.tgl") << where;
        std::vector<std::pair<std::string, const Control*>> navigable;
        for (const auto& [name, c] : layout.controls) {
            // Both corners must stay on the 640 x 480 screen. For example, a button at x = 496
            // with width 136 ends at 632 and passes, while one at x = 512 ends at 648 and fails.
            EXPECT_TRUE(c.x >= 0 && c.y >= 0 && c.x + c.width <= 640 && c.y + c.height <= 480)
                << where << ": " << name << " lies outside the screen";
            if (c.kind == "BUTTON") {
                EXPECT_EQ(c.width, 136) << where << ": " << name;
                EXPECT_EQ(c.height, 32) << where << ": " << name;
                // Buttons sit on an 8-pixel horizontal and 4-pixel vertical grid, so x = 16 and y
                // = 432 both pass.
                EXPECT_EQ(c.x % 8, 0) << where << ": " << name << " off the grid";
                EXPECT_EQ(c.y % 4, 0) << where << ": " << name << " off the grid";
            }
            // Only these four kinds take part in tab navigation and the overlap check. Strings,
            // icons and pages may overlap anything.
            if (c.kind == "BUTTON" || c.kind == "TEXTENTRY" || c.kind == "LISTBOX" || c.kind == "SLIDERBAR") {
                // The pointers into layout.controls stay valid because the map is not changed
                // again during this iteration.
                navigable.emplace_back(name, &c);
            }
        }
        for (const Placement& move : layout.moves) {
            // at throws if a frame moves an object that is not a control, which fails the test.
            // The control's own size is placed at the new position.
            const Control& c = layout.controls.at(move.object);
            EXPECT_TRUE(move.x >= 0 && move.y >= 0 && move.x + c.width <= 640 && move.y + c.height <= 480)
                << where << ": a frame moves " << move.object << " outside the screen";
        }
        for (std::size_t i = 0; i < navigable.size(); ++i) {
            const Control& a = *navigable[i].second;
            // A layout with a single navigable control needs no tab neighbour; with two or more,
            // every one must have at least one.
            if (navigable.size() > 1) {
                EXPECT_FALSE(a.tabs.empty()) << where << ": " << navigable[i].first << " has no tab neighbour";
            }
            for (const std::string& to : a.tabs) {
                // A tab target only has to name some control of the layout; its kind is not
                // checked.
                EXPECT_TRUE(layout.controls.count(to)) << where << ": tab to " << to;
            }
            // Starting j at i + 1 tests each pair once.
            for (std::size_t j = i + 1; j < navigable.size(); ++j) {
                const Control& b = *navigable[j].second;
                // Touching edges count as apart. For example, a at x = 16 with width 136 ends at
                // 152, and b starting at x = 152 does not overlap it.
                const bool apart =
                    a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
                EXPECT_TRUE(apart) << where << ": " << navigable[i].first << " overlaps " << navigable[j].first;
            }
        }
        const auto back = layout.controls.find("BackButton");
        // Only a Back button on the bottom row, y = 432, is held to x = 16. With height 32 it ends
        // at 464, leaving the same 16-pixel margin below as at its left.
        if (back != layout.controls.end() && back->second.y == 432) {
            EXPECT_EQ(back->second.x, 16) << where << ": Back goes bottom left";
        }
    }
}

class FrontEndLayoutLoadTest : public halvorn::test::EngineTest {
protected:
    halvorn::test::ScopedUIState ui_;
};

TEST_F(FrontEndLayoutLoadTest, AllLayoutsLoadWithOnlyTheClassesStillToComeLeftOut) {
    // This test builds its own copy of the data instead of using the other fixture's shared file
    // set, and writes it to disk so the engine's loader can read it.
    const FileSet files = halvorn::samples::frontend::BuildFrontEndData({});
    halvorn::test::TempDir dir;
    std::string error;
    ASSERT_TRUE(halvorn::samples::frontend::WriteFileSet(dir.Path().string(), files, &error)) << error;
    // The working directory moves into the temporary folder so that the relative "UI/..." paths
    // handed to LoadLayout resolve to the written files.
    halvorn::test::ScopedWorkingDir inFolder(dir.Path());
    TGArchiveManager::Instance().MountArchives();
    // Probes once whether icon descriptors can be created at all. If they cannot, every icon in a
    // layout is expected to be reported as skipped.
    const bool iconsKnown = std::unique_ptr<UIIconDesc>(UICreateIconDesc(1)) != nullptr;
    std::size_t loadedPages = 0;
    for (const Expected& screen : ScreenNames()) {
        const Layout layout = Parse(files.at(FileOf(screen.layout)));
        // Counts the controls whose Type keyword has no registered class; the loader's
        // skipped-control count must match this number exactly.
        std::size_t controlsWithoutClass = 0;
        std::set<std::string> withoutClass;
        for (const auto& [name, c] : layout.controls) {
            if (UIGetControlClass(c.kind) == nullptr) {
                ++controlsWithoutClass;
                withoutClass.insert(name);
            }
        }
        TGScene scene;
        // Loads the layout through the engine, while the expected counts come from Parse on the
        // same generated bytes.
        ASSERT_TRUE(scene.LoadLayout((std::string("UI/") + screen.layout + ".uix").c_str(), false)) << screen.layout;
        const TGScene::LoadReport& report = scene.GetLoadReport();
        // Every control in the file is either created or skipped; none may vanish from both
        // counts.
        EXPECT_EQ(report.controls + report.skippedControls, layout.controls.size()) << screen.layout;
        EXPECT_EQ(report.skippedControls, controlsWithoutClass) << screen.layout;
        // Each skipped keyword must still be a known control keyword, so skips come only from
        // classes that do not exist yet, not from misspelt types.
        for (const std::string& keyword : report.skippedKeywords) {
            EXPECT_NE(std::find(std::begin(kUIControlKeywords), std::end(kUIControlKeywords), keyword),
                      std::end(kUIControlKeywords))
                << screen.layout << ": " << keyword << " is no control keyword";
        }
        EXPECT_EQ(report.skippedIcons, iconsKnown ? 0u : layout.icons.size()) << screen.layout;
        EXPECT_EQ(report.frames, layout.frames.size()) << screen.layout;
        EXPECT_EQ(report.sequences, layout.sequences.size()) << screen.layout;
        EXPECT_EQ(report.skippedSequenceFrames, 0u) << screen.layout;
        // Skipped transitions are pinned to zero only when every control had a class. Where a
        // control was left out, the transition count is not checked.
        if (withoutClass.empty()) {
            EXPECT_EQ(report.skippedTransitions, 0u) << screen.layout;
        }
        EXPECT_NE(scene.GetStringTable(), nullptr) << screen.layout;
        EXPECT_NE(scene.GetBaseFrame(), nullptr) << screen.layout;
        EXPECT_EQ(scene.GetScreenWidth(), 640);
        // Each PAGE control must come back as a UIPage at its file position, hidden exactly when
        // its Visible attribute was false.
        for (const auto& [name, c] : layout.controls) {
            if (c.kind == "PAGE") {
                const auto* page = dynamic_cast<const UIPage*>(scene.FindControl(name));
                ASSERT_NE(page, nullptr) << screen.layout << ": " << name;
                EXPECT_EQ(page->GetX(), c.x);
                EXPECT_EQ(page->GetY(), c.y);
                EXPECT_EQ(page->IsHidden(), !c.visible);
                ++loadedPages;
            }
        }
    }
    // HighScorePage (Lobby), MedalPage (AwardDialog) and PopupPort (HUD) are the PAGE controls the
    // screen list names, which is why the count is three.
    EXPECT_EQ(loadedPages, 3u) << "HighScorePage, MedalPage and PopupPort";
    TGArchiveManager::Instance().Shutdown();
}

}  // namespace

}  // namespace front_end_layouts_test
