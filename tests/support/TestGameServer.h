#pragma once
// The test game server (tools/gameserver) run as its own program for one test: a key made for it,
// a free port on 127.0.0.1, and its record of what it heard and sent, in a folder of its own. The
// program ends with the object.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Process.h"
#include "tests/support/TempDir.h"

namespace halvorn::test {

class TestGameServer {
public:
    TestGameServer() = default;
    ~TestGameServer();
    TestGameServer(const TestGameServer&) = delete;
    TestGameServer& operator=(const TestGameServer&) = delete;

    // Makes a fresh key, takes a free port and starts `program` with both, its record, puzzle
    // difficulty 0 and `arguments` after them; true once the record says it listens (20 seconds
    // at the most). False when the key, the port or the program could not be had.
    bool Start(const char* program, const std::vector<std::string>& arguments);
    // Writes a file (a script) into the server's folder before the start; returns its path.
    std::string WriteFile(std::string_view name, std::string_view text) const;

    // The public key as the client's settings hold it: hexadecimal digits, two a byte.
    const std::string& PublicKey() const { return publicKey_; }
    // "127.0.0.1:<port>", as the client's settings hold it.
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
    // The record so far ("" before the start).
    std::string Record() const;

private:
    TempDir dir_;
    std::string publicKey_;
    std::uint16_t port_ = 0;
    std::string record_;
    platform::ProcessId process_ = 0;
};

}  // namespace halvorn::test
