// The server key tool, compiled in from its own source: the key file it writes is the one a server
// loads, and the line it prints pins exactly that server for a client.

#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/NetLoopback.h"
#include "tests/support/TempDir.h"
#include "tools/netkey/NetKey.cpp"

namespace {

// Reads the printed setting back into bytes, two hex digits at a time after the "ServerPublicKey="
// prefix, so "ServerPublicKey=0aff" gives {0x0a, 0xff}. The i + 1 < size test drops a lone
// trailing digit. A line without the prefix is reported but still parsed.
std::vector<std::uint8_t> ParseSetting(const std::string& line) {
    const std::string prefix = "ServerPublicKey=";
    EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = prefix.size(); i + 1 < line.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

// Puts "netkey" in front as argv[0], as a shell would, and points argv at the strings of args,
// which live until the call returns. Both streams are copied out whatever the exit code.
int RunTool(std::vector<std::string> args, std::string* out, std::string* err) {
    args.insert(args.begin(), "netkey");
    std::vector<const char*> argv;
    for (const std::string& a : args) {
        argv.push_back(a.c_str());
    }
    std::ostringstream o;
    std::ostringstream e;
    const int code = RunNetKey(static_cast<int>(argv.size()), argv.data(), o, e);
    *out = o.str();
    *err = e.str();
    return code;
}

TEST(NetKeyTool, KeyFileLoadsOnTheServerAndThePrintedKeyPinsIt) {
    halvorn::test::TempDir dir;
    const std::string path = dir.File("server.key");
    std::string out;
    std::string err;
    ASSERT_EQ(RunTool({path}, &out, &err), 0) << err;
    ASSERT_FALSE(out.empty());
    // Only the first line is the setting; anything after the first newline is ignored here.
    const std::string line = out.substr(0, out.find('\n'));
    const std::vector<std::uint8_t> pinned = ParseSetting(line);

    std::string again;
    // Reprinting from the existing file must give, byte for byte, the output of the run that made
    // it.
    ASSERT_EQ(RunTool({"--public", path}, &again, &err), 0) << err;
    EXPECT_EQ(again, out);
    const std::string before = halvorn::test::TempDir::Read(path);
    EXPECT_EQ(RunTool({path}, &again, &err), 1);  // never overwrites a key
    EXPECT_NE(err.find("not overwritten"), std::string::npos);
    EXPECT_EQ(halvorn::test::TempDir::Read(path), before);

    // The client is pinned only to the bytes parsed from the printed line. An established
    // connection with a cipher therefore shows that the line matches the key the server loaded
    // from the file.
    halvorn::test::NetLoopbackPair pair({.pinServerKey = false});
    std::string error;
    ASSERT_TRUE(pair.server->setPrivateKeyFromFile(path.c_str(), &error)) << error;
    pair.client->setPinnedServerKey(pinned);
    HNet::RefPtr<halvorn::test::LoopbackConnection> client;
    HNet::RefPtr<halvorn::test::LoopbackConnection> server;
    ASSERT_TRUE(pair.ConnectAndEstablish(&client, &server));
    EXPECT_TRUE(client->hasCipher());
}

TEST(NetKeyTool, BadArgumentsAndFilesFail) {
    halvorn::test::TempDir dir;
    const std::string junk = dir.Write("junk.key", "junk");
    std::string out;
    std::string err;
    // Usage errors, with no path at all or "--public" without one, exit 2; files that are junk or
    // do not exist exit 1.
    EXPECT_EQ(RunTool({}, &out, &err), 2);
    EXPECT_EQ(RunTool({"--public"}, &out, &err), 2);
    EXPECT_EQ(RunTool({"--public", junk}, &out, &err), 1);
    EXPECT_EQ(RunTool({"--public", dir.File("missing.key")}, &out, &err), 1);
    // out is replaced on each run, so this checks only the last run, on the missing file.
    EXPECT_TRUE(out.empty());
}

}  // namespace
