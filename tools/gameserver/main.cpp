// gameserver: the scripted test game server (docs/test-server.md). Runs on 127.0.0.1 until
// interrupted or its run time is over.

#include <csignal>
#include <iostream>

#include "tools/gameserver/GameServer.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

extern "C" void RequestStop(int) { stopRequested = 1; }

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGINT, RequestStop);
    std::signal(SIGTERM, RequestStop);
    return gameserver::RunGameServer(argc, argv, std::cout, std::cerr, &stopRequested);
}
