// A stand-in for the client in the updater's process tests.
//
// Started with arguments (as the updater starts the client), it appends each one as a line to
// "client-args.txt" in its working directory.
// "--hold-lock <ms> <file>": takes the client lock in the working directory as the client does,
// writes "holder-ready", holds the lock for <ms> milliseconds, then copies what <file> holds at
// that moment to "holder-saw" and ends, which releases the lock.

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "framework/platform/TGClientLock.h"

namespace {

std::string ReadAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--hold-lock") {
        TGClientLock lock;
        if (!lock.Acquire(".")) {
            return 2;
        }
        std::ofstream("holder-ready") << "ready\n";
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[2])));
        std::ofstream("holder-saw", std::ios::binary) << ReadAll(argv[3]);
        return 0;
    }
    std::ofstream out("client-args.txt", std::ios::app);
    for (int i = 1; i < argc; ++i) {
        out << argv[i] << '\n';
    }
    return 0;
}
