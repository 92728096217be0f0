// The sample installation generator run as a program: with the test game server's key file it
// pins that server's public key in "data/globals.xml", right after "ServerIP" (the settings reader
// only moves forward); a file that holds no private key is refused.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/ChildProgram.h"
#include "tests/support/NetLoopback.h"
#include "tests/support/TempDir.h"

namespace install_gen_test {

namespace {

using halvorn::test::TempDir;

// Runs the installation generator as its own process and returns its exit code. The tests expect 0
// for success, 1 for a refused key file and 2 for bad arguments.
int RunInstallGen(const std::vector<std::string>& args) {
    return halvorn::test::RunToTheEnd(HALVORN_INSTALLGEN_PROGRAM, args, nullptr, {}, 60000);
}

void WriteFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST(InstallGen, PinsTheServerKeyOfTheGivenKeyFileAfterTheServerAddress) {
    TempDir dir;
    const std::string keyFile = dir.File("server.key");
    // The key file holds only the raw private-key bytes. The generator must derive the public key
    // from them.
    WriteFile(keyFile, halvorn::test::TestServerKey()->getPrivateKey().bytes());
    const std::string folder = (dir.Path() / "install").string();
    ASSERT_EQ(RunInstallGen({folder, "--server-key", keyFile}), 0);

    std::string hex;
    for (const std::uint8_t b : halvorn::test::TestServerKey()->getPublicKey().bytes()) {
        char digits[3];
        // "%02x" writes two lowercase digits per byte; three chars leave room for the terminator.
        std::snprintf(digits, sizeof digits, "%02x", b);
        hex += digits;
    }
    const std::string xml = TempDir::Read(dir.Path() / "install" / "data" / "globals.xml");
    const std::size_t address = xml.find("<ServerIP>127.0.0.1:5432</ServerIP>");
    const std::size_t key = xml.find("<ServerPublicKey>" + hex + "</ServerPublicKey>");
    ASSERT_NE(address, std::string::npos) << xml;
    ASSERT_NE(key, std::string::npos) << xml;
    EXPECT_LT(address, key);
    // 11 is the length of "</ServerIP>", so the first tag after the address must be the key's
    // opening tag, with no other element between them.
    EXPECT_EQ(xml.find("<", xml.find("</ServerIP>") + 11), key) << "nothing between the address and the key";
}

TEST(InstallGen, RefusesAKeyFileWithoutAPrivateKeyAndWritesNothing) {
    TempDir dir;
    const std::string keyFile = dir.File("public.key");
    // Only public-key bytes are written, so the file holds no private key and the run must fail
    // before globals.xml is created.
    WriteFile(keyFile, halvorn::test::TestServerKey()->getPublicKey().bytes());
    const std::string folder = (dir.Path() / "install").string();
    EXPECT_EQ(RunInstallGen({folder, "--server-key", keyFile}), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "install" / "data" / "globals.xml"));
    // "--server-key" with no value is an argument error and gives 2, not 1.
    EXPECT_EQ(RunInstallGen({folder, "--server-key"}), 2);
    // Without a key the installation is made as before, with no key pinned.
    ASSERT_EQ(RunInstallGen({folder}), 0);
    EXPECT_EQ(TempDir::Read(dir.Path() / "install" / "data" / "globals.xml").find("ServerPublicKey"),
              std::string::npos);
}

TEST(InstallGen, PinsTheUpdateKeyLastWhereTheSettingsReaderFindsIt) {
    TempDir dir;
    const std::string serverKey = dir.File("server.key");
    const std::string updateKey = dir.File("update.key");
    WriteFile(serverKey, halvorn::test::TestServerKey()->getPrivateKey().bytes());
    const HNet::RefPtr<HNet::AsymmetricKey> key = new HNet::AsymmetricKey(32);
    WriteFile(updateKey, key->getPrivateKey().bytes());
    const std::string folder = (dir.Path() / "install").string();
    // The update key is given before the server key, so the option order is free.
    ASSERT_EQ(RunInstallGen({folder, "--update-key", updateKey, "--server-key", serverKey}), 0);
    std::string hex;
    for (const std::uint8_t b : key->getPublicKey().bytes()) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", b);
        hex += digits;
    }
    const std::string xml = TempDir::Read(dir.Path() / "install" / "data" / "globals.xml");
    const std::size_t pinned = xml.find("<UpdatePublicKey>" + hex + "</UpdatePublicKey>");
    ASSERT_NE(pinned, std::string::npos) << xml;
    // The update key must come after "NumRetries", at the point where the settings reader, which
    // only moves forward, will still find it.
    EXPECT_LT(xml.find("<NumRetries>"), pinned);
    EXPECT_NE(xml.find("<ServerPublicKey>"), std::string::npos);
    // A repeated "--update-key" is an argument error and gives 2.
    EXPECT_EQ(RunInstallGen({folder, "--update-key", updateKey, "--update-key", updateKey}), 2);
}

}  // namespace

}  // namespace install_gen_test
