// scenedump <file.scn>...: prints each file's top-level objects with their viewer lines.

#include <iostream>

#include "tools/scenedump/SceneDump.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: scenedump <file.scn>...\n";
        return 2;
    }
    int result = 0;
    for (int i = 1; i < argc; ++i) {
        result |= DumpScene(argv[i], std::cout, std::cerr);
    }
    return result;
}
