// The self-update's costs against plain baselines in the same run:
// - staging 200 small files from the local HTTP server (list, signature, every file fetched on the
//   worker one frame after another, checked, inflated and written) against the least any update
//   of the client must do: the same transfers one a frame of the title screen, each file written
//   out as it comes; and, for information, against the transfers alone in a plain loop. All in CPU
//   time of the whole process (server thread included);
// - the transport check and inflate of a ".udz" of 16 MiB against zlib's uncompress of its stream
//   alone.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "game/screens/update/ClientUpdate.h"
#include "game/screens/update/UdzFile.h"
#include "net/AsymmetricKey.h"
#include "platform/http/Http.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/UpdateInstallation.h"
#include "tools/updatepack/UpdatePack.cpp"

namespace {

namespace fs = std::filesystem;
using halvorn::test::FilesBelow;
using halvorn::test::LocalHttpServer;
using halvorn::test::PatternBytes;
using halvorn::test::TempDir;

constexpr int kFiles = 200;

// Accepts the download and stops at the offer to apply it.
class AcceptingView final : public ClientUpdateView {
public:
    void ShowMessage(UpdateMessage kind) override { last = kind; }
    void ShowChecking() override {}
    void ShowDownloading(bool) override {}
    void ShowFileName(std::string_view) override {}
    void SetProgress(float) override {}
    void ReturnToMenu() override {}
    void QuitForUpdate() override {}
    std::optional<UpdateMessage> last;
};

// 200 packed files of 1 to 4 KB served under "/upd".
struct UpdateServer {
    UpdateServer() {
        for (int i = 0; i < kFiles; ++i) {
            dir.Write("source/data/file" + std::to_string(i) + ".xml",
                      PatternBytes(1024 + static_cast<std::size_t>(i % 4) * 1024, static_cast<char>(i)));
        }
        std::string error;
        PackUpdateTree(*key, dir.Path() / "source", dir.Path() / "server", &error);
        const std::map<std::string, std::string> sources = FilesBelow(dir.Path() / "source");
        for (const auto& [name, bytes] : FilesBelow(dir.Path() / "server")) {
            http.AddFile("/upd/" + name, bytes);
            paths.push_back("/upd/" + name);
            // What an update makes of the transfer: the file's own bytes under its own name.
            const std::string plain = name.ends_with(".udz") ? name.substr(0, name.size() - 4) : name;
            const auto source = sources.find(plain);
            written.push_back({plain, source != sources.end() ? source->second : bytes});
        }
        fs::create_directories(dir.Path() / "install");
    }
    TempDir dir;
    LocalHttpServer http;
    HNet::RefPtr<HNet::AsymmetricKey> key = new HNet::AsymmetricKey(32);
    std::vector<std::string> paths;
    // For each path, the file an update writes from it.
    std::vector<std::pair<std::string, std::string>> written;
};

UpdateServer& Server() {
    static UpdateServer server;
    return server;
}

// One frame of the title screen.
void Frame() { std::this_thread::sleep_for(std::chrono::milliseconds(2)); }

void BM_StageUpdate(benchmark::State& state) {
    UpdateServer& server = Server();
    // The transfer library starts once for the run, as for the baselines: in the client the network
    // module holds it from start-up, so a check only counts itself among its users and never
    // starts or stops the library itself.
    platform::http::StartHttp();
    ClientUpdateSettings settings;
    settings.updateUrl = server.http.Url("/upd");
    settings.publicKeyHex = ToHex(server.key->getPublicKey().bytes());
    settings.direct = true;
    settings.installationFolder = server.dir.Path() / "install";
    for (auto _ : state) {
        // The update the last round made is not part of this round's work.
        state.PauseTiming();
        fs::remove_all(settings.installationFolder / UpdateStaging::kUpdateFolder);
        state.ResumeTiming();
        AcceptingView view;
        ClientUpdate update(view, settings);
        update.Start();
        while (view.last != UpdateMessage::kApplyUpdates && view.last != UpdateMessage::kUpdateError) {
            update.Update();
            if (view.last == UpdateMessage::kBeginDownload) {
                view.last.reset();
                update.Answer(UpdateMessage::kBeginDownload, true);
            }
            // A frame of the title screen: the check is polled, not waited on.
            Frame();
        }
        if (view.last != UpdateMessage::kApplyUpdates) {
            state.SkipWithError("the update failed");
        }
    }
    platform::http::StopHttp();
}

// Every transfer in turn, one a frame, each file written out (folders made on the way) as the
// transfer ends.
void BM_FetchAndWriteFramed(benchmark::State& state) {
    UpdateServer& server = Server();
    platform::http::StartHttp();
    std::atomic<bool> abort{false};
    std::vector<std::uint8_t> body;
    const fs::path folder = server.dir.Path() / "written";
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder);
        fs::create_directories(folder);
        state.ResumeTiming();
        fs::path lastFolder;
        for (std::size_t i = 0; i < server.paths.size(); ++i) {
            platform::http::Request request;
            request.url = server.http.Url(server.paths[i]);
            request.reload = true;
            request.connectTimeoutMs = 15000;
            request.stallTimeoutMs = 20000;
            request.abort = &abort;
            if (!platform::http::Fetch({"AutoUpdate", true}, request, 64u << 20, body).complete) {
                state.SkipWithError("a transfer failed");
                break;
            }
            const auto& [name, bytes] = server.written[i];
            const fs::path target = folder / name;
            if (target.parent_path() != lastFolder) {
                fs::create_directories(target.parent_path());
                lastFolder = target.parent_path();
            }
            std::FILE* out = std::fopen(target.c_str(), "wb");
            if (out == nullptr) {
                state.SkipWithError("a file cannot be written");
                break;
            }
            std::setvbuf(out, nullptr, _IONBF, 0);
            benchmark::DoNotOptimize(std::fwrite(bytes.data(), 1, bytes.size(), out));
            std::fclose(out);
            Frame();
        }
    }
    platform::http::StopHttp();
}

void BM_FetchLoop(benchmark::State& state) {
    UpdateServer& server = Server();
    platform::http::StartHttp();
    std::atomic<bool> abort{false};
    std::vector<std::uint8_t> body;
    for (auto _ : state) {
        for (const std::string& path : server.paths) {
            platform::http::Request request;
            request.url = server.http.Url(path);
            request.reload = true;
            request.connectTimeoutMs = 15000;
            request.stallTimeoutMs = 20000;
            request.abort = &abort;
            benchmark::DoNotOptimize(platform::http::Fetch({"AutoUpdate", true}, request, 64u << 20, body).complete);
        }
    }
    platform::http::StopHttp();
}

// An update's CPU time varies from round to round by half and more on a busy machine (its transfers'
// cost is mostly the kernel's), so the pair's sides take many short repetitions, shuffled
// together: the medians then come from the same spread of the machine's moments.
constexpr int kUpdateRounds = 2;
constexpr int kUpdateRepetitions = 15;
BENCHMARK(BM_StageUpdate)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(halvorn::bench::ShortOr(kUpdateRounds, 1))
    ->Repetitions(halvorn::bench::ShortOr(kUpdateRepetitions, 1));
BENCHMARK(BM_FetchAndWriteFramed)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(halvorn::bench::ShortOr(kUpdateRounds, 1))
    ->Repetitions(halvorn::bench::ShortOr(kUpdateRepetitions, 1));
BENCHMARK(BM_FetchLoop)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// 16 MiB of text-like bytes that deflate to about a third.
const std::vector<std::uint8_t>& Packed16M() {
    static const std::vector<std::uint8_t> file = [] {
        static const char* const kWords[] = {"<Entry ", "File=\"", "data/", "Checksum", "\" ", "/>\n", "mission",
                                             "target",  "0",       "1",     "2",        "3",   "4",    "5",
                                             "6",       "7",       "8",     "9",        "a",   "b"};
        std::vector<std::uint8_t> content;
        content.reserve(16u << 20);
        std::uint32_t seed = 12345;
        while (content.size() < (16u << 20)) {
            seed = seed * 1664525u + 1013904223u;
            const char* word = kWords[(seed >> 16) % (sizeof kWords / sizeof kWords[0])];
            for (const char* c = word; *c != '\0' && content.size() < (16u << 20); ++c) {
                content.push_back(static_cast<std::uint8_t>(*c));
            }
        }
        return UdzFile::Pack(content);
    }();
    return file;
}

void BM_UdzUnpack(benchmark::State& state) {
    const std::vector<std::uint8_t>& file = Packed16M();
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(UdzFile::Unpack(file, 64u << 20, out));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (16 << 20));
}

void BM_Uncompress(benchmark::State& state) {
    const std::vector<std::uint8_t>& file = Packed16M();
    std::vector<std::uint8_t> out(16u << 20);
    for (auto _ : state) {
        uLongf length = static_cast<uLongf>(out.size());
        benchmark::DoNotOptimize(uncompress(out.data(), &length, file.data() + UdzFile::kHeaderSize,
                                            static_cast<uLong>(file.size() - UdzFile::kHeaderSize)));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * (16 << 20));
}

BENCHMARK(BM_UdzUnpack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Uncompress)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    constexpr std::array<halvorn::bench::RatioPair, 3> pairs{{
        // What the check adds over the transfers and the writes: the worker, the list and its
        // signature, inflating and hashing every file.
        {"BM_StageUpdate", "BM_FetchAndWriteFramed", halvorn::bench::AtMost(1.5)},
        {"BM_StageUpdate", "BM_FetchLoop", halvorn::bench::Informative(),
         "(against the transfers alone: no frames, no files)"},
        {"BM_UdzUnpack", "BM_Uncompress", halvorn::bench::AtMost(1.3)},
    }};
    // The repetitions run shuffled, so that a change of the machine's load falls on both sides of
    // a pair alike: the transfers' CPU time is mostly the kernel's, which a busy machine makes
    // dearer.
    return halvorn::bench::RunAndPrintRatios(argc, argv, pairs, {.interleaveRepetitions = true});
}
