// The libFuzzer entry points of the program that holds every fuzz target: they hand over to the
// target named by the name the program was started as.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/support/FuzzTarget.h"

namespace {

const halvorn::fuzz::FuzzTarget* gSelected = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    gSelected = halvorn::fuzz::SelectTarget(*argc > 0 ? (*argv)[0] : nullptr);
    if (gSelected == nullptr) {
        std::exit(2);
    }
    return gSelected->initialize != nullptr ? gSelected->initialize(argc, argv) : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return gSelected->testOneInput(data, size);
}
