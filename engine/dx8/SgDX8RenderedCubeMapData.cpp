/*
 * Builds and tears down the Direct3D data behind a rendered cube map: one render-target cube
 * texture of a single level, and a render-target record per face that holds that face's colour
 * surface and a reference to one shared 16-bit depth surface. Create checks the edge and picks a
 * format from the cube rows of the renderer's format table. It then fills every face and hands
 * ownership to the cube map's renderer data chain. The renderer draws through whichever face the
 * cube map marks current, and the destructor moves the renderer off any face before the surfaces
 * are released.
 */
#include "engine/dx8/SgDX8RenderedCubeMapData.h"

#include <bit>
#include <cstdio>

#include "engine/dx8/SgDX8ErrorName.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/dx8/SgDX8TextureFormatTable.h"
#include "engine/dx8/SgDX8Trace.h"

using namespace platform::d3d8;

SgDX8RenderedCubeMapData* SgDX8RenderedCubeMapData::Create(SgRenderedCubeMap* cubeMap, SgDX8Renderer* renderer) {
    if (cubeMap == nullptr || renderer == nullptr || renderer->GetDevice() == nullptr) {
        return nullptr;
    }
    IDirect3DDevice8* device = renderer->GetDevice();
    const SgDX8TextureFormatTable& table = renderer->GetTextureFormats();
    // Until it is appended, the unique_ptr owns the data, so each early return below deletes the
    // partly made data.
    auto data = std::unique_ptr<SgDX8RenderedCubeMapData>(new SgDX8RenderedCubeMapData(cubeMap, renderer));

    // The cube texture: its edge is the cube map's width.
    const std::uint32_t edge = cubeMap->GetWidth();
    // The edge must be a power of two: 256 passes, while 0 and 384 fail and nothing is made.
    if (!std::has_single_bit(edge)) {
        char text[128];
        std::snprintf(text, sizeof text, "SgDX8RenderedCubeMapData::CreateSurf> edge %u is not a power of two", edge);
        SgDX8Trace(text);
        return nullptr;
    }
    const std::int32_t entry =
        table.ChooseRenderTargetEntry(SgDX8TextureFormatTable::kRenderTargetCubeMap, cubeMap->GetAlphaPreference());
    if (entry == SgDX8TextureFormatTable::kNone) {
        return nullptr;
    }
    const SgDX8PixelFormat& format =
        *table.Get(SgDX8TextureFormatTable::kRenderTargetCubeMap, static_cast<std::uint32_t>(entry));
    IDirect3DCubeTexture8* cube = nullptr;
    HRESULT result =
        device->CreateCubeTexture(edge, 1, D3DUSAGE_RENDERTARGET, format.GetD3DFormat(), D3DPOOL_DEFAULT, &cube);
    if (Failed(result) || cube == nullptr) {
        SgDX8TraceResult("SgDX8RenderedCubeMapData::CreateSurf> Failed CreateImageSurface - %s", result);
        return nullptr;
    }
    data->d3dTexture_ = cube;
    data->SetFormat(format, edge, edge, 1);

    // The faces share one depth surface of a fixed format; a target without depth still draws,
    // so its result is not examined.
    IDirect3DSurface8* depth = nullptr;
    device->CreateDepthStencilSurface(edge, edge, D3DFMT_D16, D3DMULTISAMPLE_NONE, &depth);
    for (std::uint32_t face = 0; face < SgRenderedCubeMap::kFaceCount; ++face) {
        auto record = std::make_unique<SgDX8RenderTarget>();
        record->width = edge;
        record->height = edge;
        record->pixelFormat = std::make_unique<SgDX8PixelFormat>(format);
        if (depth != nullptr) {
            // Each face takes its own reference, so the surface created with one reference holds
            // one per face plus the creator's until the release after the loop.
            depth->AddRef();
            record->depth = depth;
        }
        // The face index is used directly as the Direct3D face enumerator, so face 0 is positive
        // X; the surface reference obtained here belongs to the record.
        result = cube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), 0, &record->color);
        if (Failed(result) || record->color == nullptr) {
            SgDX8TraceResult("SgDX8Renderer::CreateRenderedTextureRendererData> FAILED- GetSurfaceLevel - %s", result);
            // A face without colour keeps its record, so every face slot is filled and only that
            // face's colour is missing.
            record->color = nullptr;
        }
        data->faces_[face] = std::move(record);
    }
    if (depth != nullptr) {
        depth->Release();  // the records hold it
    }
    SgDX8RenderedCubeMapData* made = data.get();
    SgDX8RendererData::Append(*cubeMap, std::move(data));
    return made;
}

// Runs before the base destructor, so the faces and their surfaces go before the cube texture is
// released there.
SgDX8RenderedCubeMapData::~SgDX8RenderedCubeMapData() {
    // A face that is the current target must not outlive its surfaces in the renderer's or the
    // device's hands: the back buffer takes over first.
    for (std::unique_ptr<SgDX8RenderTarget>& face : faces_) {
        if (face == nullptr) {
            continue;
        }
        if (renderer_ != nullptr) {
            renderer_->LeaveRenderTarget(face.get());
        }
        face->ReleaseSurfaces();
        face.reset();
    }
}

SgDX8RenderTarget* SgDX8RenderedCubeMapData::GetRenderTargetRecord() {
    // The cast holds because the constructor only accepts an SgRenderedCubeMap; the index is
    // whatever face the cube map has selected, and after Create every slot has a record.
    const auto* cubeMap = static_cast<const SgRenderedCubeMap*>(texture_);
    return faces_[cubeMap->GetCurrentFace()].get();
}
