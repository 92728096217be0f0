/*
 * Keeps one program-wide current loader and routes every file read through the reader list.
 * ReadHeader and ReadFile each wrap their one reader call in a lambda for ReadWithReaders.
 * ReadWithReaders filters the readers by the name's extension, opens a fresh buffered file for
 * each accepting reader and stops at the first success. Convert in this plain loader only hands
 * back, refills or copies pixel data of the same layout.
 */
#include "engine/geometry/image/SgImageLoader.h"

#include <algorithm>
#include <string>

#include "engine/core/object/SgBufferedFile.h"
#include "engine/core/object/SgPathParts.h"
#include "engine/geometry/image/SgImageReader.h"
#include "engine/geometry/image/SgPixelConverter.h"
#include "engine/geometry/image/SgSceneImageReader.h"
#include "framework/trace/TGTrace.h"

namespace {

// Holds one reference to the current loader.
constinit SgImageLoader* g_current = nullptr;

}  // namespace

SgImageLoader::SgImageLoader() : sceneReader_(std::make_unique<SgSceneImageReader>()) {}

SgImageLoader::~SgImageLoader() = default;

SgImageLoader* SgImageLoader::GetCurrent() {
    if (g_current == nullptr) {
        // The new loader goes through SetCurrent, which adds the reference held for the current
        // slot.
        SetCurrent(new SgImageLoader);
    }
    return g_current;
}

void SgImageLoader::SetCurrent(SgImageLoader* loader) {
    if (loader == g_current) {
        return;
    }
    // The new loader gains its reference before the old one is released, and g_current is switched
    // in between, so g_current never points at a loader already released here.
    if (loader != nullptr) {
        loader->IncRefCount();
    }
    SgImageLoader* old = g_current;
    g_current = loader;
    if (old != nullptr) {
        old->DecRefCount();
    }
}

std::string SgImageLoader::PlatformFileName(std::string_view fileName) {
    std::string name(fileName);
    // Only backslashes change: "maps\\a.png" becomes "maps/a.png"; case, "." and ".." are kept as
    // given.
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

std::vector<SgImageReader*> SgImageLoader::GetReaders() const { return {sceneReader_.get()}; }

SgImageReader* SgImageLoader::FindReader(std::string_view extension) const {
    for (SgImageReader* reader : GetReaders()) {
        if (reader->CanRead(extension)) {
            return reader;
        }
    }
    return nullptr;
}

// The unique_ptr parameter is destroyed on return, so the reader passed in is deleted.
bool SgImageLoader::AppendReader(std::unique_ptr<SgImageReader> reader) { return false; }

template <class Read>
bool SgImageLoader::ReadWithReaders(std::string_view fileName, Read&& read) const {
    // A std::string copy gives the trace a null-terminated name.
    const std::string name(fileName);
    const SgPathParts parts(name);
    bool accepted = false;
    for (SgImageReader* reader : GetReaders()) {
        if (!reader->CanRead(parts.GetExtension())) {
            continue;
        }
        accepted = true;
        // Each accepting reader gets its own newly opened file, so the reads of a reader that
        // refused leave no stream position behind for the next one.
        SgBufferedFile file(name, SgBufferedFile::READ, kFileBufferSize);
        if (!file.IsGood()) {
            TGTRACE(TGASSETMANAGER, "image file %s cannot be opened\n", name.c_str());
            // An open failure ends the walk at once, because any later reader would open the same
            // name.
            return false;
        }
        bool done = false;
        try {
            done = read(*reader, file);
        } catch (...) {
            // A reader that throws has refused the file like one that returns null.
            done = false;
        }
        if (done) {
            return true;
        }
    }
    // `accepted` separates "no reader knows this extension" from "every reader that knew it
    // refused the file".
    TGTRACE(TGASSETMANAGER, accepted ? "image file %s was refused by its readers\n" : "no image reader for %s\n",
            name.c_str());
    return false;
}

bool SgImageLoader::ReadHeader(std::string_view fileName, std::uint32_t& width, std::uint32_t& height,
                               SgPixelLayout& layout, bool& mipmapped) {
    return ReadWithReaders(fileName, [&](SgImageReader& reader, SgByteStream& file) {
        return reader.ReadHeader(file, width, height, layout, mipmapped);
    });
}

SgPointer<SgPixelData> SgImageLoader::ReadFile(std::string_view fileName, SgPixelData* reuse) {
    SgPointer<SgPixelData> result;
    // Each reader's answer overwrites `result`, so a refusal's null is replaced by the next
    // reader's result, and the last answer is returned.
    ReadWithReaders(fileName, [&](SgImageReader& reader, SgByteStream& file) {
        result = reader.ReadFile(file, reuse);
        return result != nullptr;
    });
    return result;
}

bool SgImageLoader::CanConvert(const SgPixelLayout& source, const SgPixelLayout& destination) const {
    return source == destination;
}

SgPointer<SgPixelData> SgImageLoader::Convert(SgPixelData& source, const SgPixelLayout& destination, SgPixelData* reuse,
                                              bool makeMipmaps) {
    if (!(source.GetLayout() == destination)) {
        return nullptr;
    }
    // Source and destination already share the layout here, so the source itself is the answer.
    if (reuse == &source) {
        return reuse;
    }
    // The converter runs only after the level-count and shape checks pass, because of
    // short-circuit evaluation.
    if (reuse != nullptr && reuse->GetLevelCount() <= source.GetLevelCount() &&
        reuse->HasShape(source.GetWidth(0), source.GetHeight(0), destination) &&
        SgPixelConverter::ConvertInto(*reuse, source, SgPixelConverter::kAllLevels)) {
        return reuse;
    }
    // Any other `reuse` is left alone.
    return new SgPixelData(source);
}
