#pragma once
// Shared by the game-data fuzz targets: an input holds a data file's XML text and, after the first
// zero byte, the bytes of one file it may name ("fuzz.scn"), which are written into a folder of
// the target's own that serves as the installation folder.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "framework/data/TGXMLImporter.h"
#include "framework/files/TGBufferStream.h"
#include "framework/platform/TGPlatform.h"
#include "framework/trace/TGTrace.h"

namespace halvorn::fuzz {

// Makes a fresh folder the working directory, and so the installation folder, for the run; it is
// removed when the process exits.
inline void EnterOwnFolder(const char* name) {
    TGTrace::Shutdown();
    static std::filesystem::path folder;
    std::random_device random;
    folder = std::filesystem::temp_directory_path() / (std::string(name) + "-" + std::to_string(random()));
    std::filesystem::create_directories(folder);
    std::filesystem::current_path(folder);
    TGPlatform::Instance().RefreshBaseDirectory();
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
        std::filesystem::remove_all(folder, ignored);
    });
}

struct Input {
    std::string_view xml;
    std::string_view file;
};

// Splits at the first zero byte and writes the part after it as "fuzz.scn" (a missing part gives
// an empty file).
inline Input Split(const std::uint8_t* data, std::size_t size) {
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::size_t zero = all.find('\0');
    Input input{all.substr(0, zero), zero == std::string_view::npos ? std::string_view() : all.substr(zero + 1)};
    std::ofstream out("fuzz.scn", std::ios::binary | std::ios::trunc);
    out.write(input.file.data(), static_cast<std::streamsize>(input.file.size()));
    return input;
}

// Hands the XML text to `load` through the data reader; nothing when it does not parse.
template <class Load>
void ReadXml(std::string_view xml, Load&& load) {
    std::string text(xml);
    TGBufferStream stream(static_cast<std::int32_t>(text.size()), text.data(), TGBufferStream::DIRECTION_READ, false);
    TGXMLImporter reader;
    if (reader.OpenStream(stream, nullptr)) {
        load(reader);
    }
}

}  // namespace halvorn::fuzz
