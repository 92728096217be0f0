/*
 * Implements the format-independent part of every reader. ReadHeader clears the last reason, asks
 * the format's ReadImageHeader and copies its fields out only on success. Refuse and RefuseHeader
 * keep and trace a reason and return the empty result of a file read or a header read.
 */
#include "engine/geometry/image/SgImageReader.h"

#include "framework/trace/TGTrace.h"

bool SgImageReader::ReadHeader(SgByteStream& input, std::uint32_t& width, std::uint32_t& height, SgPixelLayout& layout,
                               bool& mipmapped) {
    ClearFailure();
    const std::optional<ImageHeader> header = ReadImageHeader(input);
    if (!header) {
        return false;
    }
    width = header->width;
    height = header->height;
    layout = header->layout;
    mipmapped = header->mipmapped;
    return true;
}

SgPointer<SgPixelData> SgImageReader::Refuse(std::string reason, std::string_view detail) {
    failure_ = std::move(reason);
    if (detail.empty()) {
        TGTRACE(TGASSETMANAGER, "%s: %s\n", traceName_.c_str(), failure_.c_str());
    } else {
        // "%.*s" prints exactly the view's characters, since a string_view need not end in a null
        // byte.
        TGTRACE(TGASSETMANAGER, "%s: %s (%.*s)\n", traceName_.c_str(), failure_.c_str(),
                static_cast<int>(detail.size()), detail.data());
    }
    return nullptr;
}

std::nullopt_t SgImageReader::RefuseHeader(std::string reason) {
    Refuse(std::move(reason));
    return std::nullopt;
}
