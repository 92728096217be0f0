#include "framework/resources/TGInstallFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using halvorn::test::TempDir;

TEST(TGInstallFolderTest, NormalisesOnlyBelowTheBase)
{
    EXPECT_EQ(TGInstallFolder::NormalizeDataName("/Home/Game/Data\\Mixed.XML", "/Home/Game/"), "/Home/Game/data/mixed.xml");
    EXPECT_EQ(TGInstallFolder::NormalizeDataName("Data\\Mixed.XML", "/Home/Game/"), "data/mixed.xml");
    EXPECT_EQ(TGInstallFolder::NormalizeDataName("/HOME/game/X", "/Home/Game/"), "/home/game/x");
    EXPECT_EQ(TGInstallFolder::NormalizeDataName("\xC3\x89T\xC3\xA9", ""), "\xC3\x89t\xC3\xA9");  // UTF-8 bytes stay
}

TEST(TGInstallFolderTest, ConfinedNames)
{
    struct Case {
        const char* name;
        bool confined;
    };
    const std::vector<Case> cases = {
        {"data/a.xml", true},        {"/game/data/a.xml", true},  {"/game/", true},
        {"", false},                 {"../a.xml", false},         {"data/../../a.xml", false},
        {"data\\..\\..\\a", false},  {"/etc/passwd", false},      {"/gamex/a.xml", false},
        {"/game/../x", false},       {"\\\\server\\share", false}, {"c:/windows", false},
        {"data/..hidden", true},     {"data/.../x", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TGInstallFolder::IsConfined(c.name, "/game/"), c.confined) << c.name;
    }
    EXPECT_FALSE(TGInstallFolder::IsSafeEntryName("/abs"));
    EXPECT_FALSE(TGInstallFolder::IsSafeEntryName("a/../../b"));
    EXPECT_TRUE(TGInstallFolder::IsSafeEntryName("a/b.txt"));
}

TEST(TGInstallFolderTest, LinksArefollowedBeforeJudging)
{
    TempDir base;
    TempDir outside;
    fs::create_directory_symlink(outside.Path(), base.Path() / "out");
    base.Write("in/file.txt", "x");
    const std::string root = base.Path().string() + "/";
    EXPECT_TRUE(TGInstallFolder::ResolvesInside(root + "in/file.txt", root));
    EXPECT_TRUE(TGInstallFolder::ResolvesInside(root + "in/not-yet.txt", root));
    EXPECT_FALSE(TGInstallFolder::ResolvesInside(root + "out/file.txt", root));
    EXPECT_FALSE(TGInstallFolder::MakeParentFolders(root + "out/sub/file.txt", root));
    EXPECT_FALSE(fs::exists(outside.Path() / "sub"));
    EXPECT_TRUE(TGInstallFolder::MakeParentFolders(root + "new/deeper/file.txt", root));
    EXPECT_TRUE(fs::is_directory(base.Path() / "new/deeper"));
}

TEST(TGInstallFolderTest, ReplaceFileWritesWholeOrNothing)
{
    TempDir dir;
    const std::string path = dir.Write("f.bin", "old");
    const std::string bytes = "new contents";
    EXPECT_TRUE(TGInstallFolder::ReplaceFile(path.c_str(), {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
    EXPECT_EQ(TempDir::Read(path), bytes);
    EXPECT_FALSE(fs::exists(path + ".tmp"));

    // An existing file spelt in other letter case is the one replaced.
    const std::string mixed = dir.Write("Mixed.CFG", "old");
    EXPECT_TRUE(TGInstallFolder::ReplaceFile(dir.File("mixed.cfg").c_str(), {}));
    EXPECT_EQ(TempDir::Read(mixed), "");
    EXPECT_FALSE(fs::exists(dir.File("mixed.cfg")));

    EXPECT_FALSE(TGInstallFolder::ReplaceFile(dir.File("no/such/folder/f.bin").c_str(), {}));
    EXPECT_FALSE(TGInstallFolder::ReplaceFile(nullptr, {}));
}

}  // namespace
