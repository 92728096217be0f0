/*
 * Starts the game server as a child process with a fresh key pair, a free local port and a record
 * file, all in the object's own temporary folder. Start waits until the record file says the
 * server is listening. Record rereads that file on each call. The destructor kills and waits for
 * the process before the folder is removed.
 */
#include "tests/support/TestGameServer.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "net/AsymmetricKey.h"
#include "net/Socket.h"

namespace halvorn::test {

namespace {

std::uint16_t FreePort() {
    // Binding to port 0 lets the system choose a free port; the probe socket closes on return,
    // which leaves that port for the server.
    HNet::Socket probe(HNet::SocketAddress(HNet::IPProtocol, HNet::Localhost, 0), 1024, 1024, false, true);
    return probe.isValid() ? probe.getBoundAddress().port : 0;
}

}  // namespace

TestGameServer::~TestGameServer() {
    if (process_ != 0) {
        int exitCode = 0;
        platform::KillProcess(process_);
        platform::WaitForProcess(process_, -1, &exitCode);
    }
}

bool TestGameServer::Start(const char* program, const std::vector<std::string>& arguments) {
    HNet::RefPtr<HNet::AsymmetricKey> key = new HNet::AsymmetricKey(32);
    if (!key->isValid()) {
        return false;
    }
    const auto blob = key->getPrivateKey().bytes();
    const std::string keyFile =
        dir_.Write("server.key", std::string(reinterpret_cast<const char*>(blob.data()), blob.size()));
    publicKey_.clear();
    for (std::uint8_t b : key->getPublicKey().bytes()) {
        char digits[3];
        // Each byte becomes two lowercase digits, so 0x0a gives "0a". The third char holds the
        // terminator.
        std::snprintf(digits, sizeof digits, "%02x", b);
        publicKey_ += digits;
    }
    port_ = FreePort();
    if (port_ == 0) {
        return false;
    }
    record_ = dir_.File("record.txt");
    std::vector<std::string> args = {"--key",    keyFile, "--port",   std::to_string(port_),
                                     "--record", record_, "--puzzle", "0"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    // The server runs with its own folder as working folder, where files from WriteFile lie.
    process_ = platform::StartProcess(program, args, dir_.Path().c_str());
    // The server's record is polled every 5 ms for up to 20000 ms; a process id of 0, meaning a
    // failed start, skips the loop and returns false.
    for (int waited = 0; process_ != 0 && waited < 20000; waited += 5) {
        if (Record().find("listening") != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

std::string TestGameServer::WriteFile(std::string_view name, std::string_view text) const {
    return dir_.Write(name, text);
}

// Before Start sets the path there is no file to read, so the result is empty.
std::string TestGameServer::Record() const { return record_.empty() ? std::string() : TempDir::Read(record_); }

}  // namespace halvorn::test
