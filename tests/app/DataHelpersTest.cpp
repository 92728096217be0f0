// The shared data helpers: light colours from a data file, aiming a node, projecting to the
// screen, trimming a word, random floats, and opening web addresses through a stand-in browser.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "app/DataHelpers.h"
#include "engine/core/properties/SgDirectionalLight.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgNode.h"
#include "framework/data/TGImporter.h"
#include "framework/resources/TGArchiveManager.h"
#include "platform/Browser.h"
#include "tests/support/EngineTest.h"
#include "tests/support/TempDir.h"

namespace data_helpers_test {

namespace {

using halvorn::test::TempDir;

class DataHelpersTest : public halvorn::test::EngineTest {};

// The file leaves out green and has an empty Dimmer. Green keeps the light's earlier value of 1,
// and the empty dimmer reads as 1. The revision is taken before reading, so every change made by
// ReadDirectionalLight counts.
TEST_F(DataHelpersTest, LightColoursAndADimmerWithoutStrength) {
    TempDir dir;
    halvorn::test::ScopedWorkingDir inFolder(dir.Path());
    TGArchiveManager::Instance().MountArchives();
    const std::string file = dir.Write("light.xml",
                                       "<World><DirectionalLight><LightColor>"
                                       "<Diffuse><Color><Red>0.5</Red><Blue>0.25</Blue></Color></Diffuse>"
                                       "<Dimmer></Dimmer></LightColor>"
                                       "<Direction><X>0</X><Y>0</Y><Z>1</Z></Direction>"
                                       "</DirectionalLight></World>");
    SgPointer<SgDirectionalLight> light = new SgDirectionalLight;
    const auto revision = light->GetRevision();
    TGImporter reader;
    ASSERT_TRUE(reader.Open(file.c_str()));
    ASSERT_TRUE(reader.EnterElement("World"));
    ASSERT_TRUE(ReadDirectionalLight(reader, *light));
    reader.Close();
    EXPECT_EQ(light->GetDiffuseColor().r, 0.5f);
    EXPECT_EQ(light->GetDiffuseColor().g, 1.0f);  // absent: kept
    EXPECT_EQ(light->GetDiffuseColor().b, 0.25f);
    EXPECT_EQ(light->GetDimmer(), 1.0f);
    EXPECT_GE(light->GetRevision(), revision + 2);  // the diffuse colour, the dimmer (and the turn)
    // The light's first axis was turned onto the z axis.
    const SgVector3 axis = light->GetLocalRotation().GetColumn(0);
    EXPECT_NEAR(axis.x, 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(axis.z), 1.0f, 1e-5f);
}

// Aiming from the origin at (5, 0, 0) with up (0, 1, 0) gives these columns: third (1, 0, 0),
// second unchanged at +y, first their cross product (0, 0, -1). A point straight along the up axis
// leaves no direction to aim by, so the rotation stays as it was.
TEST_F(DataHelpersTest, AimsTheThirdAxisAtThePoint) {
    SgPointer<SgNode> node = new SgNode;
    node->Update(0.0f, false);
    AimNodeAtPoint(*node, SgVector3(0.0f, 1.0f, 0.0f), SgVector3(5.0f, 0.0f, 0.0f));
    const SgMatrix3x3& r = node->GetLocalRotation();
    EXPECT_NEAR(r.GetColumn(2).x, 1.0f, 1e-6f);
    EXPECT_NEAR(r.GetColumn(0).z, -1.0f, 1e-6f);
    EXPECT_NEAR(r.GetColumn(1).y, 1.0f, 1e-6f);
    // Straight above along the up axis: nothing changes.
    const SgMatrix3x3 before = node->GetLocalRotation();
    AimNodeAtPoint(*node, SgVector3(0.0f, 1.0f, 0.0f), SgVector3(0.0f, 7.0f, 0.0f));
    EXPECT_TRUE(node->GetLocalRotation() == before);
}

// A point ten units along the camera's view direction lands at the screen centre, (0.5, 0.5). The
// same point behind the camera is refused.
TEST_F(DataHelpersTest, ProjectsPointsInFrontOfTheCamera) {
    SgPointer<SgCamera> camera = new SgCamera;
    camera->Update(0.0f, false);
    const SgVector3 ahead = camera->GetWorldDirection() * 10.0f;
    float x = -1.0f;
    float y = -1.0f;
    ASSERT_TRUE(ProjectToScreen(*camera, ahead, x, y));
    EXPECT_NEAR(x, 0.5f, 1e-6f);
    EXPECT_NEAR(y, 0.5f, 1e-6f);
    EXPECT_FALSE(ProjectToScreen(*camera, ahead * -1.0f, x, y));
}

// Leading blanks are skipped, and the word ends at the first space or tab; commas belong to the
// word. Blank or empty text gives "", and null gives null.
TEST_F(DataHelpersTest, TrimsToTheFirstWord) {
    const struct {
        const char* text;
        const char* word;
    } cases[] = {{"  hello world", "hello"}, {"   ", ""}, {"a,b\tc", "a,b"}, {"", ""}};
    for (const auto& c : cases) {
        std::string text = c.text;
        EXPECT_STREQ(TrimToFirstWord(text.data()), c.word) << '"' << c.text << '"';
    }
    EXPECT_EQ(TrimToFirstWord(nullptr), nullptr);
}

// Over 1000 draws, the unit float stays in [0, 1) and the signed one in [-1, 1).
TEST_F(DataHelpersTest, RandomFloatsStayInTheirRanges) {
    for (int i = 0; i < 1000; ++i) {
        const float unit = RandomUnitFloat();
        EXPECT_GE(unit, 0.0f);
        EXPECT_LT(unit, 1.0f);
        const float signedUnit = RandomSignedUnitFloat();
        EXPECT_GE(signedUnit, -1.0f);
        EXPECT_LT(signedUnit, 1.0f);
    }
}

// A script named xdg-open in the temporary folder writes its argument count and first argument,
// separated by |, to args.txt beside itself. The search string points OpenWebAddress at that
// folder.
TEST(BrowserTest, OnlyWebAddressesReachTheBrowserAsOneArgument) {
    TempDir dir;
    const std::filesystem::path browser = dir.Path() / "xdg-open";
    dir.Write("xdg-open", "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" > \"$(dirname \"$0\")/args.txt\"\n");
    std::filesystem::permissions(browser, std::filesystem::perms::owner_all);
    const std::string search = "relative:" + dir.Path().string();

    // Non-web schemes, an address with a space, an http address with no host, an ftp address and
    // null are all refused. The script never runs, so args.txt never appears.
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "http://a b", "http:///x", "ftp://x"}) {
        EXPECT_FALSE(platform::OpenWebAddress(refused, search.c_str())) << refused;
    }
    EXPECT_FALSE(platform::OpenWebAddress(nullptr, search.c_str()));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "args.txt"));

    // An upper-case scheme is accepted. The address carries shell characters; the expected "1|"
    // followed by the unchanged address shows it arrived as exactly one argument, and the absent
    // file x shows that no command inside it ran.
    const char* address = "HTTPS://example.org/a?b=1;$(touch${IFS}x)&c='d'";
    ASSERT_TRUE(platform::OpenWebAddress(address, search.c_str()));
    // OpenWebAddress can return before the script has run, so the test polls for args.txt for up
    // to ten seconds. It then waits 50 ms more so the script can finish writing.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(dir.Path() / "args.txt") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(TempDir::Read(dir.Path() / "args.txt"), std::string("1|") + address + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "x"));
}

}  // namespace

}  // namespace data_helpers_test
