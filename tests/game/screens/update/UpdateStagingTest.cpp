// The staging folder: which names may be written, that nothing outside it changes, and that
// "Update" only ever holds a whole update.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "game/screens/update/UpdateNames.h"
#include "game/screens/update/UpdateStaging.h"
#include "tests/support/TempDir.h"
#include "tests/support/UpdateInstallation.h"

namespace update_staging_test {

namespace {

namespace fs = std::filesystem;
using halvorn::test::FilesBelow;
using halvorn::test::TempDir;

// Borrows the text's bytes without copying, so the text must outlive the span; every caller passes
// a literal.
std::span<const std::uint8_t> View(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(UpdateStaging, StagesSafeNamesAndRefusesEveryOtherLeavingTheRestUntouched) {
    TempDir dir;
    dir.Write("install/keep.txt", "kept");
    dir.Write("etc/x", "outside");
    dir.Write("x", "outside");
    // A snapshot of the whole temporary tree, compared after Discard to prove no file anywhere
    // changed.
    const std::map<std::string, std::string> before = FilesBelow(dir.Path());
    UpdateStaging staging(dir.Path() / "install");
    ASSERT_TRUE(staging.Begin(nullptr));
    struct Case {
        std::string name;
        bool staged;
    };
    // Accepted names are relative, slash-separated and non-empty. Refused forms include parent
    // steps, absolute paths, backslashes, drives, empty or "." segments, control characters, DEL,
    // and names one past kMaxUpdateNameLength.
    const Case cases[] = {
        {"data/a.xml", true},
        {"halvorn", true},
        {"Textures/Deep/b c.tga", true},
        {"../x", false},
        {"data/../../x", false},
        {"..", false},
        {"/etc/x", false},
        {"a\\b", false},
        {"..\\x", false},
        {"C:x", false},
        {"a//b", false},
        {"a/", false},
        {"./a", false},
        {"a/./b", false},
        {"", false},
        {std::string("a\x01") + "b", false},
        {"a\nb", false},
        {"a\x7f", false},
        {std::string(kMaxUpdateNameLength + 1, 'n'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsSafeUpdateName(c.name), c.staged);
        std::string error;
        EXPECT_EQ(staging.Stage(c.name, View("new"), &error), c.staged);
        // Stage sets an error exactly when it refuses a name.
        EXPECT_EQ(error.empty(), c.staged);
    }
    EXPECT_EQ(FilesBelow(staging.StagingPath()),
              (std::map<std::string, std::string>{
                  {"data/a.xml", "new"}, {"halvorn", "new"}, {"Textures/Deep/b c.tga", "new"}}));
    // Discard removes the staged files, leaving the tree identical to the snapshot.
    staging.Discard();
    EXPECT_EQ(FilesBelow(dir.Path()), before);
}

TEST(UpdateStaging, UpdateAppearsOnlyWhenCommittedWithTheListLast) {
    TempDir dir;
    // Leftovers from an earlier check and from an interrupted one: Begin clears both, so neither
    // reaches the new update.
    dir.Write("install/Update/old.txt", "left by an earlier check");
    dir.Write("install/Update.staging/part.txt", "left by a crash");
    UpdateStaging staging(dir.Path() / "install");
    ASSERT_TRUE(staging.Begin(nullptr));
    EXPECT_FALSE(fs::exists(staging.UpdatePath()));
    EXPECT_TRUE(FilesBelow(staging.StagingPath()).empty());
    ASSERT_TRUE(staging.Stage("data/a.xml", View("A"), nullptr));
    EXPECT_FALSE(fs::exists(staging.UpdatePath()));
    // No temporary file is left beside a staged one.
    EXPECT_EQ(FilesBelow(staging.StagingPath()).size(), 1u);
    // Commit writes the given list as UpdateChecksum.xml beside the staged files and moves them
    // into "Update". The staging folder is then gone, and a further Stage fails.
    ASSERT_TRUE(staging.Commit(View("<Files/>"), nullptr));
    EXPECT_TRUE(staging.IsCommitted());
    EXPECT_FALSE(fs::exists(staging.StagingPath()));
    EXPECT_EQ(FilesBelow(staging.UpdatePath()),
              (std::map<std::string, std::string>{{"UpdateChecksum.xml", "<Files/>"}, {"data/a.xml", "A"}}));
    EXPECT_FALSE(staging.Stage("b.txt", View("B"), nullptr));
    // Leaving keeps a committed update; cancelling it removes it.
    staging.Abandon();
    EXPECT_TRUE(fs::exists(staging.UpdatePath()));
    staging.Discard();
    EXPECT_FALSE(fs::exists(staging.UpdatePath()));
}

// Files go into the staging folder under their own names: a name staged again is replaced, and a
// write that fails (here: the name is a folder) leaves nothing new behind and commits nothing.
TEST(UpdateStaging, AFileStagedAgainIsReplacedAndAFailedWriteLeavesNothing) {
    TempDir dir;
    fs::create_directories(dir.Path() / "install");
    UpdateStaging staging(dir.Path() / "install");
    ASSERT_TRUE(staging.Begin(nullptr));
    ASSERT_TRUE(staging.Stage("data/a.xml", View("first, longer"), nullptr));
    ASSERT_TRUE(staging.Stage("data/a.xml", View("second"), nullptr));
    ASSERT_TRUE(staging.Stage("data/deep/b.xml", View("B"), nullptr));
    std::string error;
    // A folder already has this name from the stage above, so the write fails and the error names
    // it. The earlier files stay as they were.
    EXPECT_FALSE(staging.Stage("data/deep", View("not a folder"), &error));
    EXPECT_NE(error.find("deep"), std::string::npos) << error;
    EXPECT_EQ(FilesBelow(staging.StagingPath()),
              (std::map<std::string, std::string>{{"data/a.xml", "second"}, {"data/deep/b.xml", "B"}}));
    staging.Discard();
    EXPECT_FALSE(fs::exists(staging.StagingPath()));
    EXPECT_FALSE(fs::exists(staging.UpdatePath()));
}

TEST(UpdateStaging, ALinkInPlaceOfUpdateIsRemovedNeverFollowed) {
    TempDir dir;
    dir.Write("elsewhere/precious.txt", "kept");
    fs::create_directories(dir.Path() / "install");
    // "Update" is a directory link to a folder outside the installation.
    fs::create_directory_symlink(dir.Path() / "elsewhere", dir.Path() / "install" / "Update");
    UpdateStaging staging(dir.Path() / "install");
    ASSERT_TRUE(staging.Begin(nullptr));
    // symlink_status looks at the link itself: Begin removed the link while the folder it pointed
    // to keeps its file.
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.Path() / "install" / "Update")));
    EXPECT_EQ(TempDir::Read(dir.Path() / "elsewhere" / "precious.txt"), "kept");
    EXPECT_TRUE(staging.Stage("a.txt", View("A"), nullptr));
}

}  // namespace

}  // namespace update_staging_test
