// Decoding a 1024 x 1024 TGA and a 1024 x 1024 JPEG through the image loader, each against the
// bare work in the same run: for the TGA reading the file and copying its pixel bytes into a
// picture-sized buffer, for the JPEG libjpeg's own decode of the file into a buffer.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "bench/support/BenchRatio.h"
#include "engine/core/object/SgBufferedFile.h"
#include "engine/geometry/image/SgJPEGReader.h"
#include "engine/geometry/image/SgStandardImageLoader.h"
#include "framework/trace/TGTrace.h"
#include "samples/ImageEncoders.h"
#include "samples/ImageSamples.h"

namespace {

constexpr std::uint32_t kSide = 1024;
constexpr std::size_t kTgaHeader = 18;

// The two pictures, written once per run into the temporary folder and removed at exit.
class Pictures {
public:
    Pictures() {
        std::random_device random;
        const std::filesystem::path base =
            std::filesystem::temp_directory_path() / ("halvorn-image-bench-" + std::to_string(random()));
        tga_ = base.string() + ".tga";
        jpeg_ = base.string() + ".jpg";
        const halvorn::samples::RgbaImage busy = halvorn::samples::MakeBusyPattern(kSide, kSide, 1);
        const halvorn::samples::RgbaImage smooth = halvorn::samples::MakeSmoothPattern(kSide, kSide);
        if (!halvorn::samples::WriteFileBytes(tga_,
                                              halvorn::samples::EncodeTga(busy, {.imageType = 2, .pixelDepth = 24})) ||
            !halvorn::samples::WriteFileBytes(jpeg_, halvorn::samples::EncodeJpeg(smooth, 90))) {
            tga_.clear();
            jpeg_.clear();
        }
        loader_ = new SgStandardImageLoader;
        loader_->AppendReader(std::make_unique<SgJPEGReader>());
    }
    ~Pictures() {
        std::error_code ec;
        std::filesystem::remove(tga_, ec);
        std::filesystem::remove(jpeg_, ec);
    }
    const std::string& Tga() const { return tga_; }
    const std::string& Jpeg() const { return jpeg_; }
    SgStandardImageLoader& Loader() const { return *loader_; }

private:
    std::string tga_;
    std::string jpeg_;
    SgPointer<SgStandardImageLoader> loader_;
};

const Pictures& Files() {
    static const Pictures pictures;
    return pictures;
}

void LoadThroughLoader(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        const SgPointer<SgPixelData> data = Files().Loader().ReadFile(path, nullptr);
        if (data == nullptr || data->GetWidth() != kSide) {
            state.SkipWithError("the picture did not load");
            break;
        }
        benchmark::DoNotOptimize(data->GetPixels().data());
    }
}

void BM_LoadTga(benchmark::State& state) { LoadThroughLoader(state, Files().Tga()); }
void BM_LoadJpeg(benchmark::State& state) { LoadThroughLoader(state, Files().Jpeg()); }

// The least a TGA load must do: read the file and copy its pixels into a picture-sized buffer.
void BM_ReadAndCopyTga(benchmark::State& state) {
    for (auto _ : state) {
        SgBufferedFile file(Files().Tga(), SgBufferedFile::READ);
        std::vector<std::uint8_t> bytes(kTgaHeader + std::size_t{kSide} * kSide * 3);
        if (file.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size())) != bytes.size()) {
            state.SkipWithError("the file is short");
            break;
        }
        std::vector<std::uint8_t> pixels(std::size_t{kSide} * kSide * 3);
        std::copy(bytes.begin() + kTgaHeader, bytes.end(), pixels.begin());
        benchmark::DoNotOptimize(pixels.data());
    }
}

// libjpeg's own decode of the file into a buffer, through its stdio source.
void BM_LibjpegDecode(benchmark::State& state) {
    for (auto _ : state) {
        std::FILE* file = std::fopen(Files().Jpeg().c_str(), "rb");
        if (file == nullptr) {
            state.SkipWithError("the file cannot be opened");
            break;
        }
        jpeg_decompress_struct info{};
        jpeg_error_mgr errors{};
        info.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&info);
        jpeg_stdio_src(&info, file);
        jpeg_read_header(&info, TRUE);
        jpeg_start_decompress(&info);
        const std::size_t stride = std::size_t{info.output_width} * info.output_components;
        std::vector<std::uint8_t> pixels(stride * info.output_height);
        while (info.output_scanline < info.output_height) {
            JSAMPROW rows[16];
            const JDIMENSION count = std::min<JDIMENSION>(16, info.output_height - info.output_scanline);
            for (JDIMENSION i = 0; i < count; ++i) {
                rows[i] = pixels.data() + (info.output_scanline + i) * stride;
            }
            jpeg_read_scanlines(&info, rows, count);
        }
        jpeg_finish_decompress(&info);
        jpeg_destroy_decompress(&info);
        std::fclose(file);
        benchmark::DoNotOptimize(pixels.data());
    }
}

// Each side is repeated and the ratio taken between medians.
constexpr int kRepetitions = 5;
BENCHMARK(BM_LoadTga)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_ReadAndCopyTga)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_LoadJpeg)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_LibjpegDecode)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
    TGTrace::Shutdown();  // nothing to trace from valid pictures; keep the start-up notice out
    // The pictures are written before any benchmark runs, so no timed loop pays for the writing.
    if (Files().Tga().empty()) {
        std::fprintf(stderr, "the pictures could not be written\n");
        return 1;
    }
    constexpr std::array<halvorn::bench::RatioPair, 2> pairs{{
        {"BM_LoadTga", "BM_ReadAndCopyTga", halvorn::bench::AtMost(1.5)},
        {"BM_LoadJpeg", "BM_LibjpegDecode", halvorn::bench::AtMost(1.5)},
    }};
    // The repetitions run shuffled, so that a change of the machine's load (or of what its other
    // work leaves of the memory's bandwidth) falls on both sides of a pair alike.
    return halvorn::bench::RunAndPrintRatios(argc, argv, pairs, {.interleaveRepetitions = true});
}
