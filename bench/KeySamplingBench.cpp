// Sampling a long float key array at steadily increasing times, which the remembered key index
// makes constant work per sample, against the interpolation of a segment already known (the
// least any sampler must do).

#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "bench/support/BenchRatio.h"
#include "engine/animation/SgAnimationKeys.h"

namespace {

constexpr int kKeys = 4096;
constexpr float kStep = 0.37f;  // a few samples per key

SgKeyArray MakeKeys() {
    RegisterAnimationKeys();
    SgKeyArray keys(FLOAT_KEY);
    for (int i = 0; i < kKeys; ++i) {
        auto key = std::make_unique<FloatKey>();
        key->time = static_cast<float>(i);
        key->value = static_cast<float>(i % 7);
        keys.Append(std::move(key));
    }
    keys.SetType(LINKEY);
    return keys;
}

void BM_SampleForward(benchmark::State& state) {
    const SgKeyArray keys = MakeKeys();
    std::uint32_t last = 0;
    float time = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(InterpolateFloatKeys(time, keys, last));
        time += kStep;
        if (time >= kKeys - 1) {
            time = 0.0f;  // one step back per pass: the scan restarts at 0
        }
    }
}

void BM_LerpKnownSegment(benchmark::State& state) {
    const SgKeyArray keys = MakeKeys();
    std::uint32_t i = 0;
    float time = 0.0f;
    for (auto _ : state) {
        const auto& a = keys.At<FloatKey>(i);
        const auto& b = keys.At<FloatKey>(i + 1);
        const float t = (time - a.time) / (b.time - a.time);
        benchmark::DoNotOptimize((1.0f - t) * a.value + t * b.value);
        time += kStep;
        if (time >= kKeys - 1) {
            time = 0.0f;
        }
        i = static_cast<std::uint32_t>(time);
    }
}

constexpr int kRepetitions = 7;
BENCHMARK(BM_SampleForward)->Repetitions(kRepetitions);
BENCHMARK(BM_LerpKnownSegment)->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    // The sampler also clamps, scans one key at a time and calls through the kind's table.
    constexpr halvorn::bench::Aim kAim = halvorn::bench::AtMost(4.0);
    constexpr std::array<halvorn::bench::RatioPair, 1> pairs{{
        {"BM_SampleForward", "BM_LerpKnownSegment", kAim},
    }};
    return halvorn::bench::RunAndPrintRatios(argc, argv, pairs);
}
