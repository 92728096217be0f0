// Loading settings files of 10,000 and of 100,000 entries, in one section and as one section
// each: a load that grows faster than the entries shows as a ratio far above 10.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "framework/config/TGConfig.h"

namespace {

std::vector<std::uint8_t> OneSection(int keys) {
    std::string text = "[Section]\n";
    for (int i = 0; i < keys; ++i) {
        text += "Key" + std::to_string(i) + "|" + std::to_string(i) + "\n";
    }
    return {text.begin(), text.end()};
}

std::vector<std::uint8_t> ManySections(int sections) {
    std::string text;
    for (int i = 0; i < sections; ++i) {
        text += "[Section" + std::to_string(i) + "]\nKey|" + std::to_string(i) + "\n\n";
    }
    return {text.begin(), text.end()};
}

void Load(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    for (auto _ : state) {
        TGConfig config;
        config.Parse(bytes);
        benchmark::DoNotOptimize(config.GetSectionCount());
    }
}

void BM_Keys(benchmark::State& state) { Load(state, OneSection(static_cast<int>(state.range(0)))); }
void BM_Sections(benchmark::State& state) { Load(state, ManySections(static_cast<int>(state.range(0)))); }

BENCHMARK(BM_Keys)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sections)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    constexpr std::array<halvorn::bench::RatioPair, 2> pairs{{
        {"BM_Keys/100000", "BM_Keys/10000", 15.0},
        {"BM_Sections/100000", "BM_Sections/10000", 15.0},
    }};
    return halvorn::bench::RunAndPrintRatios(argc, argv, pairs);
}
