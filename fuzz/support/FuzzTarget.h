#pragma once
// Every fuzz target is linked into one libFuzzer program; each file registers its entry points
// under its own name, and the program runs the one it was started as (the file name of argv[0],
// which the build makes a link to the program for every target). A file's body sits in a
// namespace named after the file, so the names below stay apart in a batch of files:
//
//     HALVORN_FUZZ_INITIALIZE(ConfigFuzz)(int* argc, char*** argv) { ...; return 0; }
//     HALVORN_FUZZ_TARGET(ConfigFuzz)(const std::uint8_t* data, std::size_t size) { ...; return 0; }
//
// The name given must be the file's name without ".cpp"; the program refuses to start otherwise.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace halvorn::fuzz {

using TestOneInputFunction = int (*)(const std::uint8_t* data, std::size_t size);
using InitializeFunction = int (*)(int* argc, char*** argv);

// One target's entry points; `initialize` may be empty.
struct FuzzTarget {
    std::string name;
    std::string file;
    TestOneInputFunction testOneInput = nullptr;
    InitializeFunction initialize = nullptr;
};

// Records an entry point of the target `name`, defined in `file` (the source's __FILE__). Called
// while the program's globals are made; returns true so it can initialise one.
bool RegisterTestOneInput(const char* name, const char* file, TestOneInputFunction function);
bool RegisterInitialize(const char* name, const char* file, InitializeFunction function);

// Every registered target, sorted by name.
std::vector<FuzzTarget> RegisteredTargets();

// The target the program was started as; nullptr (after printing why and the known names to
// stderr) when the name is unknown, or when a registration does not match its file.
const FuzzTarget* SelectTarget(const char* programPath);

}  // namespace halvorn::fuzz

#define HALVORN_FUZZ_TARGET(Name)                                                    \
    int Name##TestOneInput(const std::uint8_t*, std::size_t);                        \
    [[maybe_unused]] const bool Name##TestOneInputRegistered =                       \
        ::halvorn::fuzz::RegisterTestOneInput(#Name, __FILE__, &Name##TestOneInput); \
    int Name##TestOneInput

#define HALVORN_FUZZ_INITIALIZE(Name)                                            \
    int Name##Initialize(int*, char***);                                         \
    [[maybe_unused]] const bool Name##InitializeRegistered =                     \
        ::halvorn::fuzz::RegisterInitialize(#Name, __FILE__, &Name##Initialize); \
    int Name##Initialize
