// installgen <folder> [--server-key <key file>] [--update-key <key file>]: makes a sample
// installation of the client in
// <folder>: "data/globals.xml" with the built-in game settings, and, when they are missing,
// "config.cfg" with the default settings and a "trace.opt" that sends trace lines to the debugger
// output and "app.log". With a server key file (made by netkey), "ServerPublicKey" pins the server
// holding that key, so the client talks to the test game server at "ServerIP". With an update key
// file (made by updatepack), "UpdatePublicKey" pins the key that signs the update lists.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "framework/config/TGConfig.h"
#include "game/app/ClientStartup.h"
#include "game/world/Globals.h"
#include "net/NetInterface.h"

namespace {

namespace fs = std::filesystem;

std::string Number(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// The hex of the public key blob of the private key in a key file; empty with a reason on failure.
std::string PublicKeyHex(const char* keyFile, std::string* error) {
    const HNet::RefPtr<HNet::AsymmetricKey> key = HNet::NetInterface::readPrivateKeyFile(keyFile, error);
    if (!key) {
        return {};
    }
    std::string hex;
    for (const std::uint8_t b : key->getPublicKey().bytes()) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", b);
        hex += digits;
    }
    return hex;
}

std::string GlobalsXml(const Globals& g, const std::string& serverPublicKey, const std::string& updatePublicKey) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Globals>\n";
    const auto value = [&xml](const char* name, const std::string& text) {
        xml += "  <" + std::string(name) + ">" + text + "</" + name + ">\n";
    };
    const auto perDifficulty = [&xml](const char* name, const float(&v)[3]) {
        xml += "  <" + std::string(name) + "><Easy>" + Number(v[0]) + "</Easy><Medium>" + Number(v[1]) +
               "</Medium><Hard>" + Number(v[2]) + "</Hard></" + name + ">\n";
    };
    const auto flag = [](bool on) { return std::string(on ? "true" : "false"); };
    // In the order the loader reads them: it only moves forward.
    perDifficulty("SpinTime", g.spinTime);
    perDifficulty("ShieldTime", g.shieldTime);
    perDifficulty("RefireTime", g.refireTime);
    perDifficulty("EnemyInaccuracyMultiplier", g.enemyInaccuracyMultiplier);
    value("GrappleTime", Number(g.grappleTime));
    value("GrappleAngle", "0");
    value("ServerIP", g.serverIP);
    if (!serverPublicKey.empty()) {
        value("ServerPublicKey", serverPublicKey);
    }
    value("WaitForServerSynchronization", flag(g.waitForServerSynchronization));
    value("CreateSecondPlayer", flag(g.createSecondPlayer));
    value("WebCamFrequency", Number(g.webCamFrequency));
    value("WebCamMaxSequence", std::to_string(g.webCamMaxSequence));
    value("Language", "USA");
    value("UIWidth", std::to_string(g.uiWidth));
    value("UIHeight", std::to_string(g.uiHeight));
    value("Fullscreen", flag(g.fullscreen));
    value("MultiplayerMission", g.multiplayerMission);
    value("TrainingMission", g.trainingMission);
    value("MinWIQWait", Number(g.minWIQWait));
    value("WIQExitTime", Number(g.wiqExitTime));
    perDifficulty("ScoreDeduction", g.scoreDeduction);
    value("SpawnMoteInterval", Number(g.spawnMoteInterval));
    value("MoteScoreMultiplier", Number(g.moteScoreMultiplier));
    value("MoteScoreMultiplierMethod", std::to_string(g.moteScoreMultiplierMethod));
    value("BatteryScoreMultiplier", Number(g.batteryScoreMultiplier));
    value("BatteryScoreMultiplierMethod", std::to_string(g.batteryScoreMultiplierMethod));
    value("BatteryScoreCap", std::to_string(g.batteryScoreCap));
    value("IgnoreProxy", flag(g.ignoreProxy));
    value("Debug", flag(g.debug));
    value("SoundDampen", Number(g.soundDampen));
    for (int i = 0; i < 5; ++i) {
        value(("AwardThreshhold" + std::to_string(i + 1)).c_str(), std::to_string(g.awardThreshold[i]));
    }
    value("NumRetries", std::to_string(g.numRetries));
    if (!updatePublicKey.empty()) {
        value("UpdatePublicKey", updatePublicKey);
    }
    return xml + "</Globals>\n";
}

bool WriteText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    const char* serverKeyFile = nullptr;
    const char* updateKeyFile = nullptr;
    bool usage = argc < 2 || argc % 2 != 0;
    for (int i = 2; !usage && i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--server-key" && serverKeyFile == nullptr) {
            serverKeyFile = argv[i + 1];
        } else if (option == "--update-key" && updateKeyFile == nullptr) {
            updateKeyFile = argv[i + 1];
        } else {
            usage = true;
        }
    }
    if (usage) {
        std::fprintf(stderr, "usage: installgen <folder> [--server-key <key file>] [--update-key <key file>]\n");
        return 2;
    }
    std::string serverPublicKey;
    std::string updatePublicKey;
    for (auto [file, hex] : {std::pair{serverKeyFile, &serverPublicKey}, std::pair{updateKeyFile, &updatePublicKey}}) {
        if (file == nullptr) {
            continue;
        }
        std::string reason;
        *hex = PublicKeyHex(file, &reason);
        if (hex->empty()) {
            std::fprintf(stderr, "installgen: %s: %s\n", file, reason.c_str());
            return 1;
        }
    }
    const fs::path folder = argv[1];
    std::error_code error;
    fs::create_directories(folder / "data", error);
    const Globals defaults;
    if (!WriteText(folder / "data" / "globals.xml", GlobalsXml(defaults, serverPublicKey, updatePublicKey))) {
        std::fprintf(stderr, "installgen: %s cannot be written\n", (folder / "data" / "globals.xml").c_str());
        return 1;
    }
    if (!fs::exists(folder / "config.cfg")) {
        TGConfig config;
        WriteDefaultSettings(config);
        if (!config.Save((folder / "config.cfg").c_str())) {
            std::fprintf(stderr, "installgen: config.cfg cannot be written\n");
            return 1;
        }
    }
    if (!fs::exists(folder / "trace.opt")) {
        // Flag bits 0 (on) and 4 (debugger and log file); every category; the log's name.
        std::string options;
        for (int bit = 0; bit < 32; ++bit)
            options += (bit == 0 || bit == 4) ? "1\n" : "0\n";
        for (int bit = 0; bit < 32; ++bit)
            options += "1\n";
        options += "app.log\n";
        if (!WriteText(folder / "trace.opt", options)) {
            std::fprintf(stderr, "installgen: trace.opt cannot be written\n");
            return 1;
        }
    }
    return 0;
}
