/*
 * Assembles the recipes of the front end's 24 layouts in memory. Each screen builder starts a
 * LayoutRecipe with Begin, pushes controls made by the style helpers, adds frames (sets of
 * visibility or position transitions) and sequences (frames with durations), and ends with Finish,
 * which runs WireTabs and then AddIcons with the shared atlas. Frames made by Own change only the
 * controls they name, while those made by Based fall back on BASEFRAME for the rest.
 * BuildFrontEndLayouts calls every builder once with the same atlas and returns the layouts in a
 * fixed order.
 */
#include "samples/frontend/FrontEndLayouts.h"

#include <string>
#include <utility>

#include "samples/frontend/FrontEndStyle.h"
#include "samples/frontend/UIAtlas.h"

namespace halvorn::samples::frontend {

namespace {

using namespace style;

// Builds a transition that changes visibility alone: flag 0x2 marks the visible field as set, and
// flag 0x1 stays clear, so x and y are not applied.
TransitionRecipe Visible(const std::string& object, bool visible) {
    TransitionRecipe t;
    t.object = object;
    t.flags = 0x2;
    t.visible = visible;
    return t;
}

// Flag 0x1 marks a move to x, y, and a given visible value adds flag 0x2 as well. MoveTo("WebCam",
// 472, 72, true) yields flags 0x3 with visible true; leaving visible empty keeps flags at 0x1 and
// sets no visibility.
TransitionRecipe MoveTo(const std::string& object, std::int32_t x, std::int32_t y, std::optional<bool> visible = {}) {
    TransitionRecipe t;
    t.object = object;
    t.flags = 0x1;
    t.x = x;
    t.y = y;
    if (visible) {
        t.flags |= 0x2;
        t.visible = *visible;
    }
    return t;
}

// A frame that changes only what it names (no fall-back on BASEFRAME).
FrameRecipe Own(const std::string& name, std::vector<TransitionRecipe> transitions) {
    FrameRecipe frame;
    frame.name = name;
    // Clearing this is what keeps every control the frame does not name out of the frame.
    frame.useBaseAnimations = false;
    frame.transitions = std::move(transitions);
    return frame;
}

// A frame that falls back on BASEFRAME for every control it does not name.
FrameRecipe Based(const std::string& name, std::vector<TransitionRecipe> transitions) {
    FrameRecipe frame;
    frame.name = name;
    // useBaseAnimations is not touched here, so the frame keeps FrameRecipe's default value.
    frame.transitions = std::move(transitions);
    return frame;
}

// Derives the file name as "ui/" plus the lower-cased name plus ".uix": "TitleScreen" becomes
// "ui/titlescreen.uix", "HUD" becomes "ui/hud.uix". Every layout uses the shared string table
// kFrontEndTable.
LayoutRecipe Begin(const std::string& name) {
    LayoutRecipe layout;
    layout.name = name;
    layout.fileName = "ui/";
    for (const char c : name) {
        // Only the ASCII letters 'A' to 'Z' are shifted; other characters pass through, so
        // "Loading2" gives "ui/loading2.uix".
        layout.fileName += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    layout.fileName += ".uix";
    layout.tableName = kFrontEndTable;
    return layout;
}

// Runs tab wiring before the icon pass; extraIcons are further atlas icon names handed to AddIcons
// and default to none. Each builder calls this once, after its controls, frames and sequences are
// in place.
void Finish(LayoutRecipe& layout, const UIAtlas& atlas, const std::vector<std::string>& extraIcons = {}) {
    WireTabs(layout);
    AddIcons(layout, atlas, extraIcons);
}

// A button always named BackButton at the bottom-left slot; the key defaults to the general back
// text, and Debriefing passes "dbToLobby" for the same control.
ControlRecipe BackButton(const std::string& key = "gnBack") { return Button("BackButton", key, kLeftX, kBottomY); }

// --- 1 TitleScreen ------------------------------------------------------------------------------

LayoutRecipe TitleScreen(const UIAtlas& atlas) {
    LayoutRecipe l = Begin("TitleScreen");
    AddScreenFrame(l, "", false);
    // The logo is centred on the 640-pixel layout: 160 + 320 + 160 = 640.
    l.controls.push_back(Icon("Logo", "Logo", 160, 48, 320, 64));
    ControlRecipe menu;
    menu.kind = ControlKind::LISTBOX;
    menu.name = "MainMenu";
    // x 192 with width 256 leaves 192 pixels on each side of the 640 layout, so the menu is
    // centred like the logo.
    menu.x = 192;
    menu.y = 152;
    menu.width = 256;
    menu.height = 216;
    menu.font = MENU;
    menu.separation = 8;
    menu.justification = 1;
    menu.dropShadow = 1;
    menu.shadowColor = kShadow;
    // The menu is text only: the title screen frames the selected entry with its lasers, which
    // it places by the entry's text centred in the menu's width.
    menu.look = MenuLook();
    menu.look.icons = {};
    // Up from the first entry and down from the last wrap around the menu.
    menu.autoTabs = {true, true, false, false};
    // Each pair is an entry's name and its string-table key; the five entries stack from y 152, 8
    // pixels apart, inside the 216-pixel-high list.
    menu.entries = {{"PlayOnline", "mmPlayOnline"},
                    {"Training", "mmTraining"},
                    {"Instruction", "mmInstruction"},
                    {"Options", "mmOptions"},
                    {"Quit", "mmQuit"}};
    l.controls.push_back(menu);
    // The two lasers lie within the menu's span, at x 200 to 248 and 392 to 440, starting at y
    // 165.
    l.controls.push_back(Icon("LaserLeft", "LaserLeft", 200, 165, 48, 10));
    l.controls.push_back(Icon("LaserRight", "LaserRight", 392, 165, 48, 10));
    // The test-mission button starts hidden, as the last argument is false.
    l.controls.push_back(Button("TestMissionButton", "tsTestMission", kRightX, kBottomY, false));
    l.controls.push_back(Text("VersionNumberString", "tsVersion", kMargin, 448, 200, 16, SMALL, kTextDim));
    // The message line has no key and is centred (justification 1), so its text comes only at run
    // time.
    l.controls.push_back(Text("MessageString", "", 96, 384, 448, 20, BODY, kAccent, 1));
    // The self-update's view, hidden until a check runs.
    l.controls.push_back(Text("DownloadingString", "MmDownloadingUpdates", 96, 160, 448, 24, MENU, kTitle, 1, false));
    // FilenameString starts empty and hidden with the rest of the update view.
    l.controls.push_back(Text("FilenameString", "", 96, 200, 448, 20, BODY, kTextDim, 1, false));
    // Back and front of the progress bar share one rectangle, x 192 to 448 at y 240, and both
    // start hidden.
    l.controls.push_back(Icon("ProgressBarBack", "ProgressBack", 192, 240, 256, 16, false));
    l.controls.push_back(Icon("ProgressBarFront", "ProgressFront", 192, 240, 256, 16, false));
    l.controls.push_back(Button("CancelButton", "gnCancel", kLeftX, kBottomY, false));
    // AuthenticateFrame swaps the two views: each control of menuView gets a hide transition, then
    // each of updateView a show transition, nine in all. Being a Based frame, every other control
    // keeps its BASEFRAME state.
    const std::vector<std::string> menuView = {"MainMenu", "LaserLeft", "LaserRight", "Logo"};
    const std::vector<std::string> updateView = {"DownloadingString", "FilenameString", "ProgressBarBack",
                                                 "ProgressBarFront", "CancelButton"};
    std::vector<TransitionRecipe> toUpdate;
    for (const std::string& name : menuView) {
        toUpdate.push_back(Visible(name, false));
    }
    for (const std::string& name : updateView) {
        toUpdate.push_back(Visible(name, true));
    }
    l.frames.push_back(Based("AuthenticateFrame", toUpdate));
    Finish(l, atlas);
    return l;
}

// --- 2 Connecting -------------------------------------------------------------------------------

LayoutRecipe Connecting(const UIAtlas& atlas) {
    LayoutRecipe l = Begin("Connecting");
    // Dialog layouts take their frame and title from AddDialogFrame and place their text relative
    // to kDialogY and the dialog's inner width.
    AddDialogFrame(l, "ctTitle");
    l.controls.push_back(Text("ConnectString", "Connecting", kDialogInnerX, kDialogY + 64, kDialogInnerWidth, 96));
    // Unlike BackButton(), this back button sits at the dialog's left slot on the dialog's button
    // row.
    l.controls.push_back(Button("BackButton", "gnBack", kDialogLeftX, kDialogButtonY));
    Finish(l, atlas);
    return l;
}

// --- 3 Instruction and 22 LobbyHelp: pages of text, one shown at a time --------------------------

void AddPages(LayoutRecipe& l, const std::string& prefix, int pages) {
    // Page p gets a heading at y 80 and a body at y 112, both 576 wide, named "Page<p>Heading" and
    // "Page<p>Text" with keys prefix + "Heading<p>" and prefix + "Text<p>", for example
    // "ihHeading0". Only page 0 starts visible.
    for (int p = 0; p < pages; ++p) {
        const std::string n = std::to_string(p);
        l.controls.push_back(
            Text("Page" + n + "Heading", prefix + "Heading" + n, 32, 80, 576, 24, BODY, kAccent, 0, p == 0));
        l.controls.push_back(Text("Page" + n + "Text", prefix + "Text" + n, 32, 112, 576, 288, BODY, kText, 0, p == 0));
    }
    // One Own frame per page names every page's pair, since an Own frame does not fall back on
    // BASEFRAME: with three pages, frame "Page1" holds six transitions that hide Page0 and Page2
    // and show Page1. A page count of zero adds no controls and no frames.
    for (int p = 0; p < pages; ++p) {
        std::vector<TransitionRecipe> show;
        for (int q = 0; q < pages; ++q) {
            const std::string m = std::to_string(q);
            show.push_back(Visible("Page" + m + "Heading", q == p));
            show.push_back(Visible("Page" + m + "Text", q == p));
        }
        l.frames.push_back(Own("Page" + std::to_string(p), show));
    }
}

LayoutRecipe Instruction(const UIAtlas& atlas) {
    LayoutRecipe l = Begin("Instruction");
    AddScreenFrame(l, "ihTitle");
    // Five pages give ten text controls and the frames Page0 to Page4.
    AddPages(l, "ih", 5);
    // The page number is centred on the layout: 248 + 144 / 2 = 320.
    l.controls.push_back(Text("PageNumberString", "lhPageNumber", 248, 440, 144, 20, BODY, kTextDim, 1));
    l.controls.push_back(BackButton());
    l.controls.push_back(Button("NextButton", "gnNext", kRightX, kBottomY));
    Finish(l, atlas);
    return l;
}

LayoutRecipe LobbyHelp(const UIAtlas& atlas) {
    LayoutRecipe l = Begin("LobbyHelp");
    AddScreenFrame(l, "lhTitle");
    // Three pages give the frames Page0 to Page2; the page number here is named PageString, not
    // PageNumberString as on the Instruction screen.
    AddPages(l, "lh", 3);
    l.controls.push_back(Text("DisplayNameString", "", 336, 20, 288, 24, BODY, kAccent, 2));
    l.controls.push_back(Text("PageString", "lhPageNumber", 336, 440, 136, 20, BODY, kTextDim, 1));
    l.controls.push_back(BackButton());
    l.controls.push_back(Button("LaunchButton", "lbLaunch", 176, kBottomY));
    l.controls.push_back(Button("NextButton", "gnNext", kRightX, kBottomY));
    Finish(l, atlas);
    return l;
}

// --- 4 Options ----------------------------------------------------------------------------------

LayoutRecipe Options(const UIAtlas& atlas) {
    LayoutRecipe l = Begin("Options");
    AddScreenFrame(l, "opTitle");
    // A row is a label key, its buttons as name and key pairs, and an optional check icon name.
    // The label key also names the label control, so "opResolution" gives "opResolutionLabel".
    struct Row {
        const char* label;
        std::vector<std::pair<std::string, std::string>> buttons;  // name, key
        const char* check;
    };
    const Row rows[] = {
        {"opResolution",
         {{"Res1Button", "op640"}, {"Res2Button", "op800"}, {"Res3Button", "op1024"}},
         "ResolutionCheck"},
        {"opColorDepth", {{"ColorDepth1Button", "op16"}, {"ColorDepth2Button", "op32"}}, "ColorDepthCheck"},
        {"opSoundEffects", {{"SoundEffectVolumeButton", ""}}, nullptr},
        {"opVoice", {{"VoiceVolumeButton", ""}}, nullptr},
        {"opMusic", {{"MusicVolumeButton", ""}}, nullptr},
        {"opDifficulty",
         {{"Difficulty1Button", "opEasy"}, {"Difficulty2Button", "opMedium"}, {"Difficulty3Button", "opHard"}},
         "DifficultyCheck"},
        {"opSubtitles", {{"Subtitle1Button", "opOn"}, {"Subtitle2Button", "opOff"}}, "SubtitleCheck"},
        {"opWebCam", {{"WebCam1Button", "opOn"}, {"WebCam2Button", "opOff"}}, "WebCamCheck"},
    };
    // Rows start at y 72 and step 44, so the eight rows sit from y 72 to 380; each label drops 6
    // pixels to line up with its buttons.
    std::int32_t y = 72;
    for (const Row& row : rows) {
        l.controls.push_back(Text(std::string(row.label) + "Label", row.label, 32, y + 6, 128, 20, BODY, kText));
        // Buttons of a row run rightwards from x 160, each kButtonWidth plus kGrid from the last.
        std::int32_t x = 160;
        for (const auto& [name, key] : row.buttons) {
            l.controls.push_back(Button(name, key, x, y));
            x += kButtonWidth + kGrid;
        }
        // The three volume rows pass nullptr and get no check; every other row places its check
        // over the first button's position.
        if (row.check != nullptr) {
            // On the button's right edge, clear of the widest label ("1024 x 768").
            l.controls.push_back(Icon(row.check, "Check", 160 + kButtonWidth - 20, y + 4, 24, 24));
        }
        y += 44;
    }
    l.controls.push_back(Button("CancelButton", "gnCancel", kLeftX, kBottomY));
    l.controls.push_back(Button("OkayButton", "gnOk", kRightX, kBottomY));
    // Pip, PipOff and RedPip go to AddIcons as extra atlas names; no control of this layout names
    // them.
    Finish(l, atlas, {"Pip", "PipOff", "RedPip"});
    return l;
}

// --- 5 SelectCraft ------------------------------------------------------------------------------

LayoutRecipe SelectCraft(const UIAtlas& atlas) {
    LayoutRecipe l = Begin("SelectCraft");
    AddScreenFrame(l, "scTitle");
    const char* crafts[6] = {"LightShip",      "MediumShip",      "HeavyShip",
                             "HyperLightShip", "HyperMediumShip", "HyperHeavyShip"};
    // A column of three places between the arrows, where the screen puts the three crafts in
    // view; the other three wait hidden below it.
    l.controls.push_back(Button("UpButton", "scUp", 24, 72));
    // The first three crafts stand visible at y 112, 152 and 192; the rest skip 40 extra pixels
    // past the down arrow at 232 and wait hidden at y 272, 312 and 352. Each button is named by
    // its craft plus "Button" and has no key.
    for (int r = 0; r < 6; ++r) {
        ControlRecipe button =
            Button(std::string(crafts[r]) + "Button", "", 24, 112 + 40 * r + (r < 3 ? 0 : 40), r < 3);
        l.controls.push_back(button);
    }
    l.controls.push_back(Button("DownButton", "scDown", 24, 232));
    // Labels for the three visible places, keyed "sc" plus the craft, such as "scLightShip"; each
    // starts 6 pixels below its button, at y 118, 158 and 198, and is centred over the button
    // width.
    for (int i = 1; i <= 3; ++i) {
        l.controls.push_back(Text("Ship" + std::to_string(i) + "String", std::string("sc") + crafts[i - 1], 24,
                                  118 + 40 * (i - 1), kButtonWidth, 20, BODY, kText, 1));
    }
    // The selection mark starts beside the first place, at y 116.
    l.controls.push_back(Icon("SelectedIcon", "Check", 172, 116, 24, 24));
    l.controls.push_back(Text("SelectedCraftString", "scLightShip", 208, 72, 416, 32, MENU, kAccent));
    // Each stat pairs a control name with its key; the rows stand at y 272, 296, 320 and 344.
    const char* stats[4][2] = {{"ToughnessString", "scToughness"},
                               {"SpeedString", "scSpeed"},
                               {"FireRateString", "scFireRate"},
                               {"DamageString", "scDamage"}};
    for (int s = 0; s < 4; ++s) {
        l.controls.push_back(Text(stats[s][0], stats[s][1], 208, 272 + 24 * s, 112, 20, BODY, kText));
    }
    // Five medals from x 208, 56 apart for 48-pixel icons: x 208, 264, 320, 376 and 432, with gaps
    // of 8.
    for (int a = 1; a <= 5; ++a) {
        l.controls.push_back(
            Icon("Award" + std::to_string(a) + "Icon", "Medal" + std::to_string(a), 208 + 56 * (a - 1), 376, 48, 48));
    }
    // The award tooltip: drawn by the screen beside the award under the pointer.
    l.controls.push_back(Icon("HelpTextIcon", "DialogPanel", 208, 336, 288, 28, false));
    l.controls.push_back(Text("HelpText", "AdAward1", 216, 340, 272, 20, SMALL, kText, 0, false));
    l.controls.push_back(BackButton());
    l.controls.push_back(Button("ToLobbyButton", "scToLobby", kRightX, kBottomY));
    // The extra icons are the two pips and one per craft, "LightShipIcon" through
    // "HyperHeavyShipIcon".
    std::vector<std::string> icons = {"Pip", "PipOff"};
    for (const char* craft : crafts) {
        icons.push_back(std::string(craft) + "Icon");
    }
    Finish(l, atlas, icons);
    return l;
}

// --- 6 Loading, Loading2 ------------------------------------------------------------------------

LayoutRecipe Loading(const UIAtlas& atlas, const std::string& name, const std::string& key) {
    // Serves both loading layouts, which differ only in name and in the loading text's key. No
    // screen frame is added; the backdrop covers the full kWidth by kHeight.
    LayoutRecipe l = Begin(name);
    l.controls.push_back(Icon("Backdrop", "Backdrop", 0, 0, kWidth, kHeight));
    l.controls.push_back(Icon("Logo", "Logo", 160, 144, 320, 64));
    l.controls.push_back(Text("LoadingString", key, 96, 248, 448, 32, MENU, kTitle, 1));
    l.controls.push_back(Text("LoadingHint", "ldHint", 96, 296, 448, 48, BODY, kTextDim, 1));
    Finish(l, atlas);
    return l;
}

// --- 7 Authenticate -----------------------------------------------------------------------------

LayoutRecipe Authenticate(const UIAtlas& atlas) {
    LayoutRecipe l = Begin("Authenticate");
    AddScreenFrame(l, "atTitle");
    // Adds a label, an entry frame and the entry for one row at y. The frame starts 8 pixels left
    // of the entry and 4 above it and is 16 wider, so a 272-wide entry at x 208 sits in a frame
    // from 200 to 488. The visible flag goes to all three, and the frame is named entry + "Field",
    // the name CallsignFrame's list uses.
    const auto field = [&l](const std::string& label, const std::string& key, const std::string& entry, std::int32_t y,
                            std::int32_t width, std::int32_t maxCharacters, bool visible) {
        l.controls.push_back(Text(label, key, 48, y + 2, 144, 20, BODY, kText, 0, visible));
        l.controls.push_back(Icon(entry + "Field", "EntryField", 200, y - 4, width + 16, 32, visible));
        ControlRecipe e = Entry(entry, 208, y, width, maxCharacters);
        e.visible = visible;
        l.controls.push_back(e);
    };
    // User name and password take up to 32 characters and start shown.
    field("UserNameLabel", "atUserName", "UserNameEntry", 88, 272, 32, true);
    field("PasswordLabel", "atPassword", "PasswordEntry", 128, 272, 32, true);
    l.controls.push_back(Button("SavePasswordButton", "atSavePassword", 208, 168));
    l.controls.push_back(Icon("CheckIcon", "Check", 360, 172, 24, 24, false));
    l.controls.push_back(Text("ErrorString", "", 48, 208, 544, 40, BODY, kError));
    // Callsign and initials start hidden; initials take 3 characters in a 48-pixel entry.
    field("CallsignLabel", "atCallsign", "CallsignEntry", 264, 272, 16, false);
    field("InitialsLabel", "atInitials", "InitialsEntry", 304, 48, 3, false);
    l.controls.push_back(Button("VerifyCallsignButton", "atVerify", 352, 300, false));
    l.controls.push_back(Text("SuggestString", "atSuggest", 48, 352, 144, 20, BODY, kTextDim, 0, false));
    // Three alternative callsign strings at x 208, 344 and 480, hidden and without keys.
    for (int i = 1; i <= 3; ++i) {
        l.controls.push_back(
            Text("Alt" + std::to_string(i) + "String", "", 208 + 136 * (i - 1), 352, 128, 20, BODY, kAccent, 0, false));
    }
    l.controls.push_back(BackButton());
    l.controls.push_back(Button("RegisterButton", "atRegister", 248, kBottomY));
    l.controls.push_back(Button("LoginButton", "atLogin", kRightX, kBottomY));
    std::vector<TransitionRecipe> callsign;
    // These seven names are the controls of the two hidden field rows plus the verify button;
    // CallsignFrame shows them and, being Based, leaves the rest at BASEFRAME.
    for (const char* name : {"CallsignLabel", "CallsignEntryField", "CallsignEntry", "InitialsLabel",
                             "InitialsEntryField", "InitialsEntry", "VerifyCallsignButton"}) {
        callsign.push_back(Visible(name, true));
    }
    l.frames.push_back(Based("CallsignFrame", callsign));
    // Tab and return go round the fields that are typed together: user name and password, then
    // callsign and initials.
    const std::pair<const char*, const char*> rounds[] = {{"UserNameEntry", "PasswordEntry"},
                                                          {"PasswordEntry", "UserNameEntry"},
                                                          {"CallsignEntry", "InitialsEntry"},
                                                          {"InitialsEntry", "CallsignEntry"}};
    // For each pair, the control named `from` gets `to` in its fourth tab slot; this runs before
    // Finish, and a name that matches no control changes nothing.
    for (const auto& [from, to] : rounds) {
        for (ControlRecipe& c : l.controls) {
            if (c.name == from) {
                c.tabs[3] = to;
            }
        }
    }
    Finish(l, atlas);
    return l;
}

// --- 8 Lobby ------------------------------------------------------------------------------------

LayoutRecipe Lobby(const UIAtlas& atlas) {
    // Lobby builds its own header from a backdrop, a title text and a rule instead of calling
    // AddScreenFrame.
    LayoutRecipe l = Begin("Lobby");
    l.controls.push_back(Icon("Backdrop", "Backdrop", 0, 0, kWidth, kHeight));
    l.controls.push_back(Text("ScreenTitle", "lbTitle", kMargin, kMargin, 300, 32, MENU, kTitle));
    // The rule spans the layout less one margin on each side: kWidth - 2 * kMargin wide.
    l.controls.push_back(Icon("TitleRule", "Rule", kMargin, 52, kWidth - 2 * kMargin, 2));
    l.controls.push_back(Text("DisplayNameString", "", 336, 20, 288, 24, BODY, kAccent, 2));
    // Left: buddies and the ways to launch.
    l.controls.push_back(Icon("BuddyPanel", "Panel", 16, 64, 304, 360));
    l.controls.push_back(Text("BuddyHeading", "lbBuddies", 24, 70, 288, 20, BODY, kAccent));
    ControlRecipe list;
    list.kind = ControlKind::LISTBOX;
    list.name = "BuddyList";
    list.x = 24;
    list.y = 96;
    list.width = 288;
    list.height = 136;
    list.separation = 4;
    list.textLeftOffset = 8;
    // Rows of names: text only, as wide as the list.
    list.look = ButtonLook();
    list.look.icons = {};
    list.allowWrapping = false;
    l.controls.push_back(list);
    // SelectionBar shares the list's x, y and width and starts hidden.
    l.controls.push_back(Icon("SelectionBar", "SelectionBar", 24, 96, 288, 28, false));
    l.controls.push_back(Icon("BuddyEntryField", "EntryField", 24, 240, 288, 32));
    // The buddy entry is 272 wide inside the 288-wide field, 8 pixels in from its left.
    ControlRecipe entry = Entry("BuddyEntry", 32, 244, 272, 16);
    l.controls.push_back(entry);
    l.controls.push_back(Button("AddButton", "lbAdd", 24, 280));
    l.controls.push_back(Button("DeleteButton", "lbDelete", 168, 280));
    const char* launch[3][3] = {{"LaunchBuddyButton", "lbLaunchBuddy", "LaunchBuddyCheck"},
                                {"LaunchRandomButton", "lbLaunchRandom", "LaunchRandomCheck"},
                                {"LaunchOptionalButton", "lbLaunchOptional", "LaunchOptionalCheck"}};
    // Launch buttons stand at y 316, 352 and 388, each check 140 to the right and 4 lower; only
    // LaunchRandomCheck (i == 1) starts visible.
    for (int i = 0; i < 3; ++i) {
        l.controls.push_back(Button(launch[i][0], launch[i][1], 24, 316 + 36 * i));
        l.controls.push_back(Icon(launch[i][2], "Check", 164, 320 + 36 * i, 24, 24, i == 1));
    }
    l.controls.push_back(Icon("LaunchBuddyYourShip", "LightShipIcon", 200, 312, 56, 35));
    // The partner's ship icon starts hidden beside the player's, both 56 by 35.
    l.controls.push_back(Icon("LaunchBuddyHisShip", "LightShipIcon", 256, 312, 56, 35, false));
    // Right: the high-score tables, the queue's wait and the ride.
    l.controls.push_back(Icon("ScorePanel", "Panel", 328, 64, 296, 360));
    // The page holds the title and thirteen lines of rows: an entry of two riders takes two.
    l.controls.push_back(Page("HighScorePage", 336, 72, 280, 248));
    l.controls.push_back(Text("HSTitle", "LbHighScoreTitle1", 336, 72, 280, 24, BODY, kAccent, 1));
    // Ten score rows from y 100 in steps of 16, the last at 244; even rows use kText and odd rows
    // kTextDim. Names span x 344 to 520 and scores 520 to 608.
    for (int r = 0; r < 10; ++r) {
        const std::string n = std::to_string(r);
        const Rgba rowColor = r % 2 == 0 ? kText : kTextDim;
        l.controls.push_back(Text("HSNameString" + n, "", 344, 100 + 16 * r, 176, 16, SMALL, rowColor));
        l.controls.push_back(Text("HSScoreString" + n, "", 520, 100 + 16 * r, 88, 16, SMALL, rowColor, 2));
    }
    l.controls.push_back(Button("LeftButton", "lbPrevious", 336, 328));
    l.controls.push_back(Button("RightButton", "lbNextPage", 480, 328));
    l.controls.push_back(Text("TimeCaption", "lbWaitTime", 336, 368, 136, 20, BODY, kTextDim));
    l.controls.push_back(Text("TimeString", "", 472, 368, 144, 20, BODY, kText, 2));
    l.controls.push_back(Text("RideDownString", "lbRideDown", 336, 392, 280, 28, BODY, kAccent, 1, false));
    l.controls.push_back(BackButton());
    l.controls.push_back(Button("LobbyHelpButton", "lbHelp", 248, kBottomY));
    l.controls.push_back(Button("LaunchButton", "lbLaunch", kRightX, kBottomY));
    // The three buddy status icons go to AddIcons as extra atlas names.
    Finish(l, atlas, {"OfflineIcon", "BusyIcon", "OnlineIcon"});
    return l;
}

// --- 9 Waiting ----------------------------------------------------------------------------------

LayoutRecipe Waiting(const UIAtlas& atlas) {
    LayoutRecipe l = Begin("Waiting");
    AddScreenFrame(l, "wtTitle");
    l.controls.push_back(Text("PartnerString", "wtRandomPartner", 32, 88, 576, 24, BODY, kText));
    l.controls.push_back(Text("BuddyNameString", "", 32, 120, 576, 32, MENU, kAccent));
    l.controls.push_back(Text("BuddyLeftString", "", 32, 160, 576, 24, BODY, kTextDim));
    // The wait's number (its text shared with the HUD's clock) stands after its caption.
    l.controls.push_back(Text("TimeCaption", "lbWaitTime", 32, 200, 168, 24, BODY, kTextDim));
    l.controls.push_back(Text("TimeString", "", 200, 200, 408, 24, BODY, kText));
    // The ride-down text starts hidden.
    l.controls.push_back(Text("RideDownString", "wtRideDownWait", 32, 240, 576, 48, BODY, kText, 0, false));
    l.controls.push_back(BackButton());
    l.controls.push_back(Button("PlayPracticeButton", "wtPractice", kRightX, kBottomY));
    Finish(l, atlas);
    return l;
}

// --- Dialogs ------------------------------------------------------------------------------------

LayoutRecipe Invite(const UIAtlas& atlas) {
    LayoutRecipe l = Begin("Invite");
    AddDialogFrame(l, "inTitle");
    // The inviter's name stands in a sentence.
    l.controls.push_back(Text("InvitedByString", "inInvitedBy", kDialogInnerX, kDialogY + 64, kDialogInnerWidth, 24));
    l.controls.push_back(
        Text("InviteFromString", "", kDialogInnerX, kDialogY + 92, kDialogInnerWidth, 28, MENU, kAccent));
    l.controls.push_back(
        Text("RideTogetherString", "inRideTogether", kDialogInnerX, kDialogY + 124, kDialogInnerWidth, 24));
    // The accepted text starts hidden, below the ride-together line at kDialogY + 152.
    l.controls.push_back(Text("ConnectString", "inAccepted", kDialogInnerX, kDialogY + 152, kDialogInnerWidth, 36, BODY,
                              kAccent, 0, false));
    l.controls.push_back(Button("DeclineButton", "inDecline", kDialogLeftX, kDialogButtonY));
    l.controls.push_back(Button("AcceptButton", "inAccept", kDialogRightX, kDialogButtonY));
    Finish(l, atlas);
    return l;
}

LayoutRecipe WaitInvite(const UIAtlas& atlas) {
    LayoutRecipe l = Begin("WaitInvite");
    AddDialogFrame(l, "iwTitle");
    l.controls.push_back(
        Text("BuddyNameString", "", kDialogInnerX, kDialogY + 64, kDialogInnerWidth, 28, BODY, kAccent));
    l.controls.push_back(Text("ConnectString", "iwWaiting", kDialogInnerX, kDialogY + 100, kDialogInnerWidth, 56));
    // The back button carries the cancel key.
    l.controls.push_back(Button("BackButton", "gnCancel", kDialogLeftX, kDialogButtonY));
    Finish(l, atlas);
    return l;
}

LayoutRecipe ServerDisconnect(const UIAtlas& atlas) {
    LayoutRecipe l = Begin("ServerDisconnect");
    AddDialogFrame(l, "sdTitle");
    l.controls.push_back(Text("ConnectString", "sdText", kDialogInnerX, kDialogY + 64, kDialogInnerWidth, 96));
    l.controls.push_back(Button("BackButton", "gnOk", kDialogLeftX, kDialogButtonY));
    Finish(l, atlas);
    return l;
}

LayoutRecipe AwardDialog(const UIAtlas& atlas) {
    LayoutRecipe l = Begin("AwardDialog");
    AddDialogFrame(l, "adTitle");
    // The 96-pixel page holds the 48-pixel medal centred: 24 + 48 + 24 = 96 in both directions.
    l.controls.push_back(Page("MedalPage", kDialogInnerX, kDialogY + 64, 96, 96));
    l.controls.push_back(Icon("MedalIcon", "Medal1", kDialogInnerX + 24, kDialogY + 88, 48, 48));
    l.controls.push_back(Text("AwardString", "adAward1", kDialogInnerX + 112, kDialogY + 64, 336, 28, BODY, kAccent));
    l.controls.push_back(Text("AwardDescString", "adAward1Desc", kDialogInnerX + 112, kDialogY + 96, 336, 64));
    l.controls.push_back(Button("BackButton", "gnOk", kDialogLeftX, kDialogButtonY));
    // Medal1 is already named by MedalIcon; the other four medals go in as extras.
    Finish(l, atlas, {"Medal2", "Medal3", "Medal4", "Medal5"});
    return l;
}

LayoutRecipe WaitForScore(const UIAtlas& atlas) {
    LayoutRecipe l = Begin("WaitForScore");
    AddDialogFrame(l, "wsTitle");
    l.controls.push_back(Text("WaitString", "wsText", kDialogInnerX, kDialogY + 64, kDialogInnerWidth, 96));
    l.controls.push_back(Button("BackButton", "gnBack", kDialogLeftX, kDialogButtonY));
    Finish(l, atlas);
    return l;
}

LayoutRecipe QuitMissionDialog(const UIAtlas& atlas) {
    LayoutRecipe l = Begin("QuitMissionDialog");
    AddDialogFrame(l, "qmTitle");
    l.controls.push_back(Text("QuitString", "qmText", kDialogInnerX, kDialogY + 64, kDialogInnerWidth, 96));
    l.controls.push_back(Button("ContinueButton", "qmContinue", kDialogLeftX, kDialogButtonY));
    l.controls.push_back(Button("QuitButton", "qmQuit", kDialogRightX, kDialogButtonY));
    Finish(l, atlas);
    return l;
}

LayoutRecipe QueryStartSimulated(const UIAtlas& atlas) {
    LayoutRecipe l = Begin("QueryStartSimulated");
    AddDialogFrame(l, "qsTitle");
    l.controls.push_back(Text("QueryString", "qsText", kDialogInnerX, kDialogY + 64, kDialogInnerWidth, 96));
    l.controls.push_back(Button("WaitForRideButton", "qsWait", kDialogLeftX, kDialogButtonY));
    l.controls.push_back(Button("SimulateButton", "qsSimulate", kDialogRightX, kDialogButtonY));
    Finish(l, atlas);
    return l;
}

LayoutRecipe BrowserDialog(const UIAtlas& atlas) {
    LayoutRecipe l = Begin("BrowserDialog");
    AddDialogFrame(l, "bdTitle");
    l.controls.push_back(Text("RegisterString", "bdRegister", kDialogInnerX, kDialogY + 64, kDialogInnerWidth, 96));
    // CertificateString shares RegisterString's rectangle and starts hidden; CertificateFrame
    // hides the one and shows the other.
    l.controls.push_back(Text("CertificateString", "bdCertificate", kDialogInnerX, kDialogY + 64, kDialogInnerWidth, 96,
                              BODY, kText, 0, false));
    l.controls.push_back(Button("BackButton", "gnCancel", kDialogLeftX, kDialogButtonY));
    l.controls.push_back(Button("OpenButton", "bdOpen", kDialogRightX, kDialogButtonY));
    l.frames.push_back(
        Based("CertificateFrame", {Visible("RegisterString", false), Visible("CertificateString", true)}));
    Finish(l, atlas);
    return l;
}

LayoutRecipe MessageDialog(const UIAtlas& atlas) {
    LayoutRecipe l = Begin("MessageDialog");
    AddDialogFrame(l, "mdTitle");
    l.controls.push_back(Text("MessageString", "mdUpToDate", kDialogInnerX, kDialogY + 64, kDialogInnerWidth, 96));
    // Only the middle OK button starts visible; YesNoFrame hides it and shows No and Yes at the
    // left and right slots.
    l.controls.push_back(Button("NoButton", "gnNo", kDialogLeftX, kDialogButtonY, false));
    l.controls.push_back(Button("BackButton", "gnOk", kDialogMiddleX, kDialogButtonY));
    l.controls.push_back(Button("YesButton", "gnYes", kDialogRightX, kDialogButtonY, false));
    l.frames.push_back(
        Based("YesNoFrame", {Visible("BackButton", false), Visible("NoButton", true), Visible("YesButton", true)}));
    Finish(l, atlas);
    return l;
}

// --- 14 Debriefing ------------------------------------------------------------------------------

LayoutRecipe Debriefing(const UIAtlas& atlas) {
    LayoutRecipe l = Begin("Debriefing");
    AddScreenFrame(l, "dbTitle");
    // Columns: labels at x 32, own values at x 208 and buddy values at x 416, the value columns
    // 192 wide.
    l.controls.push_back(Text("YourNameString", "dbYou", 208, 80, 192, 24, BODY, kAccent, 2));
    l.controls.push_back(Text("BuddyNameString", "dbBuddy", 416, 80, 192, 24, BODY, kAccent, 2));
    // Each row holds a label key, the own value's name and the buddy value's name; the label
    // control is named key + "Label", so the third row's label is "dbAliensLabel".
    const char* rows[3][3] = {{"dbScore", "YourScoreString", "BuddyScoreString"},
                              {"dbBatteries", "YourBatteriesString", "BuddyBatteriesString"},
                              {"dbAliens", "YourMoteString", "BuddyMoteString"}};
    for (int r = 0; r < 3; ++r) {
        // Rows stand at y 112, 144 and 176.
        const std::int32_t y = 112 + 32 * r;
        l.controls.push_back(Text(std::string(rows[r][0]) + "Label", rows[r][0], 32, y, 168, 24, BODY, kText));
        l.controls.push_back(Text(rows[r][1], "", 208, y, 192, 24, BODY, kText, 2));
        l.controls.push_back(Text(rows[r][2], "", 416, y, 192, 24, BODY, kText, 2));
    }
    l.controls.push_back(Text("TeamLabel", "dbTeamScore", 32, 216, 168, 24, BODY, kText));
    l.controls.push_back(Text("TeamScoreString", "", 208, 216, 192, 24, MENU, kAccent, 2));
    l.controls.push_back(Text("Rider1String", "dbRider1", 32, 256, 168, 20, BODY, kTextDim));
    l.controls.push_back(Text("Rider1ScoreString", "", 208, 256, 192, 20, BODY, kTextDim, 2));
    l.controls.push_back(Text("Rider2String", "dbRider2", 32, 280, 168, 20, BODY, kTextDim));
    l.controls.push_back(Text("Rider2ScoreString", "", 208, 280, 192, 20, BODY, kTextDim, 2));
    // The best-score rows share the rectangles of the Rider1 and Rider2 rows (y 256 and 280) and
    // start hidden.
    l.controls.push_back(Text("BestScoreLabel", "dbBestScore", 32, 256, 168, 20, BODY, kText, 0, false));
    l.controls.push_back(Text("HighScoreString", "", 208, 256, 192, 20, BODY, kAccent, 2, false));
    l.controls.push_back(Text("BestBatteryLabel", "dbBestBatteries", 32, 280, 168, 20, BODY, kText, 0, false));
    l.controls.push_back(Text("HighBatteryString", "", 208, 280, 192, 20, BODY, kAccent, 2, false));
    l.controls.push_back(Text("HighScoreListString", "dbMadeTheList", 32, 328, 576, 24, BODY, kAccent, 1, false));
    l.controls.push_back(BackButton("dbToLobby"));
    l.controls.push_back(Button("BackSinglePlayerButton", "dbToTitle", 176, kBottomY, false));
    l.controls.push_back(Button("PrintButton", "dbCertificate", kRightX, kBottomY, false));
    // SinglePlayerFrame hides thirteen multiplayer controls and shows the five single-player ones
    // in the freed places; being Based, it leaves all others at BASEFRAME.
    std::vector<TransitionRecipe> single;
    for (const char* name : {"BuddyNameString", "BuddyScoreString", "BuddyBatteriesString", "BuddyMoteString",
                             "TeamLabel", "TeamScoreString", "Rider1String", "Rider1ScoreString", "Rider2String",
                             "Rider2ScoreString", "BackButton", "dbAliensLabel", "YourMoteString"}) {
        single.push_back(Visible(name, false));
    }
    for (const char* name :
         {"BestScoreLabel", "HighScoreString", "BestBatteryLabel", "HighBatteryString", "BackSinglePlayerButton"}) {
        single.push_back(Visible(name, true));
    }
    l.frames.push_back(Based("SinglePlayerFrame", single));
    // Multiplayer1Frame hides only the four buddy value controls.
    l.frames.push_back(
        Based("Multiplayer1Frame", {Visible("BuddyNameString", false), Visible("BuddyScoreString", false),
                                    Visible("BuddyBatteriesString", false), Visible("BuddyMoteString", false)}));
    // Own frames that each toggle one string, so the sequences below flash it without touching any
    // other control.
    l.frames.push_back(Own("HighScoreDark", {Visible("HighScoreString", false)}));
    l.frames.push_back(Own("HighScoreLit", {Visible("HighScoreString", true)}));
    l.frames.push_back(Own("HighBatteryDark", {Visible("HighBatteryString", false)}));
    l.frames.push_back(Own("HighBatteryLit", {Visible("HighBatteryString", true)}));
    // Each sequence alternates its dark and lit frames, 0.25 each.
    l.sequences.push_back({"NewHighScore", {{"HighScoreDark", 0.25f}, {"HighScoreLit", 0.25f}}});
    l.sequences.push_back({"NewHighBattery", {{"HighBatteryDark", 0.25f}, {"HighBatteryLit", 0.25f}}});
    Finish(l, atlas);
    return l;
}

// --- 16 HUD -------------------------------------------------------------------------------------

LayoutRecipe Hud(const UIAtlas& atlas) {
    // Begin lower-cases the name to "ui/hud.uix". No screen frame is added; the frames and
    // sequences are set below.
    LayoutRecipe l = Begin("HUD");
    // Scores, top left (player 1) and top right (player 2). A name has the room of a callsign of
    // sixteen characters, and its score follows it.
    l.controls.push_back(Icon("LeftPanel", "Panel", 8, 8, 304, 56));
    l.controls.push_back(Icon("RightPanel", "Panel", 328, 8, 304, 56, false));
    for (int p = 1; p <= 2; ++p) {
        const std::string n = std::to_string(p);
        // Player 1 stands at x 16 and player 2 at x 336, inside the right panel from 328 to 632.
        // Player 2's controls start hidden, and the mote icon and score start hidden for both
        // players.
        const std::int32_t x = p == 1 ? 16 : 336;
        const bool shown = p == 1;
        l.controls.push_back(Text("Player" + n + "Name", "Score", x, 12, 176, 20, SMALL, kTextDim, 0, shown));
        l.controls.push_back(Text("Player" + n + "Score", "", x + 96, 12, 88, 20, BODY, kTitle, 2, shown));
        l.controls.push_back(Icon("Player" + n + "MoteIcon", "Mote", x, 38, 16, 16, false));
        l.controls.push_back(Text("Player" + n + "MoteScore", "", x + 20, 38, 64, 16, SMALL, kText, 0, false));
        l.controls.push_back(Icon("Player" + n + "BatteryIcon", "Battery", x + 96, 38, 16, 16, shown));
        l.controls.push_back(Text("Player" + n + "BatteryScore", "", x + 116, 38, 68, 16, SMALL, kText, 0, shown));
    }
    // The time sits right of its caption's text, so the caption is left-justified. It shows in
    // training only, where the partner's panel does not.
    l.controls.push_back(Text("TimeLeftString", "hdTimeLeft", 336, 12, 96, 20, SMALL, kTextDim, 0, false));
    // The time starts at x 432 = 336 + 96, where its caption's box ends.
    l.controls.push_back(Text("TimeString", "", 432, 12, 150, 20, BODY, kTitle, 0, false));
    // Gauges, bottom left; the life bar, bottom middle.
    l.controls.push_back(Icon("SmartBomb", "SmartBombGauge", 16, 432, 32, 32, false));
    l.controls.push_back(Icon("RefireRate", "RefireGauge", 56, 432, 32, 32, false));
    l.controls.push_back(Icon("Shield", "ShieldGauge", 96, 432, 32, 32, false));
    // The frame encloses the bar by 2 pixels on each side, 254 to 386 around 256 to 384, centred
    // on 320.
    l.controls.push_back(Icon("LifeBarFrame", "BarFrame", 254, 446, 132, 16));
    l.controls.push_back(Icon("LifeBarOn", "BarOn", 256, 448, 128, 12));
    // Announcements, subtitles, quick chat.
    l.controls.push_back(Icon("SpecialLitIcon", "SpecialLit", 16, 72, 32, 32, false));
    l.controls.push_back(Icon("MoteLitIcon", "Mote", 24, 80, 16, 16, false));
    l.controls.push_back(Text("SpecialTargetPara", "", 120, 96, 400, 28, MENU, kAccent, 1, false));
    l.controls.push_back(Icon("SubtitlePanel", "Panel", 112, 392, 416, 40, false));
    l.controls.push_back(Text("SubtitlePara", "", 120, 396, 400, 32, BODY, kText, 1, false));
    // Quick-chat lines stand at y 340, 360 and 380, hidden and without keys.
    for (int i = 1; i <= 3; ++i) {
        l.controls.push_back(
            Text("QuickChatString" + std::to_string(i), "", 16, 320 + 20 * i, 320, 18, BODY, kAccent, 0, false));
    }
    // Labels the HUD draws at places of its own.
    l.controls.push_back(Text("SaveUsString", "hdSaveUs", 260, 200, 120, 18, SMALL, kAccent, 1));
    l.controls.push_back(Text("GrabMorvString", "hdGrabMorv", 260, 224, 120, 18, SMALL, kError, 1));
    l.controls.push_back(Text("FloatingScoreString", "", 280, 248, 80, 20, BODY, kTitle, 1));
    // The talking head (above the quick-chat lines) and the web-camera picture slide in from the
    // sides.
    ControlRecipe popup = Page("PopupPort", 8, 216, 160, 120);
    popup.visible = false;
    l.controls.push_back(popup);
    l.controls.push_back(Icon("WebCam", "Panel", 472, 104, 160, 120, false));
    // Assignment replaces any frames, and every frame here is Own. WebCamStart puts the camera at
    // y 104 without changing visibility, WebCamIn raises it to 72 and shows it, and WebCamOut
    // drops it back to 104 and hides it. "Hold" changes nothing and serves as a pause.
    l.frames = {
        Own("ShieldOn", {Visible("Shield", true)}),
        Own("ShieldOff", {Visible("Shield", false)}),
        Own("RefireOn", {Visible("RefireRate", true)}),
        Own("RefireOff", {Visible("RefireRate", false)}),
        Own("SmartBombOn", {Visible("SmartBomb", true)}),
        Own("SmartBombOff", {Visible("SmartBomb", false)}),
        Own("WebCamStart", {MoveTo("WebCam", 472, 104)}),
        Own("WebCamIn", {MoveTo("WebCam", 472, 72, true)}),
        Own("WebCamOut", {MoveTo("WebCam", 472, 104, false)}),
        Own("PopupIn", {MoveTo("PopupPort", 8, 216, true)}),
        Own("PopupOut", {Visible("PopupPort", false)}),
        Own("MorvIn", {MoveTo("PopupPort", 8, 136, true)}),
        Own("MorvOut", {Visible("PopupPort", false)}),
        Own("SubtitleOn", {Visible("SubtitlePanel", true), Visible("SubtitlePara", true)}),
        Own("SubtitleOff", {Visible("SubtitlePanel", false), Visible("SubtitlePara", false)}),
        Own("MoteLitOn", {Visible("MoteLitIcon", true)}),
        Own("MoteLitOff", {Visible("MoteLitIcon", false)}),
        Own("SpecialLitOn", {Visible("SpecialLitIcon", true)}),
        Own("SpecialLitOff", {Visible("SpecialLitIcon", false)}),
        Own("SpecialOn", {Visible("SpecialTargetPara", true)}),
        Own("SpecialOff", {Visible("SpecialTargetPara", false)}),
        Own("Hold", {}),
    };
    // For each line n, ChatnOn and ChatnOff toggle that line, and ShowQuickChatn runs show 0.2,
    // hold 3.0, hide 0.5, a total of 3.7.
    for (int i = 1; i <= 3; ++i) {
        const std::string n = std::to_string(i);
        l.frames.push_back(Own("Chat" + n + "On", {Visible("QuickChatString" + n, true)}));
        l.frames.push_back(Own("Chat" + n + "Off", {Visible("QuickChatString" + n, false)}));
        l.sequences.push_back(
            {"ShowQuickChat" + n, {{"Chat" + n + "On", 0.2f}, {"Hold", 3.0f}, {"Chat" + n + "Off", 0.5f}}});
    }
    // SlideLeft opens with WebCamStart at 0.0, so the camera resets before its 0.5 slide;
    // ShowSmartBomb shows the gauge and then hides it. FlashSpecial and ShowSpecial differ only in
    // a hold of 2.0 against 3.0.
    const std::vector<SequenceRecipe> sequences = {
        {"ShowShield", {{"ShieldOn", 0.25f}}},
        {"HideShield", {{"ShieldOff", 0.25f}}},
        {"ShowRefire", {{"RefireOn", 0.25f}}},
        {"HideRefire", {{"RefireOff", 0.25f}}},
        {"ShowSmartBomb", {{"SmartBombOn", 0.25f}, {"SmartBombOff", 0.25f}}},
        {"SlideLeft", {{"WebCamStart", 0.0f}, {"WebCamIn", 0.5f}}},
        {"SlideLeftBack", {{"WebCamOut", 0.5f}}},
        {"SlideRight", {{"PopupIn", 0.4f}}},
        {"SlideRightBack", {{"PopupOut", 0.4f}}},
        {"SlideMorvRight", {{"MorvIn", 0.4f}}},
        {"SlideMorvRightBack", {{"MorvOut", 0.4f}}},
        {"ShowSubtitle", {{"SubtitleOn", 0.3f}}},
        {"HideSubtitle", {{"SubtitleOff", 0.3f}}},
        {"ShowMoteLit", {{"MoteLitOn", 0.2f}, {"Hold", 1.0f}, {"MoteLitOff", 0.3f}}},
        {"ShowSpecialLit", {{"SpecialLitOn", 0.2f}, {"Hold", 1.0f}, {"SpecialLitOff", 0.3f}}},
        {"FlashSpecial", {{"SpecialOn", 0.2f}, {"Hold", 2.0f}, {"SpecialOff", 0.4f}}},
        {"ShowSpecial", {{"SpecialOn", 0.2f}, {"Hold", 3.0f}, {"SpecialOff", 0.4f}}},
    };
    // Inserting at the front puts these 17 ahead of the three quick-chat sequences, giving 20 with
    // ShowShield first and ShowQuickChat3 last.
    l.sequences.insert(l.sequences.begin(), sequences.begin(), sequences.end());
    // The bracket and label icons go in as extra atlas names; BarOn is also named by LifeBarOn.
    Finish(l, atlas,
           {"LTBracket", "RTBracket", "BLBracket", "BRBracket", "GLTBracket", "GRTBracket", "GBLBracket", "GBRBracket",
            "ZLabel", "BarOn"});
    return l;
}

// --- 17 WinLoss ---------------------------------------------------------------------------------

LayoutRecipe WinLoss(const UIAtlas& atlas) {
    LayoutRecipe l = Begin("WinLoss");
    l.controls.push_back(Icon("Backdrop", "Backdrop", 0, 0, kWidth, kHeight));
    // The banner starts hidden at y 144 across the full 640 width.
    l.controls.push_back(Icon("ResultBanner", "Banner", 0, 144, 640, 96, false));
    // Win and loss strings share one rectangle and start hidden; the frames show only one of them.
    l.controls.push_back(Text("WinString", "wlWin", 0, 216, 640, 40, MENU, kTitle, 1, false));
    l.controls.push_back(Text("LossString", "wlLoss", 0, 216, 640, 40, MENU, kTitle, 1, false));
    l.controls.push_back(Text("ResultHint", "wlHint", 96, 312, 448, 40, BODY, kTextDim, 1, false));
    l.controls.push_back(Button("BackButton", "gnSkip", kLeftX, kBottomY));
    // BannerStart resets the banner to y 144 and hides it, and BannerIn moves it down to 192 and
    // shows it. WinText and LossText show the result string together with the hint.
    l.frames = {
        Own("BannerStart", {MoveTo("ResultBanner", 0, 144, false)}),
        Own("BannerIn", {MoveTo("ResultBanner", 0, 192, true)}),
        Own("WinText", {Visible("WinString", true), Visible("ResultHint", true)}),
        Own("LossText", {Visible("LossString", true), Visible("ResultHint", true)}),
        Own("Hold", {}),
    };
    // Both sequences run the same frames but slide the banner for 1.0 against 1.5, so their
    // durations sum to 4.5 for a win and 5.0 for a loss.
    l.sequences = {
        {"WinScrollSequence", {{"BannerStart", 0.0f}, {"BannerIn", 1.0f}, {"WinText", 0.5f}, {"Hold", 3.0f}}},
        {"LossScrollSequence", {{"BannerStart", 0.0f}, {"BannerIn", 1.5f}, {"LossText", 0.5f}, {"Hold", 3.0f}}},
    };
    Finish(l, atlas);
    return l;
}

// --- 19 QuitPromo -------------------------------------------------------------------------------

LayoutRecipe QuitPromo(const UIAtlas& atlas) {
    LayoutRecipe l = Begin("QuitPromo");
    // A full-size Dim icon named "background", hidden at the start; ShowBack and HideBack are Own
    // frames that toggle only it.
    l.controls.push_back(Icon("background", "Dim", 0, 0, kWidth, kHeight, false));
    l.frames = {
        Own("ShowBack", {Visible("background", true)}),
        Own("HideBack", {Visible("background", false)}),
    };
    Finish(l, atlas);
    return l;
}

}  // namespace

// Builders run in list order, each with the same atlas, and the returned vector keeps that order;
// Loading is called twice with different names and keys.
std::vector<LayoutRecipe> BuildFrontEndLayouts(const UIAtlas& atlas) {
    return {
        TitleScreen(atlas),
        Connecting(atlas),
        Instruction(atlas),
        Options(atlas),
        SelectCraft(atlas),
        // The second loading picture is the online game's (the mission kind of a game the server
        // runs); the first one serves training.
        Loading(atlas, "Loading", "ldLoadingTraining"),
        Loading(atlas, "Loading2", "ldLoading"),
        Authenticate(atlas),
        Lobby(atlas),
        Waiting(atlas),
        Invite(atlas),
        WaitInvite(atlas),
        ServerDisconnect(atlas),
        AwardDialog(atlas),
        Debriefing(atlas),
        WaitForScore(atlas),
        Hud(atlas),
        WinLoss(atlas),
        QuitMissionDialog(atlas),
        QuitPromo(atlas),
        QueryStartSimulated(atlas),
        BrowserDialog(atlas),
        LobbyHelp(atlas),
        MessageDialog(atlas),
    };
}

}  // namespace halvorn::samples::frontend
