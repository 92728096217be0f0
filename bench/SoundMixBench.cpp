// Mixing 32 playing 3D sources (looping 440 Hz tones at different places around the listener) for
// 10 s of audio through OpenAL Soft's loopback output, against rendering the same 10 s with no
// source playing. Afterwards the CPU time of one mixed 10 s is printed over the 10 s of audio.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "platform/sound/SoundDecoding.h"
#include "platform/sound/openal/OpenALSoundLibrary.h"
#include "tests/support/SoundSamples.h"

namespace {

using platform::sound::OpenALSoundLibrary;

constexpr int kSources = 32;
constexpr double kAudioSeconds = 10.0;

// A loopback output with `sources` looping tones placed on a circle of radius 5 around the listener.
class Scene {
public:
    explicit Scene(int sources) {
        library_.QuickStartup(1, 0, 0, 0, 0);
        std::uint32_t iterator = 0;
        platform::sound::ProviderEntry provider;
        library_.Enumerate3DProviders(iterator, provider);
        library_.Open3DProvider(provider.provider);
        const auto listener = library_.Open3DListener(provider.provider);
        library_.Set3DOrientation(listener, 0, 0, 1, 0, 1, 0);
        const auto wav = halvorn::test::PcmWavFile(22050, 1, halvorn::test::SineSamples(22050, 1, 22050));
        for (int i = 0; i < sources; ++i) {
            const auto sample = library_.Allocate3DSampleHandle(provider.provider);
            library_.Set3DSampleFile(sample, wav);
            library_.Set3DSampleLoopCount(sample, 0);
            library_.Set3DSampleDistances(sample, 100.0f, 1.0f);
            const double angle = 2.0 * 3.14159265 * i / sources;
            library_.Set3DPosition(sample, static_cast<float>(5.0 * std::cos(angle)), 0.0f,
                                   static_cast<float>(5.0 * std::sin(angle)));
            library_.Set3DSamplePlaybackRate(sample, 22050 + 100 * i);
            library_.Start3DSample(sample);
        }
        out_.resize(static_cast<std::size_t>(kAudioSeconds * library_.OutputRate()) * 2);
    }
    void RenderAll() {
        library_.Render(out_);
        benchmark::DoNotOptimize(out_.data());
    }
    // Level of the last rendered second, to show the sources really played.
    double LastSecondRms() const {
        const std::size_t second = static_cast<std::size_t>(library_.OutputRate()) * 2;
        return halvorn::test::ChannelRms(std::span(out_).subspan(out_.size() - second), 0);
    }

private:
    OpenALSoundLibrary library_{OpenALSoundLibrary::Output::Loopback};
    std::vector<float> out_;
};

void BM_Mix32Sources3D(benchmark::State& state) {
    Scene scene(kSources);
    for (auto _ : state) {
        scene.RenderAll();
    }
}

void BM_MixNothing(benchmark::State& state) {
    Scene scene(0);
    for (auto _ : state) {
        scene.RenderAll();
    }
}

BENCHMARK(BM_Mix32Sources3D)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixNothing)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    constexpr std::array<halvorn::bench::RatioPair, 1> pairs{{
        {"BM_Mix32Sources3D", "BM_MixNothing", halvorn::bench::Informative(),
         "(32 playing 3D sources against none; the CPU share of real time below is the figure to hold)"},
    }};
    const int result = halvorn::bench::RunAndPrintRatios(argc, argv, pairs);
    Scene scene(kSources);
    const std::clock_t start = std::clock();
    scene.RenderAll();
    const double cpu = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    std::printf(
        "32 3D sources: %.3f s of CPU time for %.0f s of audio: CPU time / audio time = %.4f (left level %.3f)\n", cpu,
        kAudioSeconds, cpu / kAudioSeconds, scene.LastSecondRms());
    return result;
}
