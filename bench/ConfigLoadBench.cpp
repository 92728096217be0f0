// Parsing settings files of 10,000 and of 100,000 entries, in one section and as one section each
// (a parse that grows faster than the entries shows as a ratio far above 10), and files whose keys
// or section names were crafted to fall into one hash bucket against the same number spread over
// all of them. Only the parse is timed, into a store cleared with the timer stopped (as the client
// clears its store before loading): the store's memory is then warm. The same parse into a new
// store each time, whose memory comes fresh from the system, is shown beside it.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "framework/config/TGConfig.h"
#include "framework/containers/TGTIndexedStringMap.h"

namespace {

constexpr std::uint16_t kBuckets = 37;  // a settings section's and the store's bucket count

// `count` names "<prefix><n>": every n from 0 on, or only those whose name falls into bucket 0.
std::vector<std::string> Names(const char* prefix, int count, bool oneBucket) {
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(count));
    for (long long n = 0; static_cast<int>(names.size()) < count; ++n) {
        std::string name = prefix + std::to_string(n);
        if (!oneBucket || TGTIndexedStringMap<int>::BucketOf(name.c_str(), kBuckets) == 0) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

std::vector<std::uint8_t> OneSection(int keys, bool oneBucket) {
    std::string text = "[Section]\n";
    int i = 0;
    for (const std::string& key : Names("Key", keys, oneBucket)) {
        text += key + "|" + std::to_string(i++) + "\n";
    }
    return {text.begin(), text.end()};
}

std::vector<std::uint8_t> ManySections(int sections, bool oneBucket) {
    std::string text;
    int i = 0;
    for (const std::string& name : Names("Section", sections, oneBucket)) {
        text += "[" + name + "]\nKey|" + std::to_string(i++) + "\n\n";
    }
    return {text.begin(), text.end()};
}

// One store serves every warm parse, so its memory is the program's from the first parse on.
TGConfig& WarmStore() {
    static TGConfig store;
    return store;
}

void Parse(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    TGConfig& config = WarmStore();
    config.Clear();
    config.Parse(bytes);  // untimed: brings the store to this file's size
    for (auto _ : state) {
        state.PauseTiming();
        config.Clear();
        state.ResumeTiming();
        config.Parse(bytes);
        benchmark::DoNotOptimize(config.GetSectionCount());
    }
    state.counters["sections"] = config.GetSectionCount();
    config.Clear();
}

void ParseIntoNewStores(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    for (auto _ : state) {
        std::optional<TGConfig> config(std::in_place);
        config->Parse(bytes);
        benchmark::DoNotOptimize(config->GetSectionCount());
        state.PauseTiming();
        config.reset();
        state.ResumeTiming();
    }
}

void BM_Keys(benchmark::State& state) { Parse(state, OneSection(static_cast<int>(state.range(0)), false)); }
void BM_Sections(benchmark::State& state) { Parse(state, ManySections(static_cast<int>(state.range(0)), false)); }
void BM_OneBucketKeys(benchmark::State& state) { Parse(state, OneSection(static_cast<int>(state.range(0)), true)); }
void BM_OneBucketSections(benchmark::State& state) {
    Parse(state, ManySections(static_cast<int>(state.range(0)), true));
}
void BM_SectionsNewStore(benchmark::State& state) {
    ParseIntoNewStores(state, ManySections(static_cast<int>(state.range(0)), false));
}

BENCHMARK(BM_Keys)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sections)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneBucketKeys)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneBucketSections)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SectionsNewStore)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    constexpr std::array<halvorn::bench::RatioPair, 6> pairs{{
        {"BM_Keys/100000", "BM_Keys/10000", halvorn::bench::AtMost(15.0)},
        {"BM_Sections/100000", "BM_Sections/10000", halvorn::bench::AtMost(15.0)},
        {"BM_OneBucketKeys/100000", "BM_Keys/100000", halvorn::bench::AtMost(2.0)},
        {"BM_OneBucketSections/100000", "BM_Sections/100000", halvorn::bench::AtMost(2.0)},
        // Memory fresh from the system: on a loaded virtual machine its first touch costs far more
        // than the parse.
        {"BM_SectionsNewStore/100000", "BM_SectionsNewStore/10000", halvorn::bench::Informative(),
         "(a new store each time: the first touch of fresh memory included)"},
        {"BM_SectionsNewStore/100000", "BM_Sections/100000", halvorn::bench::Informative(),
         "(what fresh memory adds to a load into a reused store)"},
    }};
    return halvorn::bench::RunAndPrintRatios(argc, argv, pairs);
}
