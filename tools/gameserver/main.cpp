// gameserver: the scripted test game server (docs/test-server.md). This first step checks and
// prints scripts; the server itself follows once the game connection is in the tree.

#include <fstream>
#include <iostream>
#include <string>

#include "tools/gameserver/ServerScript.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--print-script") {
        std::cout << gameserver::ServerScript::DefaultText();
        return 0;
    }
    if (argc == 3 && std::string(argv[1]) == "--check") {
        std::ifstream file(argv[2], std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        gameserver::ServerScript script;
        std::string error;
        if (!file.good() && !file.eof()) {
            std::cerr << "gameserver: cannot read " << argv[2] << "\n";
            return 2;
        }
        if (!gameserver::ServerScript::Parse(text, &script, &error)) {
            std::cerr << "gameserver: " << argv[2] << ": " << error << "\n";
            return 2;
        }
        std::cout << "gameserver: " << argv[2] << ": " << script.rules().size() << " rules\n";
        return 0;
    }
    std::cerr << "usage: gameserver --check <script file>\n       gameserver --print-script\n";
    return 2;
}
