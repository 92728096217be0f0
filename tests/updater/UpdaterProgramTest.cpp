// The updater program run as the client runs it, with a stand-in client that records how it was
// started and, as a second instance, holds the client's lock.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "platform/Process.h"
#include "tests/support/ChildProgram.h"
#include "tests/support/TempDir.h"
#include "tests/support/UpdateInstallation.h"
#include "updater/KillPoint.h"
#include "updater/Updater.h"

namespace updater_program_test {

namespace {

namespace fs = std::filesystem;
using halvorn::test::FilesBelow;
using halvorn::test::IsStagedFileName;
using halvorn::test::PatternBytes;
using halvorn::test::TempDir;

// Paths of the built updater and stub client, taken from build-defined macros.
const std::string kUpdater = HALVORN_UPDATER_PROGRAM;
const std::string kStubClient = HALVORN_STUB_CLIENT;

// Regular files below `root` by relative path, leaving out the update itself and what the
// hand-over makes (the lock file, the stub's records and files still being installed).
std::map<std::string, std::string> Snapshot(const fs::path& root) {
    // Maps each path relative to `root` to its bytes. "Update", the lock file and the stub's
    // "client-args.txt" are left out.
    std::map<std::string, std::string> files = FilesBelow(root, {"Update", "halvorn.lock", "client-args.txt"});
    // Files that are still staged are dropped by file name, so a run cut short is judged only by
    // its real targets.
    std::erase_if(files, [](const auto& file) { return IsStagedFileName(fs::path(file.first).filename().string()); });
    return files;
}

// Polls every 10 ms until `file` exists and, when `content` is non-empty, holds exactly `content`.
// It returns false at the deadline, so a 5000 ms timeout allows about 500 polls.
bool WaitForFile(const fs::path& file, std::string_view content, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (fs::exists(file) && (content.empty() || TempDir::Read(file) == content)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The installation with the stand-in client as "halvorn" and a secret outside it.
struct Installation : halvorn::test::UpdateInstallation {
    Installation() {
        dir.Write("outside/secret.txt", "outside");
        // The installation's "halvorn" is a link to the stub, so the client the updater starts is
        // the stub, which records its arguments.
        fs::create_symlink(kStubClient, root / "halvorn");
    }

    // Runs the updater in the installation and returns its exit code (-1 when it did not end).
    int RunUpdater(std::span<const std::string> environment = {}) const {
        // Allows 20 seconds. The check reads -2 as a run that never started.
        const int code = halvorn::test::RunToTheEnd(kUpdater, {}, root.c_str(), environment, 20000);
        EXPECT_NE(code, -2) << "the updater did not start";
        return code;
    }
    // What the client was started with (waits for it to write), one argument per line.
    std::string ClientArguments(std::string_view expected) const {
        // The wait's result is ignored, and the file is read as it stands, so a client that never
        // wrote shows up as a mismatch in the caller's comparison.
        WaitForFile(root / "client-args.txt", expected, 5000);
        return TempDir::Read(root / "client-args.txt");
    }
};

// A client holds the lock when the updater starts. The updater must wait for it, then copy
// everything and start the client with the success argument.
TEST(UpdaterProgram, WaitsForTheClientCopiesTheTreeAndStartsTheClientWithSuccess) {
    Installation in;
    in.Write("data/readonly.cfg", "old settings");
    // A read-only target must still be replaced.
    fs::permissions(in.root / "data/readonly.cfg", fs::perms::owner_read);
    in.Write("keep.txt", "kept");
    const std::string block = PatternBytes(16384, 1);
    in.Write("Update/data/readonly.cfg", "new settings");
    in.Write("Update/block.bin", block);
    in.Write("Update/tools/packer", "no dot");
    in.Write("Update/UpdateChecksum.xml", "<files/>");
    in.Write("Update/Maps/Deep/Level1.MAP", "level");

    // A running client: it holds the lock for 2 s and then reads what the config holds.
    const std::vector<std::string> holdArgs{"--hold-lock", "2000", (in.root / "data/readonly.cfg").string()};
    // The stub takes the client lock for 2000 ms and, at the end of that time, records what the
    // config holds. Waiting for "holder-ready" ensures the lock is held before the updater runs.
    const platform::ProcessId holder = platform::StartProcess(kStubClient, holdArgs, in.root.c_str());
    ASSERT_NE(holder, 0);
    ASSERT_TRUE(WaitForFile(in.root / "holder-ready", "", 5000));
    const auto start = std::chrono::steady_clock::now();

    EXPECT_EQ(in.RunUpdater(), 0);
    const auto waited = std::chrono::steady_clock::now() - start;
    int holderCode = -1;
    ASSERT_TRUE(platform::WaitForProcess(holder, 5000, &holderCode));
    EXPECT_EQ(holderCode, 0);
    // The stub reads the config just before its lock is released, so still seeing the old text
    // means no copy began while the client ran.
    EXPECT_EQ(TempDir::Read(in.root / "holder-saw"), "old settings") << "nothing is copied while the client runs";
    // Timed from "holder-ready", so a little less than the full 2000 ms hold remains; 1500 ms
    // leaves room for that.
    EXPECT_GE(waited, std::chrono::milliseconds(1500));

    EXPECT_EQ(in.ClientArguments("-UpdateSuccess\n"), "-UpdateSuccess\n");
    EXPECT_EQ(in.Read("data/readonly.cfg"), "new settings");
    EXPECT_EQ(in.Read("block.bin"), block);
    EXPECT_EQ(in.Read("tools/packer"), "no dot");
    EXPECT_EQ(in.Read("UpdateChecksum.xml"), "<files/>");
    EXPECT_EQ(in.Read("Maps/Deep/Level1.MAP"), "level");
    EXPECT_EQ(in.Read("keep.txt"), "kept");
}

// Each bad update must leave the installation and the folder beside it unchanged. The updater
// still exits with 0 and starts the client with "-UpdateFailed".
TEST(UpdaterProgram, AFailedUpdateChangesNothingAndStartsTheClientWithFailure) {
    struct Case {
        const char* what;
        void (*make)(const Installation& in);
    };
    const Case cases[] = {
        {"no Update folder", [](const Installation&) {}},
        {"an unwritable target (its name is held by a folder)",
         [](const Installation& in) {
             in.Write("Update/a.txt", "new a");
             in.Write("Update/b.cfg", "new b");
             // "b.cfg" is a folder in the installation, so the update's "b.cfg" cannot be put in
             // its place.
             in.Write("b.cfg/inside", "folder content");
         }},
        {"a link out of the installation",
         [](const Installation& in) {
             in.Write("Update/a.txt", "new a");
             fs::create_directories(in.root / "Update/data");
             // A file link one level down in the update, pointing at the secret outside the
             // installation.
             fs::create_symlink(in.outside / "secret.txt", in.root / "Update/data/secret.txt");
         }},
        {"a folder link out of the installation",
         [](const Installation& in) {
             in.Write("Update/a.txt", "new a");
             fs::create_directory_symlink(in.outside, in.root / "Update/out");
         }},
        {"the update folder itself a link out of the installation",
         [](const Installation& in) {
             in.dir.Write("outside/update/a.txt", "new a");
             fs::create_directory_symlink(in.outside / "update", in.root / "Update");
         }},
        {"a name that climbs out",
         [](const Installation& in) {
             in.Write("Update/a.txt", "new a");
             in.Write("Update/..\\outside\\secret.txt", "overwritten");
             // Names that would climb to the "outside" folder where backslashes separate, one of
             // them from a subfolder three levels up.
             in.Write("Update/sub/..\\..\\..\\outside\\new.txt", "planted");
         }},
    };
    for (const Case& c : cases) {
        Installation in;
        in.Write("a.txt", "old a");
        c.make(in);
        const auto before = Snapshot(in.root);
        const auto outsideBefore = Snapshot(in.outside);

        // The updater reports failure only through the client's argument, never through its exit
        // code.
        EXPECT_EQ(in.RunUpdater(), 0) << c.what;
        EXPECT_EQ(in.ClientArguments("-UpdateFailed\n"), "-UpdateFailed\n") << c.what;
        EXPECT_EQ(Snapshot(in.root), before) << c.what;
        EXPECT_EQ(Snapshot(in.outside), outsideBefore) << c.what;
        // And nothing new appeared anywhere else in the temporary folder.
        std::size_t elsewhere = 0;
        // Every file in the temporary folder must lie under "install/" or "outside/"; anything
        // else was planted by the run.
        for (const auto& [name, bytes] : Snapshot(in.dir.Path())) {
            elsewhere += name.starts_with("install/") || name.starts_with("outside/") ? 0 : 1;
        }
        EXPECT_EQ(elsewhere, 0u) << c.what;
    }
}

// The updater is killed at a chosen point in the copy. Each target must then hold its full old
// bytes, its full new bytes or not exist, and a second run must finish the update.
TEST(UpdaterProgram, AKillDuringTheCopyLeavesEveryFileWhollyOldOrWhollyNew) {
    // Copying order: the root's files, then "sub", then "sub/deeper".
    std::vector<std::string> names;
    // Nine files, indices 0 to 8: f0 to f3, sub/g0 to g2, then sub/deeper/h0 and h1.
    for (int i = 0; i < 4; ++i) {
        names.push_back("f" + std::to_string(i) + ".bin");
    }
    for (int i = 0; i < 3; ++i) {
        names.push_back("sub/g" + std::to_string(i) + ".bin");
    }
    for (int i = 0; i < 2; ++i) {
        names.push_back("sub/deeper/h" + std::to_string(i));
    }
    // Every file has its own size in each version; file 2, for example, is 16838 bytes old and
    // 26002 bytes new. A truncated or mixed file therefore matches neither version.
    auto oldBytes = [](std::size_t i) { return PatternBytes(1000 + i * 7919, 'o'); };
    auto newBytes = [](std::size_t i) { return PatternBytes(20000 + i * 3001, static_cast<char>('n' + i)); };

    // Where to kill, and which file, counted from 1.
    struct Point {
        KillPoint point;
        std::size_t file;
    };
    const Point points[] = {
        {KillPoint::kBeforeWrite, 1},  {KillPoint::kInsideWrite, 5},  {KillPoint::kAfterWrite, 9},
        {KillPoint::kBeforeRename, 1}, {KillPoint::kBeforeRename, 5}, {KillPoint::kBeforeRename, 9},
    };
    for (const Point& p : points) {
        // For example "name:5", handed to the updater through the kill-point environment variable.
        const std::string where = std::string(KillPointName(p.point)) + ":" + std::to_string(p.file);
        Installation in;
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Indices 3 and 7, so "f3.bin" and "sub/deeper/h0" start out absent.
            if (i % 4 != 3) {  // every fourth file is new to the installation
                in.Write(names[i], oldBytes(i));
            }
            in.Write("Update/" + names[i], newBytes(i));
        }
        const std::vector<std::string> environment{std::string(kKillPointVariable) + "=" + where};
        // The test expects this code for a run killed at the point, never 0.
        EXPECT_EQ(in.RunUpdater(environment), 128 + 9) << where;
        // A killed updater never starts the client.
        EXPECT_FALSE(fs::exists(in.root / "client-args.txt")) << where;

        // Renames happen only once every file is written, in copying order.
        const std::size_t renamed = p.point == KillPoint::kBeforeRename ? p.file - 1 : 0;
        // For a kill before the rename of file 5, files 0 to 3 (renamed = 4) hold new bytes, and
        // files 4 to 8 are old or still absent. Kills during the writes leave every file
        // untouched.
        for (std::size_t i = 0; i < names.size(); ++i) {
            const bool existed = i % 4 != 3;
            if (i < renamed) {
                EXPECT_EQ(in.Read(names[i]), newBytes(i)) << where << " " << names[i];
            } else if (existed) {
                EXPECT_EQ(in.Read(names[i]), oldBytes(i)) << where << " " << names[i];
            } else {
                EXPECT_FALSE(fs::exists(in.root / names[i])) << where << " " << names[i];
            }
        }

        // Running the updater again completes the update (checked once, from a mixed installation).
        if (p.point != KillPoint::kBeforeRename || p.file != 5) {
            continue;
        }
        EXPECT_EQ(in.RunUpdater(), 0) << where;
        EXPECT_EQ(in.ClientArguments("-UpdateSuccess\n"), "-UpdateSuccess\n") << where;
        for (std::size_t i = 0; i < names.size(); ++i) {
            EXPECT_EQ(in.Read(names[i]), newBytes(i)) << where << " " << names[i];
        }
        // Walks the whole installation to confirm no staged file remains once the second run has
        // finished.
        for (const auto& entry : fs::recursive_directory_iterator(in.root)) {
            EXPECT_FALSE(entry.path().filename().string().starts_with(".halvorn-new-"))
                << "left over: " << entry.path();
        }
    }
}

TEST(UpdaterProgram, AnEmptyUpdateSucceeds) {
    Installation in;
    fs::create_directories(in.root / "Update");
    EXPECT_EQ(in.RunUpdater(), 0);
    // An empty update still counts as success.
    EXPECT_EQ(in.ClientArguments("-UpdateSuccess\n"), "-UpdateSuccess\n");
}

}  // namespace

namespace {

// The updater's window runs while the copy goes on, and it can save a picture of itself to the
// file given in HALVORN_UPDATER_SCREENSHOT.
TEST(UpdaterProgram, TheWindowRunsBesideTheCopyAndCanBePictured) {
    Installation in;
    // A 100000-byte file gives the copy enough work to run alongside the window.
    in.Write("Update/Maps/Level1.MAP", PatternBytes(100000, 2));
    const std::string picture = (in.dir.Path() / "window.png").string();
    const std::vector<std::string> environment{"HALVORN_UPDATER_SCREENSHOT=" + picture};
    EXPECT_EQ(in.RunUpdater(environment), 0);
    EXPECT_EQ(in.ClientArguments("-UpdateSuccess\n"), "-UpdateSuccess\n");
    EXPECT_EQ(in.Read("Maps/Level1.MAP"), PatternBytes(100000, 2));
    // The first four bytes of a PNG signature show that a picture was written.
    EXPECT_EQ(TempDir::Read(picture).substr(0, 4), "\x89PNG");
}

}  // namespace

}  // namespace updater_program_test
