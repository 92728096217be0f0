#pragma once
// The key tool's work, apart from its main so that tests can run it.

#include <ostream>
#include <string>

#include "net/AsymmetricKey.h"

// "ServerPublicKey=<hex of the key's public blob>", the clients' settings line for the key.
std::string ServerKeySetting(const HNet::AsymmetricKey& key);
// Runs the tool on its arguments (argv[0] is the program); answers the exit code.
int RunNetKey(int argc, const char* const* argv, std::ostream& out, std::ostream& err);
