// Reads hostile bytes as the tracing options ("trace.opt") or the trace-stream configuration
// ("TGTraceStream.cfg") from a scratch base directory, then traces through what was configured.
// The first byte picks the file; the rest is its contents.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include "framework/platform/TGPlatform.h"
#include "framework/trace/TGTrace.h"
#include "framework/trace/TGTraceStream.h"
#include "fuzz/support/FuzzTarget.h"
#include "platform/DebugOutput.h"

namespace trace_config_fuzz {

namespace {

namespace fs = std::filesystem;

fs::path& ScratchFolder() {
    static fs::path folder;
    return folder;
}

void WriteFile(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Log files named by the input are made in the scratch folder; clear them for the next run.
void EmptyScratchFolder() {
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(ScratchFolder(), error)) {
        fs::remove_all(entry.path(), error);
    }
}

}  // namespace

HALVORN_FUZZ_INITIALIZE(TraceConfigFuzz)(int*, char***) {
    std::random_device random;
    ScratchFolder() = fs::temp_directory_path() / ("halvorn-trace-fuzz-" + std::to_string(random()));
    fs::create_directories(ScratchFolder());
    fs::current_path(ScratchFolder());
    TGPlatform::Instance().RefreshBaseDirectory();
    platform::SetDebugOutputSink([](std::string_view) {});
    std::atexit([] {
        TGTrace::Reset();
        TGTraceStream::Reset();
        std::error_code error;
        fs::remove_all(ScratchFolder(), error);
    });
    return 0;
}

HALVORN_FUZZ_TARGET(TraceConfigFuzz)(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > 1 << 16) {
        return 0;
    }
    const std::string_view contents(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((data[0] & 1) == 0) {
        WriteFile(ScratchFolder() / "trace.opt", contents);
        TGTrace::Reset();
        TGTRACE(TGSYSTEM, "value %d\n", 42);
        TGTRACE(0xFFFFFFFFu, "%s", "every category");
        TGTRACE(0, "mask 0\n");
        (void)TGTrace::IsEnabled(TGINPUT, "x");
        TGTrace::Reset();
    } else {
        WriteFile(ScratchFolder() / "TGTraceStream.cfg", contents);
        TGTraceStream::ReadConfig();
        if (TGTraceStream::IsTypeEnabled("TGInputManager")) {
            TGTraceStream::Write("TGInputManager", "key down 30");
        }
        (void)TGTraceStream::IsTypeEnabled("sound");
        TGTraceStream::Reset();
    }
    EmptyScratchFolder();
    return 0;
}

}  // namespace trace_config_fuzz
