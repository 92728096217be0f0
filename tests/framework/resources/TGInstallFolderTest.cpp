#include "framework/resources/TGInstallFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "framework/config/TGConfig.h"
#include "framework/platform/TGDataName.h"
#include "framework/platform/TGPlatform.h"
#include "tests/support/TempDir.h"

namespace tg_install_folder_test {

namespace {

namespace fs = std::filesystem;
using halvorn::test::TempDir;

TEST(TGInstallFolderTest, LinksArefollowedBeforeJudging) {
    TempDir base;
    TempDir outside;
    fs::create_directory_symlink(outside.Path(), base.Path() / "out");
    base.Write("in/file.txt", "x");
    const std::string root = base.Path().string() + "/";
    EXPECT_TRUE(TGDataName::ResolvesInside(root + "in/file.txt", root));
    EXPECT_TRUE(TGDataName::ResolvesInside(root + "in/not-yet.txt", root));
    EXPECT_FALSE(TGDataName::ResolvesInside(root + "out/file.txt", root));
    EXPECT_FALSE(TGInstallFolder::MakeParentFolders(root + "out/sub/file.txt", root));
    EXPECT_FALSE(fs::exists(outside.Path() / "sub"));
    EXPECT_TRUE(TGInstallFolder::MakeParentFolders(root + "new/deeper/file.txt", root));
    EXPECT_TRUE(fs::is_directory(base.Path() / "new/deeper"));
}

TEST(TGInstallFolderTest, ReplaceFileWritesWholeOrNothing) {
    TempDir dir;
    const std::string path = dir.Write("f.bin", "old");
    const std::string bytes = "new contents";
    EXPECT_TRUE(TGInstallFolder::ReplaceFile(path.c_str(),
                                             {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}));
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

TEST(TGInstallFolderTest, LinksPlantedAtTheTemporaryNameAreNeverWrittenThrough) {
    TempDir install;
    TempDir outside;
    const std::string victim = outside.Write("victim.txt", "precious");
    const std::string path = install.Write("config.cfg", "old");
    const std::string bytes = "new";
    const std::span<const std::uint8_t> view{reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};

    // A link at the temporary name refuses the write: nothing outside or at the name changes.
    fs::create_symlink(victim, path + ".tmp");
    EXPECT_FALSE(TGInstallFolder::ReplaceFile(path.c_str(), view));
    EXPECT_EQ(TempDir::Read(victim), "precious");
    EXPECT_EQ(TempDir::Read(path), "old");
    EXPECT_TRUE(fs::is_symlink(path + ".tmp"));

    // A dangling link, whose creation would make a new file outside, is refused the same way.
    fs::remove(path + ".tmp");
    fs::create_symlink(outside.File("made.txt"), path + ".tmp");
    EXPECT_FALSE(TGInstallFolder::ReplaceFile(path.c_str(), view));
    EXPECT_FALSE(fs::exists(outside.File("made.txt")));

    // A plain file left by an interrupted write does not block the next one.
    fs::remove(path + ".tmp");
    install.Write("config.cfg.tmp", "leftover");
    EXPECT_TRUE(TGInstallFolder::ReplaceFile(path.c_str(), view));
    EXPECT_EQ(TempDir::Read(path), "new");
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST(TGInstallFolderTest, SettingsSaveRefusesALinkAtTheTemporaryName) {
    TempDir install;
    TempDir outside;
    const std::string victim = outside.Write("victim.txt", "precious");
    const std::string path = install.Write("config.cfg", "[Video]\nColorDepth|16\n\n");
    fs::create_symlink(victim, path + ".tmp");
    TGConfig config;
    config.SetInt("Video", "ColorDepth", 32);
    EXPECT_FALSE(config.Save(path.c_str()));
    EXPECT_EQ(TempDir::Read(victim), "precious");
    EXPECT_EQ(TempDir::Read(path), "[Video]\nColorDepth|16\n\n");
    EXPECT_FALSE(fs::is_symlink(path));
}

// The client saves its settings below its installation folder: a folder on the way that is a link
// out of it is never written through, and a settings file that is a hard link to a file outside is
// replaced by a file of its own, never changed in place.
TEST(TGInstallFolderTest, SettingsAreNeitherWrittenThroughALinkedFolderNorIntoAHardLink) {
    TempDir install;
    TempDir outside;
    const halvorn::test::ScopedWorkingDir cwd(install.Path());
    const std::string base = TGPlatform::Instance().GetBaseDirectory();
    const std::string victim = outside.Write("config.cfg", "precious");
    TGConfig config;
    config.SetInt("Video", "ColorDepth", 32);

    fs::create_hard_link(victim, install.Path() / "config.cfg");
    EXPECT_TRUE(config.Save((base + "config.cfg").c_str()));
    EXPECT_EQ(TempDir::Read(victim), "precious");
    EXPECT_EQ(TempDir::Read(install.Path() / "config.cfg"), "[Video]\nColorDepth|32\n\n");

    fs::create_directory_symlink(outside.Path(), install.Path() / "profile");
    EXPECT_FALSE(config.Save((base + "profile/config.cfg").c_str()));
    EXPECT_FALSE(TGInstallFolder::ReplaceFile("profile/config.cfg", {}));
    EXPECT_EQ(TempDir::Read(victim), "precious");
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.Path()), fs::directory_iterator()), 1);

    // A path a person gives (a tool's command line) is taken as it stands.
    const std::string given = base + "profile/table.bin";
    EXPECT_TRUE(TGInstallFolder::ReplaceFile(given.c_str(), {}, TGInstallFolder::Origin::kGiven));
    EXPECT_TRUE(fs::exists(outside.Path() / "table.bin"));
}

TEST(TGInstallFolderTest, LocateSplitsInstallationPathsBelowTheBaseDirectory) {
    TempDir install;
    const halvorn::test::ScopedWorkingDir cwd(install.Path());
    const std::string base = TGPlatform::Instance().GetBaseDirectory();
    struct Case {
        std::string path;
        TGInstallFolder::Origin origin;
        std::string folder;
        std::string relative;
    };
    const Case cases[] = {
        {base + "logs/app.log", TGInstallFolder::Origin::kInstallation, base, "logs/app.log"},
        {"data/x.bin", TGInstallFolder::Origin::kInstallation, base, "data/x.bin"},
        {"/elsewhere/out/table.bin", TGInstallFolder::Origin::kInstallation, "/elsewhere/out", "table.bin"},
        {base + "logs/app.log", TGInstallFolder::Origin::kGiven, base + "logs", "app.log"},
        {"table.bin", TGInstallFolder::Origin::kGiven, ".", "table.bin"},
        {"/top.bin", TGInstallFolder::Origin::kGiven, "/", "top.bin"},
    };
    for (const Case& c : cases) {
        const TGInstallFolder::Location location = TGInstallFolder::Locate(c.path, c.origin);
        EXPECT_EQ(location.folder, c.folder) << c.path;
        EXPECT_EQ(location.relative, c.relative) << c.path;
    }
}

}  // namespace

}  // namespace tg_install_folder_test
