// The program around the game server: options, key file, script, record, and the loop.

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "game/world/Globals.h"
#include "net/SocketAddress.h"
#include "tools/gameserver/GameServer.h"

namespace gameserver {

namespace {

constexpr const char* kUsage =
    "usage: gameserver --key <key file> [--port <port>] [--script <file> | --built-in road|hostile]\n"
    "                  [--record <file>] [--puzzle <0..26>] [--run-time <seconds>]\n"
    "       gameserver --check <script file>\n"
    "       gameserver --print-script [road|hostile]\n";

// The text of a built-in script by its name; null for an unknown name.
const char* BuiltInText(const std::string& name) {
    if (name == "road") {
        return ServerScript::DefaultText();
    }
    if (name == "hostile") {
        return ServerScript::HostileText();
    }
    return nullptr;
}

// The port of the client's built-in server address.
std::uint16_t DefaultPort() {
    const Globals defaults;
    HNet::SocketAddress address;
    // Falls back to 5432 when the client's default server address does not parse.
    return address.set(defaults.serverIP) ? address.port : 5432;
}

bool ReadNumber(const char* text, long minimum, long maximum, long* out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // Refuses empty text, trailing characters and out-of-range values: for a range of 0 to 65535,
    // both "80x" and "70000" fail and leave *out unchanged.
    if (end == text || *end != '\0' || value < minimum || value > maximum) {
        return false;
    }
    *out = value;
    return true;
}

// A script file of at most the script size limit.
bool ReadScriptFile(const char* path, ServerScript* script, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        *error = std::string("cannot read ") + path;
        return false;
    }
    std::string text;
    // Reads one byte past the limit so that an oversized file reaches Parse larger than
    // kMaxScriptBytes and is refused there. A file of 1 MiB and 5 bytes is read as 1 MiB and 1
    // byte.
    text.resize(ServerScript::kMaxScriptBytes + 1);
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    std::string reason;
    if (!ServerScript::Parse(text, script, &reason)) {
        *error = std::string(path) + ": " + reason;
        return false;
    }
    return true;
}

}  // namespace

int RunGameServer(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                  const volatile std::sig_atomic_t* stop) {
    const char* keyPath = nullptr;
    const char* scriptPath = nullptr;
    const char* recordPath = nullptr;
    // With neither --script nor --built-in, the road script runs.
    const char* builtIn = ServerScript::DefaultText();
    long port = DefaultPort();
    // -1 reaches Options when --puzzle is not given; a runTime of 0 means no time limit.
    long puzzle = -1;
    long runTime = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // --print-script stands alone. With no name it prints the road script, and with a known
        // name it prints that script. Any other use falls through and ends in the usage text.
        if (option == "--print-script" && (argc == 2 || (argc == 3 && BuiltInText(argv[2]) != nullptr))) {
            out << (argc == 2 ? ServerScript::DefaultText() : BuiltInText(argv[2]));
            return 0;
        }
        // Every other option takes a value, so an option in last place is a usage error.
        if (value == nullptr) {
            err << kUsage;
            return 2;
        }
        // Skips the value so the loop resumes at the next option.
        ++i;
        // --check must be the only option; given with others, it reaches the final else and prints
        // usage. It parses the file and reports the rule count without starting a server.
        if (option == "--check" && argc == 3) {
            ServerScript script;
            std::string error;
            if (!ReadScriptFile(value, &script, &error)) {
                err << "gameserver: " << error << "\n";
                return 2;
            }
            out << "gameserver: " << value << ": " << script.Rules().size() << " rules\n";
            return 0;
        } else if (option == "--key") {
            keyPath = value;
        } else if (option == "--script") {
            scriptPath = value;
        } else if (option == "--built-in") {
            builtIn = BuiltInText(value);
            if (builtIn == nullptr) {
                err << "gameserver: --built-in takes road or hostile\n";
                return 2;
            }
        } else if (option == "--record") {
            recordPath = value;
        } else if (option == "--port") {
            if (!ReadNumber(value, 0, 65535, &port)) {
                err << "gameserver: --port takes 0 to 65535\n";
                return 2;
            }
        } else if (option == "--puzzle") {
            if (!ReadNumber(value, 0, 26, &puzzle)) {
                err << "gameserver: --puzzle takes 0 to 26\n";
                return 2;
            }
        } else if (option == "--run-time") {
            if (!ReadNumber(value, 0, 86400, &runTime)) {
                err << "gameserver: --run-time takes 0 to 86400 seconds\n";
                return 2;
            }
        } else {
            err << kUsage;
            return 2;
        }
    }
    // Checked only after all options, so an error in any option is reported first.
    if (keyPath == nullptr) {
        err << "gameserver: --key <key file> is needed (netkey makes one)\n" << kUsage;
        return 2;
    }
    ServerScript script;
    std::string error;
    // A --script file wins over --built-in when both are given.
    if (scriptPath != nullptr) {
        if (!ReadScriptFile(scriptPath, &script, &error)) {
            err << "gameserver: " << error << "\n";
            return 2;
        }
    } else if (!ServerScript::Parse(builtIn, &script, &error)) {
        err << "gameserver: the built-in script: " << error << "\n";
        // Exits with 1 rather than 2, since a bad built-in script is not an error in the options.
        return 1;
    }
    RegisterServerClasses();
    GameServer::Options options;
    options.port = static_cast<std::uint16_t>(port);
    options.puzzleDifficulty = static_cast<std::int32_t>(puzzle);
    options.key = HNet::NetInterface::readPrivateKeyFile(keyPath, &error);
    if (!options.key) {
        err << "gameserver: " << keyPath << ": " << error << "\n";
        return 1;
    }
    std::ofstream recordFile;
    if (recordPath != nullptr) {
        // Opened for append, so the records of several runs collect in one file.
        recordFile.open(recordPath, std::ios::binary | std::ios::app);
        if (!recordFile) {
            err << "gameserver: cannot write " << recordPath << "\n";
            return 1;
        }
    }
    // Without --record, the record goes to out.
    std::ostream& record = recordPath != nullptr ? static_cast<std::ostream&>(recordFile) : out;
    GameServer server(std::move(script), record);
    if (!server.Start(options, &error)) {
        err << "gameserver: " << error << "\n";
        return 1;
    }
    if (recordPath != nullptr) {
        // Printed only when the record goes to a file; without one, out is the record and gets no
        // listening line.
        out << "listening 127.0.0.1:" << server.Address().port << std::endl;
    }
    const auto start = std::chrono::steady_clock::now();
    // With a null stop pointer only the run time ends the loop, and if runTime is also 0 the loop
    // never ends.
    while (stop == nullptr || *stop == 0) {
        if (runTime > 0 && std::chrono::steady_clock::now() - start >= std::chrono::seconds(runTime)) {
            break;
        }
        server.Pump();
        // Pump runs about every 2 ms; the sleep keeps the loop from spinning.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
}

}  // namespace gameserver
