/*
 * Loads a scene file through a stream the reader owns and hands back the file's single pixel-data
 * object. A flag set for the length of each read turns away a nested read, and ReadImageHeader
 * learns the header by doing a full load.
 */
#include "engine/geometry/image/SgSceneImageReader.h"

#include "engine/core/object/SgStream.h"
#include "framework/trace/TGTrace.h"

SgSceneImageReader::SgSceneImageReader() : SgImageReader("SgSceneImageReader"), stream_(std::make_unique<SgStream>()) {}

SgSceneImageReader::~SgSceneImageReader() = default;

bool SgSceneImageReader::CanRead(std::string_view extension) const { return ExtensionIs(extension, ".scn"); }

SgPointer<SgPixelData> SgSceneImageReader::ReadFile(SgByteStream& input, SgPixelData*) {
    if (reading_) {
        TGTRACE(TGASSETMANAGER, "image scene file asked for while another one is read\n");
        return nullptr;
    }
    // The flag is cleared in the destructor, so every return below, early or not, ends the read.
    struct Reading {
        bool& flag;
        explicit Reading(bool& f) : flag(f) { flag = true; }
        ~Reading() { flag = false; }
    } reading(reading_);
    // A fresh stream for every file: nothing of an earlier file (its shared textures) stays.
    stream_ = std::make_unique<SgStream>();
    if (const SgLoadResult result = stream_->LoadFromFile(&input); !result) {
        TGTRACE(TGASSETMANAGER, "image scene file not loaded: %s %s\n", result.text.c_str(), result.detail.c_str());
        return nullptr;
    }
    SgPointer<SgPixelData> data;
    if (stream_->GetTopObjectCount() == 1) {
        data = SgDynamicCast<SgPixelData>(stream_->GetTopObject(0));
    }
    // The stream's top-object list is emptied, so the object found is held through the returned
    // pointer rather than by the stream until the next file.
    stream_->ClearTopObjects();
    if (!data) {
        TGTRACE(TGASSETMANAGER, "image scene file does not hold exactly one pixel-data object\n");
    }
    return data;
}

std::optional<SgImageReader::ImageHeader> SgSceneImageReader::ReadImageHeader(SgByteStream& input) {
    const SgPointer<SgPixelData> data = ReadFile(input, nullptr);
    if (!data) {
        return std::nullopt;
    }
    return ImageHeader{data->GetWidth(0), data->GetHeight(0), data->GetLayout(), data->GetLevelCount() > 1};
}
