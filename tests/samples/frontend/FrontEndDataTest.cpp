// The rest of the sample front end: two runs give the same bytes; the set holds every file the
// front end reads; the fonts hold ASCII and a stand-in glyph with readable heights and exact
// scales; the string table knows every key the layouts and screens use; the online screens' texts
// say what they show; the lists read back.
// The atlas, the glyph pages and the promotion pictures are kept as PNG files for a person to see.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "framework/data/TGStringTable.h"
#include "framework/data/TGXMLImporter.h"
#include "framework/files/TGBufferStream.h"
#include "platform/PngFile.h"
#include "samples/ImageEncoders.h"
#include "samples/frontend/BitmapFontWriter.h"
#include "samples/frontend/FrontEndData.h"
#include "samples/frontend/FrontEndPictures.h"
#include "samples/frontend/FrontEndStrings.h"
#include "samples/frontend/UIAtlas.h"
#include "tests/support/SurfacePicture.h"

namespace front_end_data_test {

namespace {

using namespace halvorn::samples::frontend;

// A reader over one file of the set.
class Reader {
public:
    // Keeps its own copy of the bytes in text_ and opens the importer on a read stream built over
    // that copy. opened_ records whether OpenStream succeeded, and callers check Opened() before
    // they walk any elements.
    explicit Reader(const std::vector<std::uint8_t>& bytes) : text_(bytes.begin(), bytes.end()) {
        TGBufferStream stream(static_cast<std::int32_t>(text_.size()), text_.data(), TGBufferStream::DIRECTION_READ,
                              false);
        // Set before OpenStream, so the importer already has this setting when the stream is
        // opened.
        reader_.SetConversion(TGXMLImporter::Conversion::OFF);
        opened_ = reader_.OpenStream(stream, nullptr);
    }
    bool Opened() const { return opened_; }
    TGXMLImporter& operator*() { return reader_; }
    TGXMLImporter* operator->() { return &reader_; }
    // Gives the named string, or an empty string when the read fails or yields no pointer, so
    // callers can compare the result directly. Where the result is dropped, the value is read but
    // not checked.
    std::string Text(const char* name) {
        const char* value = nullptr;
        return reader_.ReadString(name, value) && value != nullptr ? value : "";
    }

private:
    // Declared before reader_, so the copied bytes exist before the importer is constructed.
    std::string text_;
    TGXMLImporter reader_;
    // Stays false unless OpenStream reports success.
    bool opened_ = false;
};

// The picture over a dark ground, as a person sees it on the screen.
bool SaveOverGround(const halvorn::samples::RgbaImage& image, const std::string& name) {
    // Three bytes per pixel with no alpha. Widening to std::size_t before multiplying keeps the
    // product from wrapping in 32 bits: a 512 x 512 picture needs 786432 bytes.
    std::vector<std::uint8_t> rgb(std::size_t{image.width} * image.height * 3);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint8_t* p = image.At(x, y);
            // An 8-pixel checkerboard: pixels (0,0) through (7,7) fall on a light square (58), and
            // (8,0) falls on a dark one (44).
            const bool light = ((x / 8) + (y / 8)) % 2 == 0;
            const int ground = light ? 58 : 44;
            for (int c = 0; c < 3; ++c) {
                // Blends each colour over the ground by the pixel's alpha p[3]. For example,
                // colour 255 at alpha 128 on the light ground gives (255*128 + 58*127) / 255 =
                // 40006 / 255 = 156 after integer division.
                rgb[(std::size_t{y} * image.width + x) * 3 + c] =
                    static_cast<std::uint8_t>((p[c] * p[3] + ground * (255 - p[3])) / 255);
            }
        }
    }
    // Written into the screenshot folder as <name>.png.
    const std::string path = (halvorn::test::ScreenshotFolder() / (name + ".png")).string();
    // 8-bit RGB rows with a stride of width * 3. The result tells the caller whether the write
    // succeeded, and the tests assert it.
    return platform::WritePngFile(path.c_str(), image.width, image.height, platform::PngPixels::kRGB8, rgb.data(),
                                  std::size_t{image.width} * 3);
}

// The file set is built once for the whole suite, not per test. files_ is created in
// SetUpTestSuite and deleted in TearDownTestSuite, and every test reads the same set without
// changing it.
class FrontEndDataTest : public ::testing::Test {
protected:
    // The second run in TwoRunsGiveTheSameBytes builds from the same empty argument, so the two
    // sets can be compared byte for byte.
    static void SetUpTestSuite() { files_ = new FileSet(BuildFrontEndData({})); }
    static void TearDownTestSuite() {
        delete files_;
        files_ = nullptr;
    }
    // A missing name records a non-fatal failure and returns the static empty vector, so the test
    // goes on. The returned reference stays valid because both that vector and files_ outlive the
    // call. Callers that test for emptiness treat a missing file and an empty one alike.
    static const std::vector<std::uint8_t>& File(const std::string& name) {
        static const std::vector<std::uint8_t> none;
        const auto at = files_->find(name);
        EXPECT_NE(at, files_->end()) << name;
        return at != files_->end() ? at->second : none;
    }
    static FileSet* files_;
};

FileSet* FrontEndDataTest::files_ = nullptr;

TEST_F(FrontEndDataTest, TwoRunsGiveTheSameBytes) {
    // A fresh build from the same argument; every file must match the suite's set exactly.
    const FileSet again = BuildFrontEndData({});
    // Comparing sizes first means a file that is only in the second build still fails, even though
    // the loop below walks only the suite's names.
    ASSERT_EQ(again.size(), files_->size());
    for (const auto& [name, bytes] : *files_) {
        const auto other = again.find(name);
        ASSERT_NE(other, again.end()) << name;
        EXPECT_TRUE(other->second == bytes) << name;
    }
}

TEST_F(FrontEndDataTest, TheSetHoldsEveryFileTheFrontEndReadsInLowerCase) {
    // The names the front end opens, all written in lower case.
    for (const char* name : {"ui/titlescreen.uix",
                             "ui/loading2.uix",
                             "ui/hud.uix",
                             "ui/frontend.tgl",
                             "textures/ui.tga",
                             "textures/black.tga",
                             "data/fonts.xml",
                             "usa/fonts/body.xml",
                             "usa/fonts/menuhighlight_160.xml",
                             "data/cursor.xml",
                             "data/music.xml",
                             "data/sounds.xml",
                             "data/playgroups.xml",
                             "version.xml",
                             "quitpromo.xml",
                             "textures/quitpromo1.jpg",
                             "textures/quitpromo2.jpg",
                             "data/hitcounter.xml",
                             "data/webcamtiming.xml",
                             "music/front.wav",
                             "sounds/buttonclick.wav"}) {
        EXPECT_FALSE(File(name).empty()) << name;
    }
    std::size_t layouts = 0;
    for (const auto& [name, bytes] : *files_) {
        // find_first_of returns npos only when the name has no upper-case ASCII letter.
        EXPECT_EQ(name.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos) << name;
        layouts += name.ends_with(".uix") ? 1 : 0;
    }
    // The set must hold exactly this many .uix layouts, not merely at least the ones listed above.
    EXPECT_EQ(layouts, 24u);
}

TEST_F(FrontEndDataTest, FontsHoldAsciiAStandInGlyphAndReadableHeightsAtExactScales) {
    Reader fonts(File("data/fonts.xml"));
    ASSERT_TRUE(fonts.Opened());
    ASSERT_TRUE(fonts->EnterElement("Fonts"));
    std::set<std::int32_t> ids;
    // EnterElement fails once no further Font element follows, which ends the loop. Each
    // successful enter is paired with a LeaveElement below.
    while (fonts->EnterElement("Font")) {
        std::int32_t id = -1;
        // id stays -1 if the entry has no ID, and the set comparison at the end then fails.
        fonts->ReadInt("ID", id);
        ids.insert(id);
        fonts.Text("Name");
        const std::string file = fonts.Text("Filename");
        // Starts true, so an entry without FrontEndOnly also fails the check.
        bool frontEndOnly = true;
        fonts->ReadBool("FrontEndOnly", frontEndOnly);
        EXPECT_FALSE(frontEndOnly) << "the HUD draws with every font";
        std::vector<std::pair<float, std::string>> sizes;
        ASSERT_TRUE(fonts->EnterElement("Sizes"));
        while (fonts->EnterElement("Size")) {
            float scale = 0;
            fonts->ReadFloat("Scale", scale);
            sizes.emplace_back(scale, fonts.Text("Filename"));
            fonts->LeaveElement();
        }
        // The first call leaves Sizes and the second leaves the Font entry.
        fonts->LeaveElement();
        fonts->LeaveElement();
        // Copies are found by the exact bits of screen width / layout width.
        ASSERT_EQ(sizes.size(), 2u);
        // Exact float equality. 800/640 is exactly 1.25, but 1024/640 is not exactly
        // representable, so the check holds only because both sides come from the same float
        // division.
        EXPECT_EQ(sizes[0].first, 800.0f / 640.0f);
        EXPECT_EQ(sizes[1].first, 1024.0f / 640.0f);

        std::vector<std::int32_t> heights;
        // The base file first, then the 800- and 1024-wide copies. heights[0..2] follow this
        // order.
        for (const std::string& name : {file, sizes[0].second, sizes[1].second}) {
            Reader font(File("usa/" + name));
            ASSERT_TRUE(font.Opened()) << name;
            ASSERT_TRUE(font->EnterElement("Font"));
            font.Text("Name");
            std::int32_t height = 0, spacing = 0, glyphs = 0;
            font->ReadInt("Height", height);
            font->ReadInt("LineSpacing", spacing);
            font->ReadInt("CharSpacing", glyphs);
            font->ReadInt("NumGlyphs", glyphs);
            // 96 is the 95 printable characters from 32 to 126 plus glyph 0, which the loops at
            // the end of this block check one by one.
            EXPECT_EQ(glyphs, 96) << name;
            heights.push_back(height);
            std::vector<std::string> pages;
            ASSERT_TRUE(font->EnterElement("Textures"));
            while (font->EnterElement("Texture")) {
                pages.push_back(font.Text("RootName"));
                font->LeaveElement();
            }
            font->LeaveElement();
            ASSERT_TRUE(font->EnterElement("Glyphs"));
            std::set<std::int32_t> values;
            while (font->EnterElement("Glyph")) {
                std::int32_t value = -1, page = -1, x = -1, y = -1, w = -1, h = -1;
                font->ReadInt("Value", value);
                font->ReadInt("TextureIndex", page);
                ASSERT_TRUE(font->EnterElement("Bounds"));
                font->ReadInt("X", x);
                font->ReadInt("Y", y);
                font->ReadInt("W", w);
                font->ReadInt("H", h);
                font->LeaveElement();
                values.insert(value);
                // Each glyph's page index must point into this font's Textures list.
                EXPECT_TRUE(page >= 0 && static_cast<std::size_t>(page) < pages.size()) << name;
                // Each glyph lies inside a 256 x 256 page, and neither its width nor its height
                // exceeds 255.
                EXPECT_TRUE(x >= 0 && y >= 0 && x + w <= 256 && y + h <= 256 && w <= 255 && h <= 255) << name;
                font->LeaveElement();
            }
            EXPECT_TRUE(values.count(0)) << name << ": the stand-in glyph";
            for (std::int32_t c = 32; c <= 126; ++c) {
                EXPECT_TRUE(values.count(c)) << name << ": " << c;
            }
            // Every page named by RootName must exist in the set as textures/<RootName>.tga.
            for (const std::string& page : pages) {
                EXPECT_FALSE(File("textures/" + page + ".tga").empty()) << page;
            }
        }
        if (id == 0) {
            EXPECT_GE(heights[0], 14) << "body text at least 14 pixels high";
        }
        // Within 2 pixels of the scale: a base height of 16 expects 20 for the 800-wide copy, so
        // 18 to 22 pass. For the 1024-wide copy, 16 * 1.6 = 25.6, so 24 to 27 pass.
        EXPECT_NEAR(heights[1], heights[0] * 1.25, 2.0) << file;
        EXPECT_NEAR(heights[2], heights[0] * 1.6, 2.0) << file;
    }
    fonts->LeaveElement();
    // The IDs must be exactly 0 to 3, with none missing and none extra.
    EXPECT_EQ(ids, (std::set<std::int32_t>{0, 1, 2, 3}));
}

TEST_F(FrontEndDataTest, TheStringTableKnowsEveryKeyInEnglish) {
    TGStringTable table;
    // Loaded from the in-memory bytes, under the file name that is passed along with them.
    ASSERT_TRUE(table.LoadBytes(File("ui/frontend.tgl"), "frontend.tgl"));
    // Keys the screens look up themselves (the layouts' own keys are checked below).
    std::vector<std::string> keys = {"MmDownloadingUpdates",
                                     "Connecting",
                                     "Authenticating",
                                     "ValidatingCallsign",
                                     "ConnectionFailed",
                                     "auTooManyConnections",
                                     "lhPageNumber",
                                     "scLightShip",
                                     "scMediumShip",
                                     "scHeavyShip",
                                     "scHyperLightShip",
                                     "scHyperMediumShip",
                                     "scHyperHeavyShip",
                                     "scBeginMission",
                                     "ConnectionAborted",
                                     "CallsignError",
                                     "InitialsError",
                                     "AuthenticateFailed",
                                     "TimeLeftSeconds",
                                     "TimeLeftMinuteSeconds",
                                     "TimeLeftMinutesSeconds",
                                     "wtRandomPartner",
                                     "WtBuddyPartner",
                                     "WtOptionalPartner",
                                     "wtWaitForPartner",
                                     "wtRideDownWait",
                                     "wtRideDownStartSimulated",
                                     "inAccepted",
                                     "iwInviteRejected",
                                     "Score",
                                     "Mote_TRIGGERED",
                                     "ST_TRIGGERED",
                                     "mdUpToDate",
                                     "mdBeginDownload",
                                     "mdUpdateCompleted",
                                     "mdUpdateError",
                                     "mdApplyUpdates",
                                     "mdCancelWarning"};
    // Numbered key families: LbHighScoreTitle1-6, AdAward1-5 with adAward1-5Desc,
    // QuickChatMessage0-4 and ST_LEFT1-9.
    for (int i = 1; i <= 6; ++i) {
        keys.push_back("LbHighScoreTitle" + std::to_string(i));
    }
    for (int i = 1; i <= 5; ++i) {
        keys.push_back("AdAward" + std::to_string(i));
        keys.push_back("adAward" + std::to_string(i) + "Desc");
    }
    for (int i = 0; i <= 4; ++i) {
        keys.push_back("QuickChatMessage" + std::to_string(i));
    }
    for (int i = 1; i <= 9; ++i) {
        keys.push_back("ST_LEFT" + std::to_string(i));
    }
    for (const std::string& key : keys) {
        // A key counts as known only if its text is non-empty, so a missing entry and an empty one
        // both fail.
        EXPECT_FALSE(table.Lookup(key.c_str()).text.IsEmpty()) << key;
    }
    for (const auto& [name, bytes] : *files_) {
        if (!name.ends_with(".uix")) {
            continue;
        }
        const std::string text(bytes.begin(), bytes.end());
        for (const char* element : {"<ButtonText>", "<StringText>", "<Label>"}) {
            // Scans the raw layout text for every occurrence of the tag. Searching again from at +
            // 1 visits each one, and the key is the text up to the next '<'. For example,
            // <Label>Score</Label> yields Score.
            for (std::size_t at = text.find(element); at != std::string::npos; at = text.find(element, at + 1)) {
                const std::size_t begin = at + std::char_traits<char>::length(element);
                const std::string key = text.substr(begin, text.find('<', begin) - begin);
                EXPECT_FALSE(table.Lookup(key.c_str()).text.IsEmpty()) << name << ": " << key;
            }
        }
    }
}

// A control of a layout as the file gives it: its text key and place.
struct LaidOut {
    // key stays empty, and x and y stay -1, when FindLaidOut does not find the control.
    std::string key;
    int x = -1;
    int y = -1;
};

LaidOut FindLaidOut(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    const std::string text(bytes.begin(), bytes.end());
    LaidOut out;
    // The control is found by its exact <Name> element. Values are searched for only after this
    // point and up to the next </Control>.
    const std::size_t at = text.find("<Name>" + name + "</Name>");
    if (at == std::string::npos) {
        return out;
    }
    const std::size_t end = text.find("</Control>", at);
    const auto value = [&](const std::string& element) -> std::string {
        const std::size_t open = text.find("<" + element + ">", at);
        // An element that is absent, or that appears only in a later control, gives an empty
        // string.
        if (open == std::string::npos || open > end) {
            return "";
        }
        const std::size_t begin = open + element.size() + 2;
        return text.substr(begin, text.find('<', begin) - begin);
    };
    out.key = value("StringText");
    // The leading "0" makes an empty value parse as 0 instead of throwing. A value of 120 becomes
    // "0120", which parses as 120.
    out.x = std::stoi("0" + value("x"));
    out.y = std::stoi("0" + value("y"));
    return out;
}

// The loading picture of an online game does not say "training"; the invitation puts the inviter's
// name in a sentence; the lobby's wait time has its caption; the instruction pages tell of this
// game and of the quit dialog.
TEST_F(FrontEndDataTest, TheOnlineScreensSayWhatTheyShow) {
    TGStringTable table;
    ASSERT_TRUE(table.LoadBytes(File("ui/frontend.tgl"), "frontend.tgl"));
    // Lower-cases the looked-up text for word searches. Each code unit is masked to 7 bits first,
    // so std::tolower only ever sees ASCII values.
    const auto text = [&table](const std::string& key) {
        const TGString& found = table.Lookup(key.c_str()).text;
        std::string narrow;
        for (std::int32_t i = 0; i < found.GetLength(); ++i) {
            narrow += static_cast<char>(std::tolower(static_cast<unsigned char>(found.GetAt(i) & 0x7F)));
        }
        return narrow;
    };
    // The online loading layout must not mention training, while the training one at 552 must.
    EXPECT_EQ(text(FindLaidOut(File("ui/loading2.uix"), "LoadingString").key).find("training"), std::string::npos);
    EXPECT_NE(text(FindLaidOut(File("ui/loading.uix"), "LoadingString").key).find("training"), std::string::npos);

    const LaidOut before = FindLaidOut(File("ui/invite.uix"), "InvitedByString");
    const LaidOut name = FindLaidOut(File("ui/invite.uix"), "InviteFromString");
    const LaidOut after = FindLaidOut(File("ui/invite.uix"), "RideTogetherString");
    EXPECT_FALSE(text(before.key).empty());
    EXPECT_FALSE(text(after.key).empty());
    // The inviter's name sits between the two sentence parts: the first part above it and the
    // second below.
    EXPECT_LT(before.y, name.y);
    EXPECT_GT(after.y, name.y);

    const LaidOut caption = FindLaidOut(File("ui/lobby.uix"), "TimeCaption");
    const LaidOut time = FindLaidOut(File("ui/lobby.uix"), "TimeString");
    EXPECT_FALSE(text(caption.key).empty());
    // The caption is on the same row as the time and to its left.
    EXPECT_EQ(caption.y, time.y);
    EXPECT_LT(caption.x, time.x);

    std::string pages;
    for (int page = 0; page < 8; ++page) {
        // Pages 0 to 7 are joined with spaces, so no searched word can form across the end of one
        // page and the start of the next.
        pages += text(FindLaidOut(File("ui/instruction.uix"), "Page" + std::to_string(page) + "Text").key) + " ";
    }
    // "quit dialog" is matched as one phrase, so both words must stand together on one page.
    for (const char* word : {"space", "alien", "grapple", "cell", "escape", "quit dialog"}) {
        EXPECT_NE(pages.find(word), std::string::npos) << word;
    }
    for (const char* word : {"city", "citizen"}) {
        EXPECT_EQ(pages.find(word), std::string::npos) << word;
    }
}

TEST_F(FrontEndDataTest, TheSmallListsReadBack) {
    Reader cursor(File("data/cursor.xml"));
    ASSERT_TRUE(cursor->EnterElement("Cursor"));
    std::vector<std::int32_t> widths;
    // Each ResolutionData holds a Resolution with x and y, plus a Texture name. The widths must
    // come in the order 640, 800, 1024.
    while (cursor->EnterElement("ResolutionData")) {
        std::int32_t x = 0, y = 0;
        ASSERT_TRUE(cursor->EnterElement("Resolution"));
        cursor->ReadInt("x", x);
        cursor->ReadInt("y", y);
        cursor->LeaveElement();
        widths.push_back(x);
        EXPECT_EQ(cursor.Text("Texture"), "ui.tga");
        cursor->LeaveElement();
    }
    EXPECT_EQ(widths, (std::vector<std::int32_t>{640, 800, 1024}));

    Reader music(File("data/music.xml"));
    ASSERT_TRUE(music->EnterElement("Musics"));
    std::set<std::string> tracks;
    while (music->EnterElement("Music")) {
        tracks.insert(music.Text("Name"));
        // Each track's Filename is used directly as a set path and must name a non-empty file.
        EXPECT_FALSE(File(music.Text("Filename")).empty());
        music->LeaveElement();
    }
    EXPECT_EQ(tracks, (std::set<std::string>{"FrontMusic", "FrontEndMusic", "LoadMusic", "WinMusic", "LossMusic",
                                             "WaitForScoreMusic"}));
    Reader sounds(File("data/sounds.xml"));
    ASSERT_TRUE(sounds->EnterElement("Sounds"));
    std::set<std::string> names;
    while (sounds->EnterElement("Sound")) {
        names.insert(sounds.Text("Name"));
        sounds->LeaveElement();
    }
    EXPECT_EQ(names, (std::set<std::string>{"ButtonClick", "ButtonBeep", "RedAlert"}));

    Reader version(File("version.xml"));
    ASSERT_TRUE(version->EnterElement("Build"));
    EXPECT_EQ(version.Text("Version"), kVersionText);
    Reader promo(File("quitpromo.xml"));
    ASSERT_TRUE(promo->EnterElement("QuitPromo"));
    std::int32_t screens = 0;
    promo->ReadInt("NumScreens", screens);
    EXPECT_EQ(screens, 2);
    Reader hits(File("data/hitcounter.xml"));
    ASSERT_TRUE(hits->EnterElement("HitCounterURLs"));
    ASSERT_TRUE(hits->EnterElement("HitCounter"));
    const char* name = nullptr;
    // The counter's Name is an attribute, so it is read with ReadStringAttribute and not as a
    // child element.
    ASSERT_TRUE(hits->ReadStringAttribute("Name", name));
    EXPECT_STREQ(name, "FinishGame");
    Reader timing(File("data/webcamtiming.xml"));
    ASSERT_TRUE(timing->EnterElement("WebCamTimings"));
    float first = -1;
    // Only checks that a WebCamTime value can be read, not what it is.
    EXPECT_TRUE(timing->ReadFloat("WebCamTime", first));
    Reader groups(File("data/playgroups.xml"));
    EXPECT_TRUE(groups->EnterElement("PlayGroups"));
}

TEST_F(FrontEndDataTest, TheAtlasGlyphPagesAndPostersAreKeptForALook) {
    // The atlas is built from the bold face. Every icon must fit inside a 512 x 512 image.
    const UIAtlas atlas(FrontEndFonts{}.bold);
    for (const AtlasIcon& icon : atlas.Icons()) {
        EXPECT_TRUE(icon.x >= 0 && icon.y >= 0 && icon.x + icon.width <= 512 && icon.y + icon.height <= 512)
            << icon.name;
    }
    // The button states differ from one another.
    const AtlasIcon* enabled = atlas.Find("ButtonEnabled");
    ASSERT_NE(enabled, nullptr);
    const std::uint32_t mx = static_cast<std::uint32_t>(enabled->x + 72);
    const std::uint32_t my = static_cast<std::uint32_t>(enabled->y + 20);
    std::set<std::uint32_t> middles;
    for (const char* state : {"ButtonDisabled", "ButtonEnabled", "ButtonHighlighted", "ButtonPressed"}) {
        const AtlasIcon* icon = atlas.Find(state);
        const std::uint8_t* p = atlas.Image().At(mx - enabled->x + icon->x, my - enabled->y + icon->y);
        // Packs the sample's RGB into one 24-bit value, ignoring alpha. Four distinct colours give
        // a set of size 4.
        middles.insert(p[0] | p[1] << 8 | p[2] << 16);
    }
    EXPECT_EQ(middles.size(), 4u);
    EXPECT_TRUE(SaveOverGround(atlas.Image(), "frontend-atlas"));
    for (const char* stem : {"body", "menu"}) {
        const FontPlan* plan = nullptr;
        // Keeps the last plan whose stem matches. If none matches, plan stays null and the
        // assertion stops the test.
        for (const FontPlan& p : FrontEndFontPlans()) {
            plan = std::string(p.stem) == stem ? &p : plan;
        }
        ASSERT_NE(plan, nullptr);
        const FrontEndFonts faces;
        const BitmapFont font =
            BuildBitmapFont({plan->name, plan->bold ? faces.bold : faces.regular, plan->pointSize, stem});
        // Only the font's first glyph page is saved.
        EXPECT_TRUE(SaveOverGround(font.pages[0].second, std::string("frontend-glyphs-") + stem));
    }
    // Promotion screens 1 to kPromoScreens are painted with the bold face and saved over the
    // checkerboard ground.
    for (int i = 1; i <= kPromoScreens; ++i) {
        EXPECT_TRUE(SaveOverGround(PaintPromo(i, FrontEndFonts{}.bold), "frontend-quitpromo" + std::to_string(i)));
    }
}

}  // namespace

}  // namespace front_end_data_test
