// Writing and then reading back 1 MB of mixed fields (flags, small and large ints, signed ints,
// unit floats, whole bytes) through the network bit stream, against a plain hand-written packer of
// the same fields, and against copying the same number of bytes out and back with memcpy.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "net/BitStream.h"

namespace {

// The block is 1 MiB, so the field mix below must add up to exactly 8,388,608 bits and every pass
// writes and reads that many.
constexpr std::uint32_t kBytes = 1 << 20;

// `value` is a raw random word, which each pass cuts to the field's kind; `width` is the field's
// size in bits on the wire.
struct Field {
    std::uint32_t value;
    std::uint8_t width;
    std::uint8_t kind;  // 0 int, 1 flag, 2 signed int, 3 unit float
};

// A fixed mix of fields that fills exactly kBytes * 8 bits.
const std::vector<Field>& Fields() {
    // The fields are built once, as a function-local static, so every pass of both packers and the
    // up-front comparison see the same list.
    static const std::vector<Field> fields = [] {
        std::vector<Field> out;
        // Widths repeat by index, field i getting widths[i % 9], so each round of nine fields
        // takes 1+3+5+8+10+13+16+24+32 = 112 bits.
        constexpr std::array<std::uint8_t, 9> widths = {1, 3, 5, 8, 10, 13, 16, 24, 32};
        std::uint32_t seed = 12345;
        std::uint64_t bits = 0;
        for (std::size_t i = 0; bits < kBytes * 8ull; ++i) {
            seed = seed * 1664525u + 1013904223u;
            std::uint8_t width = widths[i % widths.size()];
            // The last field is cut to the bits still free, so the total lands on kBytes * 8
            // exactly; with 20 bits left and a width of 32, the field gets 20.
            width = static_cast<std::uint8_t>(std::min<std::uint64_t>(width, kBytes * 8ull - bits));
            // The kind is chosen after the cut: a 1-bit field is a flag, a field of 8 bits or more
            // at an index divisible by 5 is signed, a 10-bit field at an index divisible by 3 is a
            // unit float, and anything else is a plain int.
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

// One pass: every field written, then read back; the sum of what was read.
std::uint64_t StreamPass(std::vector<std::uint8_t>& block) {
    const std::vector<Field>& fields = Fields();
    std::uint64_t sum = 0;
    HNet::BitStream stream(block.data(), kBytes);
    for (const Field& f : fields) {
        switch (f.kind) {
            case 1:
                stream.putFlag((f.value & 1) != 0);
                break;
            case 2:
                // The signed values run from -500 to 499, which fit the sign and magnitude of
                // every width from 8 up.
                stream.putSignedInt(static_cast<std::int32_t>(f.value % 1000) - 500, f.width);
                break;
            case 3:
                // The low 16 bits are scaled to a float between 0 and 1 inclusive.
                stream.putUnitFloat(static_cast<float>(f.value & 0xFFFF) / 65535.0f, f.width);
                break;
            default:
                stream.putInt(f.value, f.width);
                break;
        }
    }
    // Reading starts again from bit 0 of the same block, so the read half decodes exactly what the
    // write half put down.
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
                // The float is scaled by 1000 and truncated, so its fraction still counts toward
                // the sum.
                sum += static_cast<std::uint64_t>(stream.getUnitFloat(f.width) * 1000.0f);
                break;
            default:
                sum += stream.getInt(f.width);
                break;
        }
    }
    // A stream in error answers 0, which BM_BitStreamMixedFields reports as the stream running
    // out.
    return stream.isValid() ? sum : 0;
}

// The plainest packer of the same wire forms: one unaligned 64-bit load and store per field, least
// significant bit first, a sign flag before a magnitude, unit floats scaled by 2^bits - 1 and cut
// toward zero. No limits are checked (the block has 8 spare bytes) and there is no error flag.
class HandPacker {
public:
    explicit HandPacker(std::uint8_t* block) : block_(block) {}
    void Rewind() { bit_ = 0; }
    void Put(std::uint32_t value, std::uint32_t bits) {
        std::uint64_t word;
        // The 8-byte load starts at the field's first byte. The field's last byte can sit anywhere
        // up to the block's end, so the load needs 8 bytes of slack past kBytes.
        std::memcpy(&word, block_ + (bit_ >> 3), 8);
        const std::uint32_t shift = bit_ & 7;
        // Here bits is at most 32 and shift at most 7, so the mask spans at most 39 bits of the
        // word. For example, at bit_ 13 with 10 bits, the load starts at byte 1 and the mask is
        // 0x3FF << 5.
        const std::uint64_t mask = ((1ull << bits) - 1) << shift;
        // The field's old bits are cleared before the new ones go in, so a pass over a block
        // written by an earlier pass gives the same bytes. Bits of value above the width are
        // dropped.
        word = (word & ~mask) | ((static_cast<std::uint64_t>(value) << shift) & mask);
        std::memcpy(block_ + (bit_ >> 3), &word, 8);
        bit_ += bits;
    }
    std::uint32_t Get(std::uint32_t bits) {
        std::uint64_t word;
        std::memcpy(&word, block_ + (bit_ >> 3), 8);
        const auto value = static_cast<std::uint32_t>((word >> (bit_ & 7)) & ((1ull << bits) - 1));
        bit_ += bits;
        return value;
    }
    void PutSigned(std::int32_t value, std::uint32_t bits) {
        // The sign flag comes first, then the magnitude in bits - 1; for example, -37 in 10 bits
        // is written as flag 1, then 37 in 9 bits.
        Put(value < 0 ? 1u : 0u, 1);
        Put(value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value), bits - 1);
    }
    std::int32_t GetSigned(std::uint32_t bits) {
        const bool negative = Get(1) != 0;
        const auto magnitude = static_cast<std::int32_t>(Get(bits - 1));
        return negative ? -magnitude : magnitude;
    }
    void PutUnit(float f, std::uint32_t bits) {
        const auto scale = static_cast<std::uint32_t>((1ull << bits) - 1);
        std::uint32_t q = 0;
        if (f > 0.0f) {
            // The product is formed in float, then cut toward zero and held at scale. An input of
            // 0 or below leaves q at 0.
            const double v = static_cast<double>(f * static_cast<float>(scale));
            q = v >= static_cast<double>(scale) ? scale : static_cast<std::uint32_t>(v);
        }
        Put(q, bits);
    }
    float GetUnit(std::uint32_t bits) {
        const auto scale = static_cast<std::uint32_t>((1ull << bits) - 1);
        // Dividing by 2^bits - 1 turns the stored integer back into the range 0 to 1.
        return static_cast<float>(static_cast<double>(Get(bits)) / scale);
    }

private:
    std::uint8_t* block_;
    std::uint32_t bit_ = 0;
};

std::uint64_t PackerPass(std::vector<std::uint8_t>& block) {
    const std::vector<Field>& fields = Fields();
    std::uint64_t sum = 0;
    HandPacker packer(block.data());
    for (const Field& f : fields) {
        switch (f.kind) {
            case 1:
                packer.Put(f.value & 1, 1);
                break;
            case 2:
                packer.PutSigned(static_cast<std::int32_t>(f.value % 1000) - 500, f.width);
                break;
            case 3:
                packer.PutUnit(static_cast<float>(f.value & 0xFFFF) / 65535.0f, f.width);
                break;
            default:
                packer.Put(f.value, f.width);
                break;
        }
    }
    packer.Rewind();
    for (const Field& f : fields) {
        switch (f.kind) {
            case 1:
                sum += packer.Get(1);
                break;
            case 2:
                sum += static_cast<std::uint32_t>(packer.GetSigned(f.width));
                break;
            case 3:
                sum += static_cast<std::uint64_t>(packer.GetUnit(f.width) * 1000.0f);
                break;
            default:
                sum += packer.Get(f.width);
                break;
        }
    }
    // No validity is checked here: the packer has no error state to check.
    return sum;
}

void BM_BitStreamMixedFields(benchmark::State& state) {
    // The stream gets exactly kBytes, since it checks its own limits.
    std::vector<std::uint8_t> block(kBytes);
    for (auto _ : state) {
        const std::uint64_t sum = StreamPass(block);
        if (sum == 0) {
            state.SkipWithError("stream ran out");
            break;
        }
        benchmark::DoNotOptimize(sum);
    }
    // The throughput counts the block once per iteration, though each pass both writes it and
    // reads it back.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBytes);
}

void BM_HandPackerMixedFields(benchmark::State& state) {
    // The 8 extra bytes are the slack that the packer's unaligned loads and stores reach into.
    std::vector<std::uint8_t> block(kBytes + 8);
    // Same work: the same bytes written and the same sum read back.
    std::vector<std::uint8_t> streamBlock(kBytes);
    // Only the first kBytes are compared, so the slack bytes play no part in the check.
    if (PackerPass(block) != StreamPass(streamBlock) ||
        !std::equal(streamBlock.begin(), streamBlock.end(), block.begin())) {
        state.SkipWithError("the hand packer does not write what the stream writes");
        return;
    }
    for (auto _ : state) {
        const std::uint64_t sum = PackerPass(block);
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
        // This barrier keeps the compiler from merging the two copies into one straight from the
        // source.
        benchmark::ClobberMemory();
        std::memcpy(back.data(), block.data(), kBytes);
        benchmark::DoNotOptimize(back.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBytes);
}

BENCHMARK(BM_BitStreamMixedFields)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HandPackerMixedFields)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpySameBytes)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    constexpr std::array<halvorn::bench::RatioPair, 2> pairs{{
        // The stream's limit checks, error flag and out-of-line signed and unit-float forms.
        {"BM_BitStreamMixedFields", "BM_HandPackerMixedFields", halvorn::bench::AtMost(1.5)},
        {"BM_BitStreamMixedFields", "BM_MemcpySameBytes", halvorn::bench::Informative(),
         "(bytes moved with no per-field work: a bound, not the same work)"},
    }};
    return halvorn::bench::RunAndPrintRatios(argc, argv, pairs);
}
