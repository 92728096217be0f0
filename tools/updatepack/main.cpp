/*
 * Passes the command line and standard streams to RunUpdatePack and returns its exit code.
 */
#include <iostream>

#include "tools/updatepack/UpdatePack.h"

int main(int argc, char** argv) { return RunUpdatePack(argc, argv, std::cout, std::cerr); }
