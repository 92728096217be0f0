/*
 * Turns a blit source's image into a Direct3D system-memory surface in the back buffer's format
 * and attaches it to the source as renderer data. Create picks the pixels (the file, or else the
 * source's own pixel data), converts them, creates and fills the surface, and then hands ownership
 * to the source. PurgeAll drops this renderer's data from every source on the global list. The
 * destructor releases the surface.
 */
#include "engine/dx8/SgDX8BltSourceData.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "engine/dx8/SgDX8ErrorName.h"
#include "engine/dx8/SgDX8PixelFormat.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/dx8/SgDX8Trace.h"
#include "engine/geometry/image/SgImageLoader.h"

using namespace platform::d3d8;

SgDX8BltSourceData* SgDX8BltSourceData::Create(SgBltSource* source, SgDX8Renderer* renderer) {
    // The back buffer's pixel format decides both the conversion and the surface format, so Create
    // needs it as well as a device.
    if (source == nullptr || renderer == nullptr || renderer->GetDevice() == nullptr ||
        renderer->GetBackBuffer().pixelFormat == nullptr) {
        return nullptr;
    }
    SgImageLoader* loader = SgImageLoader::GetCurrent();
    SgPointer<SgPixelData> pixels;
    // The file is read only when the source names one, and a failed read falls back to the pixel
    // data.
    if (source->GetFileName() != nullptr && !source->GetPlatformFileName().empty()) {
        pixels = loader->ReadFile(source->GetPlatformFileName(), nullptr);
    }
    if (pixels == nullptr) {
        pixels = source->GetPixelData();
    }
    if (pixels == nullptr || pixels->GetLevelCount() == 0) {
        return nullptr;
    }
    const SgDX8PixelFormat& format = *renderer->GetBackBuffer().pixelFormat;
    SgPointer<SgPixelData> converted = loader->Convert(*pixels, format.GetLayout(), nullptr, false);
    // A pixel size of zero would make every row zero bytes long.
    if (converted == nullptr || converted->GetBytesPerPixel() == 0) {
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it.
    auto data = std::unique_ptr<SgDX8BltSourceData>(new SgDX8BltSourceData(source, renderer));
    data->width_ = pixels->GetWidth();
    data->height_ = pixels->GetHeight();

    IDirect3DDevice8* device = renderer->GetDevice();
    HRESULT result = device->CreateImageSurface(data->width_, data->height_, format.GetD3DFormat(), &data->surface_);
    if (Failed(result) || data->surface_ == nullptr) {
        data->surface_ = nullptr;
        SgDX8TraceResult("SgDX8BltSourceData::CreateSurf> Failed CreateImageSurface - %s", result);
    } else {
        D3DSURFACE_DESC desc;
        D3DLOCKED_RECT locked;
        // The description supplies the surface height that bounds the rows copied.
        if (Failed(result = data->surface_->GetDesc(&desc))) {
            SgDX8TraceResult("SgDX8BltSourceData::CreateSurf> Failed GetDesc - %s", result);
            data->surface_->Release();
            data->surface_ = nullptr;
        } else if (Failed(result = data->surface_->LockRect(&locked, nullptr, 0))) {
            SgDX8TraceResult("SgDX8BltSourceData::CreateSurf> Failed LockRect - %s", result);
            data->surface_->Release();
            data->surface_ = nullptr;
        } else {
            const std::span<const std::uint8_t> bytes = converted->GetLevelPixels(0);
            const std::uint32_t rowSize = converted->GetBytesPerPixel() * converted->GetWidth();
            const auto pitch = static_cast<std::uint32_t>(locked.Pitch);
            // In the converted image the rows are packed rowSize apart, while on the surface they
            // are pitch apart. Each copy takes the smaller of the two, so padding at the end of a
            // surface row is left as it is. Example: 100 pixels at 4 bytes make rows of 400 bytes;
            // with a pitch of 512, each row copies 400 bytes and the next row starts 512 bytes
            // further on.
            const std::uint32_t rows = std::min(desc.Height, converted->GetHeight());
            for (std::uint32_t row = 0; row < rows; ++row) {
                std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + static_cast<std::size_t>(row) * pitch,
                            bytes.data() + static_cast<std::size_t>(row) * rowSize, std::min(rowSize, pitch));
            }
            data->surface_->UnlockRect();
        }
    }
    // The raw pointer is taken before ownership moves into the source.
    SgDX8BltSourceData* made = data.get();
    source->SetRendererData(std::move(data));
    return made;
}

void SgDX8BltSourceData::PurgeAll() {
    for (SgBltSource* source = SgBltSource::GetListHead(); source != nullptr; source = source->GetListNext()) {
        // Only data of this renderer type is removed; other renderers' data stays on the source.
        if (dynamic_cast<SgDX8BltSourceData*>(source->GetRendererData()) != nullptr) {
            source->SetRendererData(nullptr);
        }
    }
}

SgDX8BltSourceData::~SgDX8BltSourceData() {
    // The surface holds the one reference that CreateImageSurface returned.
    if (surface_ != nullptr) {
        surface_->Release();
    }
}
