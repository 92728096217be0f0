// The talking-head sets: the file's sets, shapes and mappings with their limits, files that are
// not popup files, and the current set started with a line's phonemes, replaced and stopped.

#include "game/screens/hud/PopupManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace popup_manager_test {

namespace {

// Reads the string's bytes through PopupFile::ReadBytes and returns the sets whatever the read
// reports; `ok` is optional and, when given, receives that result, so tests of bad input can check
// both the sets and the flag.
std::vector<PopupDesc> ReadText(const std::string& text, bool* ok = nullptr) {
    std::vector<PopupDesc> sets;
    const bool read = PopupFile::ReadBytes({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, sets);
    if (ok != nullptr) {
        *ok = read;
    }
    return sets;
}

// Three popups, but the middle one has no Name and the tests expect two sets, so it is not kept;
// Pilot has six chin angles and three mappings (phoneme k maps to shape mappings[k]), while
// Villain has no children, so its lists stay empty. UOffset becomes the cell width: 32 for Pilot,
// 64 for Villain.
const char* const kPilotFile =
    "<Popups>"
    "<Popup Name=\"Pilot\" Filename=\"models/pilothead.sg\" MouthName=\"Mouth\" UOffset=\"32\" VOffset=\"32\">"
    "<MouthShapes><MouthShape ChinRot=\"0\"/><MouthShape ChinRot=\"5\"/><MouthShape ChinRot=\"10\"/>"
    "<MouthShape ChinRot=\"15\"/><MouthShape ChinRot=\"2\"/><MouthShape ChinRot=\"8\"/></MouthShapes>"
    "<PhonemeMapping MouthShape=\"0\"/><PhonemeMapping MouthShape=\"5\"/><PhonemeMapping MouthShape=\"2\"/>"
    "</Popup>"
    "<Popup Filename=\"nameless.sg\"/>"
    "<Popup Name=\"Villain\" Filename=\"models/villainhead.sg\" MouthName=\"Jaw\" UOffset=\"64\" VOffset=\"32\"/>"
    "</Popups>";

TEST(PopupManagerTest, FileGivesNamedSetsWithShapesAndMappings) {
    bool ok = false;
    const std::vector<PopupDesc> sets = ReadText(kPilotFile, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].name, "Pilot");
    EXPECT_EQ(sets[0].fileName, "models/pilothead.sg");
    EXPECT_EQ(sets[0].mouthName, "Mouth");
    EXPECT_FLOAT_EQ(sets[0].cellWidth, 32.0f);
    // Chin angles keep the file's order (15 before 2), so a shape number indexes them as written.
    EXPECT_EQ(sets[0].chinDegrees, (std::vector<float>{0, 5, 10, 15, 2, 8}));
    EXPECT_EQ(sets[0].mappings, (std::vector<std::int32_t>{0, 5, 2}));
    EXPECT_EQ(sets[1].name, "Villain");
    EXPECT_FLOAT_EQ(sets[1].cellWidth, 64.0f);
    EXPECT_TRUE(sets[1].mappings.empty());
}

// The expectations hold only while 40 shapes and 300 mappings are above PopupFile's limits; the
// excess is dropped and the set is still read.
TEST(PopupManagerTest, LimitsAndFilesThatAreNotPopupFiles) {
    std::string many = "<Popups><Popup Name=\"Big\"><MouthShapes>";
    for (int i = 0; i < 40; ++i) {
        many += "<MouthShape ChinRot=\"1\"/>";
    }
    many += "</MouthShapes>";
    for (int i = 0; i < 300; ++i) {
        many += "<PhonemeMapping MouthShape=\"1\"/>";
    }
    many += "</Popup></Popups>";
    const std::vector<PopupDesc> sets = ReadText(many);
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].chinDegrees.size(), PopupFile::kMaxMouthShapes);
    EXPECT_EQ(sets[0].mappings.size(), PopupFile::kMaxMappings);
    for (const char* bad : {"", "<Other/>", "<Popups><Popup", "not xml at all"}) {
        // Starts true so the check below shows that ReadBytes itself reported the failure.
        bool ok = true;
        EXPECT_TRUE(ReadText(bad, &ok).empty()) << bad;
        EXPECT_FALSE(ok) << bad;
    }
}

// Phoneme numbers index the Pilot mappings {0, 5, 2}, so phoneme 1 shows shape 5 and phoneme 2
// shows shape 2.
TEST(PopupManagerTest, ShowStartsTheNamedSetWithTheLinesPhonemes) {
    PopupManager popups;
    popups.AddSets(ReadText(kPilotFile));
    ASSERT_EQ(popups.GetSetCount(), 2u);
    Phoneme first;
    first.number = 1;
    first.duration = 0.5f;
    Phoneme second;
    second.number = 2;
    second.duration = 0.5f;
    const std::vector<Phoneme> line = {first, second};
    popups.Show(3.0f, "Pilot", &line);
    ASSERT_NE(popups.GetCurrent(), nullptr);
    // Updating at the same time Show was given starts the first phoneme at once.
    popups.UpdateCurrent(3.0f);
    // Phoneme 1 maps to shape 5: column 1, row 1 of a 128-texel grid of 32-texel cells.
    EXPECT_EQ(popups.GetCurrent()->mouth.GetLastShape(), 5);
    EXPECT_FLOAT_EQ(popups.GetCurrent()->mouth.GetOffsetU(), 0.25f);
    EXPECT_FLOAT_EQ(popups.GetCurrent()->mouth.GetOffsetV(), 0.25f);
    // Half a second on, the first phoneme's 0.5 s has run out: phoneme 2 gives mappings[2] = 2.
    popups.UpdateCurrent(3.5f);
    EXPECT_EQ(popups.GetCurrent()->mouth.GetLastShape(), 2);
    // An unknown name leaves no current set; Pilot is not kept on screen.
    popups.Show(4.0f, "Nobody", nullptr);
    EXPECT_EQ(popups.GetCurrent(), nullptr);
    popups.Show(4.0f, "Villain", nullptr);
    ASSERT_NE(popups.GetCurrent(), nullptr);
    // No mappings: the idle mouth has nothing to show and stays as it is.
    popups.UpdateCurrent(5.0f);
    EXPECT_EQ(popups.GetCurrent()->mouth.GetRevision(), 0);
    // Clear drops the added sets as well as the current one.
    popups.Clear();
    EXPECT_EQ(popups.GetCurrent(), nullptr);
    EXPECT_EQ(popups.GetSetCount(), 0u);
}

}  // namespace

}  // namespace popup_manager_test
