// The update packing tool, compiled in from its own source: the key is made once and kept from
// others, and the tree it packs is what the client's readers accept: every file's ".udz" and the
// list signed with that key.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "framework/platform/TGUpdateHandOver.h"
#include "game/screens/update/UpdateSignature.h"
#include "tests/support/TempDir.h"
#include "tests/support/UpdateInstallation.h"
#include "tools/updatepack/UpdatePack.cpp"

namespace update_pack_tool_test {

namespace {

using halvorn::test::FilesBelow;
using halvorn::test::TempDir;

// Puts "updatepack" in front as argv[0] so the tool sees its command at index 1. Both streams are
// copied out whatever the exit code.
int RunTool(std::vector<std::string> args, std::string* out, std::string* err) {
    args.insert(args.begin(), "updatepack");
    std::vector<const char*> argv;
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    std::ostringstream o;
    std::ostringstream e;
    const int code = RunUpdatePack(static_cast<int>(argv.size()), argv.data(), o, e);
    *out = o.str();
    *err = e.str();
    return code;
}

// Unpacks one ".udz" file's bytes, passing 1 << 20 (1048576) as the second argument, and expects
// no error. The result is only meaningful when that expectation holds.
std::vector<std::uint8_t> Inflated(const std::string& file) {
    std::vector<std::uint8_t> out;
    EXPECT_EQ(UdzFile::Unpack(std::vector<std::uint8_t>(file.begin(), file.end()), 1 << 20, out),
              UdzFile::Error::kNone);
    return out;
}

TEST(UpdatePackTool, TheKeyIsMadeOnceReadableByItsOwnerOnly) {
    TempDir dir;
    const std::string path = dir.File("update.key");
    std::string out;
    std::string err;
    ASSERT_EQ(RunTool({"key", path}, &out, &err), 0) << err;
    // Masking with perms::all keeps the nine permission bits, so any group or other bit, or a
    // missing owner bit, fails this.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    std::string again;
    ASSERT_EQ(RunTool({"public", path}, &again, &err), 0) << err;
    EXPECT_EQ(again, out);
    ASSERT_EQ(out.rfind("UpdatePublicKey=", 0), 0u);
    // "UpdatePublicKey=" is 16 characters, and the length size - 17 also drops the final newline,
    // so a line of 16 + N + 1 characters yields the N key characters.
    EXPECT_TRUE(UpdateSignature::IsValidPublicKey(out.substr(16, out.size() - 17)));
    const std::string before = TempDir::Read(path);
    // A second key run on the same path exits 1 and leaves the file's bytes as they were; a key
    // run without a path exits 2.
    EXPECT_EQ(RunTool({"key", path}, &again, &err), 1);
    EXPECT_NE(err.find("not overwritten"), std::string::npos);
    EXPECT_EQ(TempDir::Read(path), before);
    EXPECT_EQ(RunTool({"key"}, &again, &err), 2);
}

TEST(UpdatePackTool, PacksEveryFileAndASignedListTheClientAccepts) {
    TempDir dir;
    const std::string key = dir.File("update.key");
    std::string out;
    std::string err;
    ASSERT_EQ(RunTool({"key", key}, &out, &err), 0) << err;
    dir.Write("folder/b.txt", "bee");
    dir.Write("folder/a/z.bin", std::string(3000, '\x81'));
    // The arguments are the key, the source folder and the output folder, in that order.
    ASSERT_EQ(RunTool({"pack", key, dir.File("folder"), dir.File("server")}, &out, &err), 0) << err;
    const auto served = FilesBelow(dir.Path() / "server");
    // Two ".udz" files for the two sources plus the packed list, with the subfolder kept in the
    // name "a/z.bin.udz".
    ASSERT_EQ(served.size(), 3u);
    EXPECT_EQ(Inflated(served.at("b.txt.udz")), (std::vector<std::uint8_t>{'b', 'e', 'e'}));
    EXPECT_EQ(Inflated(served.at("a/z.bin.udz")).size(), 3000u);

    UpdateList list;
    ASSERT_TRUE(list.Parse(Inflated(served.at("updatechecksum.xml.udz")), &err)) << err;
    ASSERT_EQ(list.Entries().size(), 2u);
    // 'a' sorts before 'b', so "a/z.bin" comes first even though "b.txt" sits at the top of the
    // folder.
    EXPECT_EQ(list.Entries()[0].file, "a/z.bin");  // byte order of the names
    EXPECT_EQ(list.Entries()[1].file, "b.txt");
    // Each entry carries the hex SHA-256 of the unpacked contents, here of the three bytes "bee".
    EXPECT_EQ(list.Entries()[1].sha256,
              ToHex(platform::MessageDigest::Sha256(std::vector<std::uint8_t>{'b', 'e', 'e'})));
    std::string publicLine;
    ASSERT_EQ(RunTool({"public", key}, &publicLine, &err), 0);
    // The list must verify against the public key printed for the same key file.
    EXPECT_TRUE(UpdateSignature::Verify(list, publicLine.substr(16, publicLine.size() - 17), &err)) << err;

    // A name an update may not carry stops the pack.
    dir.Write("bad/UpdateChecksum.xml", "x");
    // The source holds a file with the list's own name in another case, and the pack exits 1.
    EXPECT_EQ(RunTool({"pack", key, dir.File("bad"), dir.File("server2")}, &out, &err), 1);
}

TEST(UpdatePackTool, ATreeDeeperThanTheUpdaterInstallsIsNotPacked) {
    TempDir dir;
    const std::string key = dir.File("update.key");
    std::string out;
    std::string err;
    ASSERT_EQ(RunTool({"key", key}, &out, &err), 0) << err;
    // Builds a path through the given number of "d/" folders, so nameAtDepth(2) is "d/d/file.txt".
    const auto nameAtDepth = [](int folders) {
        std::string name;
        for (int i = 0; i < folders; ++i) {
            name += "d/";
        }
        return name + "file.txt";
    };
    // As deep as the updater installs: packed.
    dir.Write("deepest/" + nameAtDepth(kMaxUpdateDepth), "x");
    ASSERT_EQ(RunTool({"pack", key, dir.File("deepest"), dir.File("server")}, &out, &err), 0) << err;
    EXPECT_EQ(FilesBelow(dir.Path() / "server").count(nameAtDepth(kMaxUpdateDepth) + ".udz"), 1u);
    // 70 folders deep: the updater would refuse the tree, so nothing is packed, and the message
    // says why.
    dir.Write("deep/a.txt", "a");
    // The shallow a.txt could be packed on its own, so the absent server2 folder shows that the
    // depth check runs before anything is written.
    dir.Write("deep/" + nameAtDepth(70), "x");
    EXPECT_EQ(RunTool({"pack", key, dir.File("deep"), dir.File("server2")}, &out, &err), 1);
    EXPECT_NE(err.find("lies 70 folders deep; the updater installs at most 64"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(dir.Path() / "server2"));
}

}  // namespace

}  // namespace update_pack_tool_test
