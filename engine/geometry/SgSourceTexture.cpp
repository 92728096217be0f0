/*
 * Stores the image file name and reports the texture size, preferring renderer data over level 0
 * of the in-memory pixel data.
 */
#include "engine/geometry/SgSourceTexture.h"

void SgSourceTexture::SetFileName(const char* name) {
    if (name != nullptr) {
        fileName_ = std::string(name);
    } else {
        // A null name clears the optional, so GetFileName returns null afterwards.
        fileName_.reset();
    }
}

std::uint32_t SgSourceTexture::GetWidth() const {
    if (const RendererData* data = GetRendererData()) {
        return data->GetWidth();
    }
    return pixelData_ ? pixelData_->GetWidth(0) : 0;
}

std::uint32_t SgSourceTexture::GetHeight() const {
    if (const RendererData* data = GetRendererData()) {
        return data->GetHeight();
    }
    return pixelData_ ? pixelData_->GetHeight(0) : 0;
}
