// The cost of an allocation and release through the program's counted and timed operators,
// against the same pair of calls straight to the C library's heap.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <new>

#include "bench/support/BenchRatio.h"

namespace {

void BM_OperatorNewDelete(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        void* block = ::operator new(size);
        benchmark::DoNotOptimize(block);
        ::operator delete(block);
    }
}

void BM_MallocFree(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        void* block = std::malloc(size);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
}

// Each side is repeated and the ratio taken between medians.
constexpr int kRepetitions = 7;
BENCHMARK(BM_OperatorNewDelete)->Arg(16)->Arg(256)->Arg(4096)->Repetitions(kRepetitions);
BENCHMARK(BM_MallocFree)->Arg(16)->Arg(256)->Arg(4096)->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    // Every counted call reads the cycle counter four times, which small blocks feel most.
    constexpr double kSmallAim = 4.5;
    constexpr double kPageAim = 2.5;
    constexpr std::array<halvorn::bench::RatioPair, 3> pairs{{
        {"BM_OperatorNewDelete/16/repeats:7", "BM_MallocFree/16/repeats:7", kSmallAim},
        {"BM_OperatorNewDelete/256/repeats:7", "BM_MallocFree/256/repeats:7", kSmallAim},
        {"BM_OperatorNewDelete/4096/repeats:7", "BM_MallocFree/4096/repeats:7", kPageAim},
    }};
    return halvorn::bench::RunAndPrintRatios(argc, argv, pairs);
}
