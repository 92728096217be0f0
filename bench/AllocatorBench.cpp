// The cost of an allocation and release through the program's counted and timed operators,
// against the same pair of calls straight to the C library's heap, and against that pair with the
// four cycle-counter reads the operators must take (each call is timed; on virtual machines one
// read can cost more than a small malloc and free together).

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string_view>

#include "bench/support/BenchRatio.h"
#include "platform/Clock.h"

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

// malloc and free, each between two counter reads whose difference is summed, as the operators
// time their calls.
void BM_MallocFreeTimed(benchmark::State& state) {
    const auto size = static_cast<std::size_t>(state.range(0));
    std::uint64_t allocationTicks = 0;
    std::uint64_t releaseTicks = 0;
    for (auto _ : state) {
        std::uint64_t start = platform::ReadCycleCounter();
        void* block = std::malloc(size);
        allocationTicks += platform::ReadCycleCounter() - start;
        benchmark::DoNotOptimize(block);
        start = platform::ReadCycleCounter();
        std::free(block);
        releaseTicks += platform::ReadCycleCounter() - start;
    }
    benchmark::DoNotOptimize(allocationTicks);
    benchmark::DoNotOptimize(releaseTicks);
}

constexpr int kRepetitions = 7;
BENCHMARK(BM_OperatorNewDelete)->Arg(16)->Arg(256)->Arg(4096)->Repetitions(kRepetitions);
BENCHMARK(BM_MallocFreeTimed)->Arg(16)->Arg(256)->Arg(4096)->Repetitions(kRepetitions);
BENCHMARK(BM_MallocFree)->Arg(16)->Arg(256)->Arg(4096)->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    // Beside the timing, the operators keep the statistics (counts, bytes in use and the peak,
    // the times) and ask the heap for the chunk size.
    constexpr halvorn::bench::Aim kAim = halvorn::bench::AtMost(1.3);
    constexpr auto kPlain = halvorn::bench::Informative();
    constexpr std::string_view kPlainNote = "(against plain malloc: what the timing and statistics cost in all)";
    constexpr std::array<halvorn::bench::RatioPair, 6> pairs{{
        {"BM_OperatorNewDelete/16", "BM_MallocFreeTimed/16", kAim},
        {"BM_OperatorNewDelete/256", "BM_MallocFreeTimed/256", kAim},
        {"BM_OperatorNewDelete/4096", "BM_MallocFreeTimed/4096", kAim},
        {"BM_OperatorNewDelete/16", "BM_MallocFree/16", kPlain, kPlainNote},
        {"BM_OperatorNewDelete/256", "BM_MallocFree/256", kPlain, kPlainNote},
        {"BM_OperatorNewDelete/4096", "BM_MallocFree/4096", kPlain, kPlainNote},
    }};
    return halvorn::bench::RunAndPrintRatios(argc, argv, pairs);
}
