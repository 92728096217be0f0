/*
 * Checks TGArchiveManager, which looks names up among loose files under the base directory (slot
 * 0, a folder) and then in the zips listed in Archives.txt, each name served by the lowest slot
 * that has it. Each test runs in a fresh temporary folder made the working directory, refreshes
 * the shared platform's base to it, and writes loose files, zips and the list before mounting. The
 * tests cover letter case and separators, refusal of any name, entry or archive leading outside
 * the folder, buffered writing, broken archives, the 31-zip limit, stream ownership on shutdown,
 * and asynchronous reads driven by stepping.
 */
#include "framework/resources/TGArchiveManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/files/TGAsyncFileManager.h"
#include "framework/files/TGAsyncStream.h"
#include "framework/files/TGStream.h"
#include "framework/platform/TGPlatform.h"
#include "framework/resources/TGArchive.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipBuilder.h"

namespace tg_archive_manager_test {

namespace {

namespace fs = std::filesystem;
using halvorn::test::ScopedWorkingDir;
using halvorn::test::TempDir;
using halvorn::test::WriteZip;

// Everything a stream delivers, read in small pieces.
std::string ReadAll(TGStream* stream) {
    std::string data;
    char piece[777];
    for (;;) {
        // Read gives the count it delivered; any count that is not positive ends the loop, so end
        // of data and an error both stop it.
        const std::int32_t read = stream->Read(piece, sizeof piece);
        if (read <= 0) {
            return data;
        }
        data.append(piece, static_cast<std::size_t>(read));
    }
}

// An installation folder made the working directory, with a manager mounted on it.
class ArchiveFixture : public ::testing::Test {
protected:
    // dir_ is declared before work_ and so exists when the directory moves; the platform instance
    // is shared between tests, so its base must be read again for this folder.
    ArchiveFixture() : work_(dir_.Path()) { TGPlatform::Instance().RefreshBaseDirectory(); }

    // The base ends in '/', so names are appended straight to it.
    std::string Base() const { return TGPlatform::Instance().GetBaseDirectory(); }
    std::string Zip(const std::string& name, const std::vector<halvorn::test::ZipEntry>& entries,
                    bool compress = true) {
        const std::string path = dir_.File(name);
        // Parent folders are made first so names such as "sub/x.zip" can be written.
        fs::create_directories(fs::path(path).parent_path());
        EXPECT_TRUE(WriteZip(path, entries, compress));
        return path;
    }
    // Opens, reads whole and hands back; "<null>" when nothing opens.
    std::string Contents(const std::string& name) {
        // A null result becomes the "<null>" marker, which no test content equals.
        TGStream* stream = manager_.OpenStream(name.c_str(), TGArchiveManager::MODE_READ);
        if (stream == nullptr) {
            return "<null>";
        }
        std::string data = ReadAll(stream);
        EXPECT_TRUE(manager_.CloseStream(stream));
        return data;
    }

    // In this order the manager is destroyed first, then the working directory restored, then the
    // folder removed.
    TempDir dir_;
    ScopedWorkingDir work_;
    TGArchiveManager manager_;
};

TEST_F(ArchiveFixture, LooseFilesWinThenTheNewestZip) {
    Zip("a.zip", {{"data/shared.xml", "from a"}, {"data/only-a.xml", "only a"}});
    Zip("b.zip", {{"data/shared.xml", "from b"}});
    // Whitespace-only lines and missing archives are skipped, so only a.zip and b.zip mount.
    dir_.Write("Archives.txt", "a.zip\n   \n\tmissing.zip\nb.zip");
    manager_.MountArchives();

    // Slots run through the list in reverse: the last line, b.zip, takes slot 1.
    ASSERT_NE(manager_.GetArchive(1), nullptr);
    ASSERT_NE(manager_.GetArchive(2), nullptr);
    EXPECT_EQ(manager_.GetArchive(2)->GetFileName(), Base() + "a.zip");  // the first line ends highest
    EXPECT_EQ(manager_.GetArchive(1)->GetFileName(), Base() + "b.zip");
    EXPECT_EQ(manager_.GetArchive(3), nullptr);
    // Slot 0 is the installation folder itself.
    ASSERT_NE(manager_.GetArchive(0), nullptr);
    EXPECT_TRUE(manager_.GetArchive(0)->IsFolder());

    const std::string full = Base() + "data/shared.xml";
    EXPECT_EQ(Contents(full), "from b");
    // Zip names are matched ignoring letter case and reading '\' as '/'.
    EXPECT_EQ(Contents(Base() + "DATA\\Only-A.xml"), "only a");
    bool loose = true;
    // loose is an out-parameter; it reads false when the name was found in a zip.
    EXPECT_TRUE(manager_.Exists(full.c_str(), &loose));
    EXPECT_FALSE(loose);

    // Zip entries are reached only by full names.
    EXPECT_EQ(Contents("data/shared.xml"), "<null>");
    // Without the base prefix a name is looked up only among loose files.
    EXPECT_FALSE(manager_.Exists("data/shared.xml"));

    // A loose copy on disk outranks every zip, by full or relative name.
    dir_.Write("data/shared.xml", "loose");
    EXPECT_EQ(Contents(full), "loose");
    EXPECT_EQ(Contents("data/shared.xml"), "loose");
    EXPECT_TRUE(manager_.Exists(full.c_str(), &loose));
    EXPECT_TRUE(loose);
}

TEST_F(ArchiveFixture, LooseNamesIgnoreLetterCaseOnDisk) {
    dir_.Write("Data/Mixed/File.XML", "mixed");
    manager_.MountArchives();
    for (const std::string& name :
         {std::string("data/mixed/file.xml"), std::string("Data\\MIXED\\file.xml"), Base() + "DATA/mixed/FILE.xml"}) {
        EXPECT_EQ(Contents(name), "mixed") << name;
    }
    // FindLooseFile returns the name as spelt on disk, relative to the base.
    EXPECT_EQ(manager_.FindLooseFile("data/mixed/file.xml"), "Data/Mixed/File.XML");
}

TEST_F(ArchiveFixture, NamesNeverLeadOutOfTheFolder) {
    TempDir outside;
    outside.Write("secret.txt", "secret");
    // link leads to a folder outside the installation.
    fs::create_directory_symlink(outside.Path(), dir_.Path() / "link");
    dir_.Write("inside.txt", "inside");
    // The entry with "..", the absolute entry and the folder entry are dropped; the backslash
    // entry is kept with '/' separators.
    Zip("evil.zip", {{"../escape.txt", "x"}, {"/etc/abs.txt", "x"}, {"folder/", ""}, {"folder\\sub\\ok.txt", "ok"}});
    // The second list line climbs out of the folder and is not mounted.
    dir_.Write("Archives.txt",
               std::string("evil.zip\n../") + fs::path(outside.Path()).filename().string() + "/x.zip\n");
    manager_.MountArchives();

    ASSERT_NE(manager_.GetArchive(1), nullptr);
    EXPECT_EQ(manager_.GetArchive(1)->GetEntryCount(), 1u);  // only folder/sub/ok.txt
    EXPECT_EQ(Contents(Base() + "folder/sub/ok.txt"), "ok");
    EXPECT_EQ(manager_.GetArchive(2), nullptr);

    // These names reach outside by climbing, by an absolute path, through the link, or through the
    // dropped zip entry.
    const std::vector<std::string> refused = {
        std::string("../") + fs::path(dir_.Path()).filename().string() + "/inside.txt",
        "a/../../inside.txt",
        outside.File("secret.txt"),
        "link/secret.txt",
        Base() + "../escape.txt",
    };
    for (const std::string& name : refused) {
        EXPECT_EQ(Contents(name), "<null>") << name;
        EXPECT_FALSE(manager_.Exists(name.c_str())) << name;
        // Writing is refused too, so nothing is created outside.
        EXPECT_EQ(manager_.OpenStream(name.c_str(), TGArchiveManager::MODE_WRITE), nullptr) << name;
    }
    EXPECT_EQ(Contents("inside.txt"), "inside");
    EXPECT_EQ(TempDir::Read(outside.File("secret.txt")), "secret");
}

TEST_F(ArchiveFixture, ArchivesReachedThroughALinkOutAreNotMounted) {
    TempDir outside;
    ASSERT_TRUE(WriteZip(outside.File("away.zip"), {{"data/away.xml", "away"}}));
    fs::create_symlink(outside.File("away.zip"), dir_.Path() / "linked.zip");
    fs::create_directory_symlink(outside.Path(), dir_.Path() / "far");
    Zip("real.zip", {{"data/real.xml", "real"}});
    // A link that stays inside the folder is judged by where it leads, and mounts.
    fs::create_symlink(dir_.File("real.zip"), dir_.Path() / "alias.zip");
    // linked.zip is a file link and far a folder link, both leading outside.
    dir_.Write("Archives.txt", "linked.zip\nfar/away.zip\nalias.zip\n");
    manager_.MountArchives();

    ASSERT_NE(manager_.GetArchive(1), nullptr);
    // The alias mounts under its own name, not that of the file it leads to.
    EXPECT_EQ(manager_.GetArchive(1)->GetFileName(), Base() + "alias.zip");
    // Neither outside archive takes a slot.
    EXPECT_EQ(manager_.GetArchive(2), nullptr);
    EXPECT_EQ(Contents(Base() + "data/away.xml"), "<null>");
    EXPECT_FALSE(manager_.Exists((Base() + "data/away.xml").c_str()));
    EXPECT_EQ(Contents(Base() + "data/real.xml"), "real");
}

TEST_F(ArchiveFixture, WritingCreatesTheFileAsNamed) {
    manager_.MountArchives();
    TGStream* stream = manager_.OpenStream((Base() + "Out.bin").c_str(), TGArchiveManager::MODE_WRITE);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->Write("abc", 3), 3);
    EXPECT_EQ(TempDir::Read(dir_.File("Out.bin")), "");  // still in the write buffer
    // Flush pushes the buffered bytes to disk and leaves the stream open for more writing.
    EXPECT_TRUE(stream->Flush());
    EXPECT_EQ(TempDir::Read(dir_.File("Out.bin")), "abc");
    EXPECT_EQ(stream->Write("def", 3), 3);
    // Closing writes out the bytes still buffered.
    EXPECT_TRUE(manager_.CloseStream(stream));
    EXPECT_EQ(TempDir::Read(dir_.File("Out.bin")), "abcdef");

    // Append mode opens by relative name and adds after the existing bytes.
    stream = manager_.OpenStream("Out.bin", TGArchiveManager::MODE_APPEND);
    ASSERT_NE(stream, nullptr);
    stream->Write("!", 1);
    manager_.CloseStream(stream);
    EXPECT_EQ(TempDir::Read(dir_.File("Out.bin")), "abcdef!");

    // Writing does not create missing folders.
    EXPECT_EQ(manager_.OpenStream("missing-folder/x.bin", TGArchiveManager::MODE_WRITE), nullptr);
    // A mode of 0 opens nothing.
    EXPECT_EQ(manager_.OpenStream("x.bin", 0), nullptr);
    EXPECT_FALSE(manager_.CloseStream(nullptr));
}

TEST_F(ArchiveFixture, BrokenArchivesAreNotMounted) {
    dir_.Write("garbage.zip", std::string(3000, 'x'));
    dir_.Write("empty.zip", "");
    Zip("good.zip", {{"g.txt", "good"}});
    std::string truncated = TempDir::Read(dir_.File("good.zip"));
    // Cutting the last 10 bytes damages the end record a zip reader looks for, so the archive is
    // rejected.
    dir_.Write("truncated.zip", truncated.substr(0, truncated.size() - 10));
    dir_.Write("Archives.txt", "garbage.zip\nempty.zip\ngood.zip\ntruncated.zip\n");
    manager_.MountArchives();
    // good.zip takes slot 1 though it is third in the list, because truncated.zip after it took no
    // slot.
    ASSERT_NE(manager_.GetArchive(1), nullptr);
    EXPECT_EQ(manager_.GetArchive(1)->GetFileName(), Base() + "good.zip");
    EXPECT_EQ(manager_.GetArchive(2), nullptr);
    EXPECT_EQ(Contents(Base() + "g.txt"), "good");
}

// A list saved by an editor that starts it with a UTF-8 byte-order mark mounts its first archive.
TEST_F(ArchiveFixture, AByteOrderMarkInFrontOfTheListIsNoPartOfTheFirstName) {
    Zip("first.zip", {{"data/one.xml", "one"}});
    Zip("second.zip", {{"data/two.xml", "two"}});
    // The byte-order mark is dropped and each '\r' before '\n' trimmed, so both names match their
    // files.
    dir_.Write("Archives.txt",
               "\xEF\xBB\xBF"
               "first.zip\r\nsecond.zip\r\n");
    manager_.MountArchives();
    EXPECT_EQ(Contents(Base() + "data/one.xml"), "one");
    EXPECT_EQ(Contents(Base() + "data/two.xml"), "two");
}

TEST_F(ArchiveFixture, AtMostThirtyOneZips) {
    // Mount is called directly, without MountArchives, so the base folder is set by hand.
    manager_.SetBaseFolder(Base().c_str());
    for (int i = 0; i < 32; ++i) {
        const std::string name = std::string("z") + std::to_string(i) + ".zip";
        Zip(name, {{"n.txt", std::to_string(i)}});
        // The first 31 mounts succeed and the 32nd is refused.
        EXPECT_EQ(manager_.Mount(dir_.File(name).c_str(), false), i < 31) << i;
    }
    // z30, the last one mounted, answers first for the shared name n.txt.
    EXPECT_EQ(Contents(Base() + "n.txt"), "30");
    // Shutdown unmounts every archive, so the name no longer resolves.
    manager_.Shutdown();
    EXPECT_EQ(manager_.GetArchive(1), nullptr);
    EXPECT_EQ(Contents(Base() + "n.txt"), "<null>");
}

TEST_F(ArchiveFixture, StreamsLeftOpenAreDeletedWithTheirArchive) {
    Zip("a.zip", {{"x.txt", "x"}});
    dir_.Write("Archives.txt", "a.zip\n");
    manager_.MountArchives();
    TGStream* stream = manager_.OpenStream((Base() + "x.txt").c_str(), TGArchiveManager::MODE_READ);
    ASSERT_NE(stream, nullptr);
    // A stream read from a zip belongs to that archive.
    EXPECT_TRUE(manager_.GetArchive(1)->OwnsStream(stream));
    manager_.Shutdown();  // AddressSanitizer reports a leak if the stream outlives it
}

TEST_F(ArchiveFixture, AsynchronousReadsFillTheirStreams) {
    std::string big(250000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) {
        // A position-dependent pattern, so a piece delivered at the wrong offset changes the bytes
        // compared.
        big[i] = static_cast<char>(i * 7 + i / 251);
    }
    dir_.Write("big.bin", big);
    dir_.Write("empty.bin", "");
    // The zip holds the first 70000 bytes of the same pattern.
    Zip("a.zip", {{"zipped.bin", big.substr(0, 70000)}});
    dir_.Write("Archives.txt", "a.zip\n");
    manager_.MountArchives();

    struct Case {
        std::string name;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"big.bin", big}, {"empty.bin", ""}, {Base() + "zipped.bin", big.substr(0, 70000)}};
    std::vector<TGStream*> streams;
    for (const Case& c : cases) {
        // The third argument asks for an asynchronous stream, filled only as the two managers are
        // stepped.
        streams.push_back(manager_.OpenStream(c.name.c_str(), TGArchiveManager::MODE_READ, true));
        ASSERT_NE(streams.back(), nullptr) << c.name;
    }
    // A name found nowhere gives null at once instead of a stream that fails later.
    EXPECT_EQ(manager_.OpenStream("missing.bin", TGArchiveManager::MODE_READ, true), nullptr);
    // Twenty rounds of the file manager's Step followed by StepAsync must finish all three reads,
    // the largest 250000 bytes.
    for (int step = 0; step < 20; ++step) {
        TGAsyncFileManager::Instance().Step();
        manager_.StepAsync();
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto* stream = static_cast<TGAsyncStream*>(streams[i]);
        EXPECT_EQ(stream->GetLoadState(), TGAsyncStream::LOAD_FINISHED) << cases[i].name;
        EXPECT_EQ(ReadAll(stream), cases[i].expected) << cases[i].name;
        EXPECT_TRUE(manager_.CloseStream(stream));
    }

    // A stream handed back before its data arrive stops its read.
    TGStream* early = manager_.OpenStream("big.bin", TGArchiveManager::MODE_READ, true);
    ASSERT_NE(early, nullptr);
    // After only one round the read may still be in progress when the stream is closed.
    manager_.StepAsync();
    TGAsyncFileManager::Instance().Step();
    EXPECT_TRUE(manager_.CloseStream(early));
    // Further rounds must run without touching the closed stream.
    for (int step = 0; step < 5; ++step) {
        TGAsyncFileManager::Instance().Step();
        manager_.StepAsync();
    }
}

}  // namespace

}  // namespace tg_archive_manager_test
