// Writing and then reading back 1 MB of mixed fields (flags, small and large ints, signed ints,
// unit floats, whole bytes) through the network bit stream, against copying the same number of
// bytes out and back with memcpy.

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "net/BitStream.h"

namespace {

constexpr std::uint32_t kBytes = 1 << 20;

struct Field {
    std::uint32_t value;
    std::uint8_t width;
    std::uint8_t kind;  // 0 int, 1 flag, 2 signed int, 3 unit float
};

// A fixed mix of fields that fills exactly kBytes * 8 bits.
const std::vector<Field>& Fields() {
    static const std::vector<Field> fields = [] {
        std::vector<Field> out;
        constexpr std::array<std::uint8_t, 9> widths = {1, 3, 5, 8, 10, 13, 16, 24, 32};
        std::uint32_t seed = 12345;
        std::uint64_t bits = 0;
        for (std::size_t i = 0; bits < kBytes * 8ull; ++i) {
            seed = seed * 1664525u + 1013904223u;
            std::uint8_t width = widths[i % widths.size()];
            width = static_cast<std::uint8_t>(std::min<std::uint64_t>(width, kBytes * 8ull - bits));
            const std::uint8_t kind = width == 1                    ? 1
                                      : (width >= 8 && i % 5 == 0)  ? 2
                                      : (width == 10 && i % 3 == 0) ? 3
                                                                    : 0;
            out.push_back({seed, width, kind});
            bits += width;
        }
        return out;
    }();
    return fields;
}

void BM_BitStreamMixedFields(benchmark::State& state) {
    const std::vector<Field>& fields = Fields();
    std::vector<std::uint8_t> block(kBytes);
    std::uint64_t sum = 0;
    for (auto _ : state) {
        HNet::BitStream stream(block.data(), kBytes);
        for (const Field& f : fields) {
            switch (f.kind) {
                case 1:
                    stream.putFlag((f.value & 1) != 0);
                    break;
                case 2:
                    stream.putSignedInt(static_cast<std::int32_t>(f.value % 1000) - 500, f.width);
                    break;
                case 3:
                    stream.putUnitFloat(static_cast<float>(f.value & 0xFFFF) / 65535.0f, f.width);
                    break;
                default:
                    stream.putInt(f.value, f.width);
                    break;
            }
        }
        stream.setBitPosition(0);
        for (const Field& f : fields) {
            switch (f.kind) {
                case 1:
                    sum += stream.getFlag();
                    break;
                case 2:
                    sum += static_cast<std::uint32_t>(stream.getSignedInt(f.width));
                    break;
                case 3:
                    sum += static_cast<std::uint64_t>(stream.getUnitFloat(f.width) * 1000.0f);
                    break;
                default:
                    sum += stream.getInt(f.width);
                    break;
            }
        }
        if (!stream.isValid()) {
            state.SkipWithError("stream ran out");
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBytes);
}

void BM_MemcpySameBytes(benchmark::State& state) {
    std::vector<std::uint8_t> source(kBytes, 0x5A);
    std::vector<std::uint8_t> block(kBytes);
    std::vector<std::uint8_t> back(kBytes);
    for (auto _ : state) {
        std::memcpy(block.data(), source.data(), kBytes);
        benchmark::ClobberMemory();
        std::memcpy(back.data(), block.data(), kBytes);
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBytes);
}

BENCHMARK(BM_BitStreamMixedFields)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    constexpr std::array<halvorn::bench::RatioPair, 1> pairs{{
        {"BM_BitStreamMixedFields", "BM_MemcpySameBytes", 0.0},
    }};
    return halvorn::bench::RunAndPrintRatios(argc, argv, pairs);
}
