/*
 * Runs RunNetKey on the arguments and standard streams; its result is the exit code.
 */
#include <iostream>

#include "tools/netkey/NetKey.h"

int main(int argc, char** argv) { return RunNetKey(argc, argv, std::cout, std::cerr); }
