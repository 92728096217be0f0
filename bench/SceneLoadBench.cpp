// Loading a scene file of many small linked objects, against reading the same file into memory and
// touching every byte (the least any loader must do). The release of the loaded objects is timed on
// its own; load and release together are set against building and releasing the same objects in
// memory, without a file, and building alone is set against the bytes: the floor of a load.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "engine/core/object/SgBufferedFile.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgExtraData.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/object/SgStringExtraData.h"
#include "framework/memory/TGMemory.h"

namespace {

constexpr int kChains = 25000;
constexpr int kChainLength = 4;  // 100,000 objects, each linked to the next of its chain

// Builds the scene's objects in memory: kChains chains whose records alternate between the two
// classes, handed to `stream` as its top-level objects.
void BuildScene(SgStream& stream) {
    for (int chain = 0; chain < kChains; ++chain) {
        SgExtraData* next = nullptr;
        for (int i = 0; i < kChainLength; ++i) {
            SgExtraData* record;
            if (i % 2 == 0) {
                auto* text = new SgStringExtraData;
                text->SetString("node");
                record = text;
            } else {
                record = new SgExtraData;
                const std::uint8_t bytes[] = {1, 2, 3, 4};
                record->SetData(bytes);
            }
            record->SetNext(next);
            next = record;
        }
        stream.InsertTopObject(next);
    }
}

// Writes the scene once per run into the temporary folder and removes it at exit.
class SceneFile {
public:
    SceneFile() {
        RegisterEngineClasses();
        std::random_device random;
        path_ = (std::filesystem::temp_directory_path() / ("halvorn-scene-bench-" + std::to_string(random()) + ".scn"))
                    .string();
        SgStream stream;
        BuildScene(stream);
        if (!stream.Save(path_.c_str())) {
            path_.clear();
        }
    }
    ~SceneFile() {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

const SceneFile& Scene() {
    static const SceneFile file;
    return file;
}

// Loads the scene into `stream`; false (and the benchmark skipped) when it does not load.
bool LoadScene(benchmark::State& state, SgStream& stream) {
    if (!stream.Load(Scene().Path().c_str()) || stream.GetTopObjectCount() != kChains) {
        state.SkipWithError("the scene did not load");
        return false;
    }
    benchmark::DoNotOptimize(stream.GetTopObject(0));
    return true;
}

// The load alone: the objects are released outside the timed part.
void BM_LoadScene(benchmark::State& state) {
    Scene();
    std::uint64_t allocations = 0;
    for (auto _ : state) {
        const std::uint32_t before = TGGetAllocationStats().allocationCount;
        SgStream stream;
        if (!LoadScene(state, stream)) {
            break;
        }
        state.PauseTiming();
        allocations += TGGetAllocationStats().allocationCount - before;
        stream.ClearTopObjects();
        state.ResumeTiming();
    }
    state.counters["objects"] = kChains * kChainLength;
    // Counted allocations per load.
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}

// The release alone of the loaded objects.
void BM_ReleaseLoadedScene(benchmark::State& state) {
    Scene();
    for (auto _ : state) {
        state.PauseTiming();
        SgStream stream;
        const bool loaded = LoadScene(state, stream);
        state.ResumeTiming();
        if (!loaded) {
            break;
        }
        stream.ClearTopObjects();
    }
}

void BM_LoadAndReleaseScene(benchmark::State& state) {
    Scene();
    for (auto _ : state) {
        SgStream stream;
        if (!LoadScene(state, stream)) {
            break;
        }
        stream.ClearTopObjects();
    }
}

// The same objects built and released in memory.
void BM_BuildAndReleaseInMemory(benchmark::State& state) {
    RegisterEngineClasses();
    for (auto _ : state) {
        SgStream stream;
        BuildScene(stream);
        benchmark::DoNotOptimize(stream.GetTopObject(0));
        stream.ClearTopObjects();
    }
}

// Building the same objects in memory, without a file, released outside the timed part: the
// part of a load no reader can avoid.
void BM_BuildInMemory(benchmark::State& state) {
    RegisterEngineClasses();
    for (auto _ : state) {
        SgStream stream;
        BuildScene(stream);
        benchmark::DoNotOptimize(stream.GetTopObject(0));
        state.PauseTiming();
        stream.ClearTopObjects();
        state.ResumeTiming();
    }
}

void BM_ReadAndTouchBytes(benchmark::State& state) {
    const std::string path = Scene().Path();
    for (auto _ : state) {
        SgBufferedFile file(path, SgBufferedFile::READ);
        std::vector<std::uint8_t> bytes;
        std::uint8_t piece[65536];
        for (std::uint32_t got; (got = file.Read(piece, sizeof piece)) > 0;) {
            bytes.insert(bytes.end(), piece, piece + got);
        }
        std::uint64_t sum = 0;
        for (const std::uint8_t byte : bytes) {
            sum += byte;
        }
        benchmark::DoNotOptimize(sum);
    }
}

// Each side is repeated and the ratio taken between medians.
constexpr int kRepetitions = 5;
BENCHMARK(BM_LoadScene)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_ReleaseLoadedScene)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_ReadAndTouchBytes)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_LoadAndReleaseScene)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_BuildAndReleaseInMemory)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_BuildInMemory)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    // Written before any benchmark runs, so no timed loop pays for the writing.
    if (Scene().Path().empty()) {
        return 1;
    }
    constexpr std::array<halvorn::bench::RatioPair, 4> pairs{{
        {"BM_LoadScene", "BM_ReadAndTouchBytes", halvorn::bench::AtMost(10.0)},
        {"BM_BuildInMemory", "BM_ReadAndTouchBytes", halvorn::bench::Informative(),
         "(the objects alone, without a file)"},
        {"BM_LoadScene", "BM_BuildInMemory", halvorn::bench::Informative(),
         "(what the load adds to making the objects)"},
        {"BM_LoadAndReleaseScene", "BM_BuildAndReleaseInMemory", halvorn::bench::Informative(),
         "(the same with the objects released in the timed loop)"},
    }};
    return halvorn::bench::RunAndPrintRatios(argc, argv, pairs);
}
