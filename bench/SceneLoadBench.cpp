// Loading a scene file of many small linked objects, against reading the same file into memory and
// touching every byte (the least any loader must do).

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "engine/core/SgBufferedFile.h"
#include "engine/core/SgEngineClasses.h"
#include "engine/core/SgExtraData.h"
#include "engine/core/SgStream.h"
#include "engine/core/SgStringExtraData.h"

namespace {

constexpr int kChains = 25000;
constexpr int kChainLength = 4;  // 100,000 objects, each linked to the next of its chain

// Writes the scene once per run into the temporary folder and removes it at exit.
class SceneFile {
public:
    SceneFile() {
        RegisterEngineClasses();
        std::random_device random;
        path_ = (std::filesystem::temp_directory_path() / ("halvorn-scene-bench-" + std::to_string(random()) + ".scn"))
                    .string();
        SgStream stream;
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

void BM_LoadScene(benchmark::State& state) {
    const std::string& path = Scene().Path();
    for (auto _ : state) {
        SgStream stream;
        if (!stream.Load(path.c_str()) || stream.GetTopObjectCount() != kChains) {
            state.SkipWithError("the scene did not load");
            break;
        }
        benchmark::DoNotOptimize(stream.GetTopObject(0));
    }
    state.counters["objects"] = kChains * kChainLength;
}

void BM_ReadAndTouchBytes(benchmark::State& state) {
    const std::string& path = Scene().Path();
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

BENCHMARK(BM_LoadScene)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadAndTouchBytes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    constexpr std::array<halvorn::bench::RatioPair, 1> pairs{{{"BM_LoadScene", "BM_ReadAndTouchBytes", 4.0}}};
    return halvorn::bench::RunAndPrintRatios(argc, argv, pairs);
}
