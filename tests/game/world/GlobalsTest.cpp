// The game settings read from "data/globals.xml": defaults, partial per-difficulty values, the
// grapple angle's cosine, cut texts, and values that must stay inside the installation.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>

#include "framework/platform/TGPlatform.h"
#include "framework/resources/TGArchiveManager.h"
#include "game/world/Globals.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"

namespace globals_test {

namespace {

using halvorn::test::ScopedWorkingDir;
using halvorn::test::TempDir;

class GlobalsTest : public ::testing::Test {
protected:
    // Loads `body` as "data/globals.xml" of a fresh installation into `globals`.
    bool Load(Globals& globals, const std::string& body) {
        std::filesystem::create_directories(dir_.Path() / "data");
        dir_.Write("data/globals.xml", body);
        ScopedWorkingDir inFolder(dir_.Path());
        TGArchiveManager::Instance().MountArchives();
        halvorn::test::ScopedDebugOutput capture([this](std::string_view text) { output_.append(text); });
        halvorn::test::ScopedTraceState trace;
        // The region folder is saved before the load, which may set it from Language, recorded
        // into region_ afterwards, and then put back so later tests see the original.
        const std::string region = TGPlatform::Instance().GetRegionFolder();
        const bool loaded = globals.Load("data/globals.xml");
        region_ = TGPlatform::Instance().GetRegionFolder();
        TGPlatform::Instance().SetRegionFolder(region.c_str());
        return loaded;
    }

    TempDir dir_;
    std::string output_;
    std::string region_;
};

TEST_F(GlobalsTest, DefaultsStayForMissingKeysAndAPartialDifficultyChangesOneValue) {
    Globals globals;
    ASSERT_TRUE(Load(globals,
                     "<Globals><SpinTime><Hard>7.5</Hard></SpinTime><UIWidth>800</UIWidth>"
                     "<Fullscreen>true</Fullscreen></Globals>"));
    // Index 0 to 2 is Easy, Medium and Hard; only Hard was given, so the other two keep the
    // default 3.0.
    EXPECT_EQ(globals.spinTime[0], 3.0f);
    EXPECT_EQ(globals.spinTime[1], 3.0f);
    EXPECT_EQ(globals.spinTime[2], 7.5f);
    EXPECT_EQ(globals.uiWidth, 800);
    EXPECT_EQ(globals.uiHeight, 768);
    EXPECT_TRUE(globals.fullscreen);
    EXPECT_STREQ(globals.serverIP, "127.0.0.1:5432");
    EXPECT_STREQ(globals.trainingMission, "data/TrainingTimeLine.xml");
    EXPECT_EQ(globals.awardThreshold[1], 100000);
    EXPECT_FALSE(globals.partnered);
    EXPECT_FALSE(globals.practice);
}

// Difficulties 3 and -1, outside 0 to 2, both read the Hard value 3.
TEST_F(GlobalsTest, EnemyInaccuracyOutsideTheDifficultiesIsTheHardValue) {
    Globals globals;
    ASSERT_TRUE(Load(globals,
                     "<Globals><EnemyInaccuracyMultiplier><Easy>1</Easy><Medium>2</Medium>"
                     "<Hard>3</Hard></EnemyInaccuracyMultiplier></Globals>"));
    const struct {
        int difficulty;
        float value;
    } cases[] = {{0, 1.0f}, {1, 2.0f}, {2, 3.0f}, {3, 3.0f}, {-1, 3.0f}};
    for (const auto& c : cases) {
        EXPECT_EQ(globals.GetEnemyInaccuracyMultiplier(c.difficulty), c.value) << c.difficulty;
    }
}

TEST_F(GlobalsTest, FastCosineHoldsForAnyAngle) {
    // Angles in degrees, including those far below -270 where an unreduced angle gives garbage.
    for (const float degrees : {0.0f, 45.0f, 90.0f, 180.0f, -90.0f, -300.0f, -720.0f, 1000.0f}) {
        const float radians = degrees * std::numbers::pi_v<float> / 180.0f;
        // FastCosine must stay within 2e-3 of std::cos at each angle, including -720 and 1000
        // degrees.
        EXPECT_NEAR(Globals::FastCosine(radians), std::cos(radians), 2e-3f) << degrees;
    }
    Globals globals;
    // GrappleAngle is read in degrees and stored as its cosine: 90 gives about 0.
    ASSERT_TRUE(Load(globals, "<Globals><GrappleAngle>90</GrappleAngle></Globals>"));
    EXPECT_NEAR(globals.grappleCosine, 0.0f, 2e-3f);
}

TEST_F(GlobalsTest, LongTextsAreCutAndUnsafeNamesAreRefused) {
    Globals globals;
    const std::string longAddress(100, '7');
    ASSERT_TRUE(Load(globals, "<Globals><ServerIP>" + longAddress +
                                  "</ServerIP><Language>../etc</Language>"
                                  "<MultiplayerMission>../../outside.xml</MultiplayerMission>"
                                  "<TrainingMission>data/train.xml</TrainingMission>"
                                  "<SaveNetPlayerFile>/tmp/owned</SaveNetPlayerFile></Globals>"));
    // The 100-character address is cut to its first 63 characters.
    EXPECT_EQ(std::string(globals.serverIP), longAddress.substr(0, 63));
    // A Language holding ".." is refused, so the region stays "USA".
    EXPECT_EQ(region_, "USA");
    // A mission path leaving the installation keeps the default, while "data/train.xml" inside it
    // is taken; an absolute save path leaves saveNetPlayerFile null.
    EXPECT_STREQ(globals.multiplayerMission, "data/KellTimeLine.xml");
    EXPECT_STREQ(globals.trainingMission, "data/train.xml");
    EXPECT_EQ(globals.saveNetPlayerFile, nullptr);
    // Each refusal writes a trace line naming the key and, for Language, the refused value.
    EXPECT_NE(output_.find("Language \"../etc\""), std::string::npos) << output_;
    EXPECT_NE(output_.find("MultiplayerMission"), std::string::npos) << output_;
}

TEST_F(GlobalsTest, TheServerAddressIsFollowedByThePinnedServerKey) {
    Globals globals;
    // The key starts empty and is read as text after the server address.
    EXPECT_STREQ(globals.serverPublicKey, "");
    ASSERT_TRUE(Load(globals,
                     "<Globals><ServerIP>127.0.0.1:7000</ServerIP><ServerPublicKey>01ab</ServerPublicKey>"
                     "<WebCamMaxSequence>4</WebCamMaxSequence></Globals>"));
    EXPECT_STREQ(globals.serverIP, "127.0.0.1:7000");
    EXPECT_STREQ(globals.serverPublicKey, "01ab");
    EXPECT_EQ(globals.webCamMaxSequence, 4);
}

TEST_F(GlobalsTest, APlainLanguageBecomesTheRegionFolder) {
    Globals globals;
    ASSERT_TRUE(Load(globals, "<Globals><Language>GER</Language></Globals>"));
    EXPECT_EQ(region_, "GER");
}

// The parse stops at the unclosed UIHeight, and UIWidth keeps its default 1024 even though 800
// came before the break, so a file that cannot be parsed sets no value.
TEST_F(GlobalsTest, AFileThatCannotBeParsedKeepsTheDefaultsWithATraceLine) {
    Globals globals;
    EXPECT_FALSE(Load(globals, "<Globals><UIWidth>800</UIWidth><UIHeight>"));
    EXPECT_EQ(globals.uiWidth, 1024);
    EXPECT_NE(output_.find("cannot be read"), std::string::npos) << output_;
}

}  // namespace

}  // namespace globals_test
