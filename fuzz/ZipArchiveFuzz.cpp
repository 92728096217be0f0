// Feeds arbitrary bytes as a zip archive: whatever the index takes in must open, read to its end
// and seek without going out of bounds, whatever sizes and offsets the archive claims.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "framework/files/TGStream.h"
#include "framework/resources/TGArchive.h"
#include "framework/trace/TGTrace.h"
#include "fuzz/support/FuzzTarget.h"

namespace zip_archive_fuzz {

namespace {

// The archive is read through the file callbacks, so each input goes to one file of this run.
std::string g_path;

// Reads at most `limit` bytes; a claimed size is not believed beyond what the data give.
void ReadSome(TGStream& stream, std::int32_t limit) {
    char chunk[4096];
    std::int32_t total = 0;
    while (total < limit) {
        const std::int32_t read = stream.Read(chunk, static_cast<std::int32_t>(sizeof chunk));
        if (read <= 0) {
            return;
        }
        total += read;
    }
}

}  // namespace

// Refused inputs are traced; the messages would only slow the run down.
HALVORN_FUZZ_INITIALIZE(ZipArchiveFuzz)(int*, char***) {
    TGTrace::Shutdown();
    std::random_device random;
    g_path =
        (std::filesystem::temp_directory_path() / ("halvorn-zip-fuzz-" + std::to_string(random()) + ".zip")).string();
    return 0;
}

HALVORN_FUZZ_TARGET(ZipArchiveFuzz)(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 20) {
        return 0;
    }
    {
        std::ofstream out(g_path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) {
            return 0;
        }
    }
    TGArchive archive(g_path.c_str(), false, "");
    std::vector<std::string> names = archive.GetEntryNames();
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        TGStream* stream = archive.Open(name);
        if (stream == nullptr) {
            continue;
        }
        ReadSome(*stream, 1 << 20);
        const std::int32_t entrySize = stream->GetSize();
        if (stream->Seek(entrySize / 2, TGStream::ORIGIN_BEGIN)) {
            ReadSome(*stream, 8192);
        }
        if (stream->Seek(0, TGStream::ORIGIN_BEGIN)) {
            ReadSome(*stream, 8192);
        }
        (void)stream->Seek(0, TGStream::ORIGIN_END);
        (void)stream->IsAtEnd();
        archive.CloseStream(stream);
    }
    std::error_code ignored;
    std::filesystem::remove(g_path, ignored);
    return 0;
}

}  // namespace zip_archive_fuzz
