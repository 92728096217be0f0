/*
 * Turns a stage record into device texture-stage states. The constructor and the two setters fill
 * the record from the manager's filter and clamp tables. Apply sends the texture, coordinates,
 * filters, addressing, operations and texture factor through the render state, plus the
 * environment values for bump stages, all addressed by stageIndex. Disable closes the stage chain
 * after the last stage in use.
 */
#include "engine/dx8/SgDX8TextureStage.h"

#include <algorithm>
#include <cstring>

#include "engine/dx8/SgDX8RenderState.h"
#include "engine/dx8/SgDX8TexturePipelineManager.h"

using namespace platform::d3d8;

// Runs the filter setter so the three filter fields match filter mode 0 in the table.
SgDX8TextureStage::SgDX8TextureStage() { SetFilterMode(0); }

void SgDX8TextureStage::SetClampMode(std::uint32_t clampMode) {
    // Clamp modes above 3 read row 3. addressW is not changed here.
    const auto& row = SgDX8TexturePipelineManager::kClampTable[std::min<std::uint32_t>(clampMode, 3)];
    addressU = row[0];
    addressV = row[1];
}

void SgDX8TextureStage::SetFilterMode(std::uint32_t mode) {
    // The clamped mode is stored, so filterMode never exceeds 5 even when a larger value was
    // requested.
    filterMode = std::min<std::uint32_t>(mode, 5);
    const auto& row = SgDX8TexturePipelineManager::kFilterTable[filterMode];
    magFilter = row[0];
    minFilter = row[1];
    mipFilter = row[2];
}

void SgDX8TextureStage::SetOperations(const std::uint32_t (&operations)[6]) {
    colorOp = operations[0];
    colorArg1 = operations[1];
    colorArg2 = operations[2];
    alphaOp = operations[3];
    alphaArg1 = operations[4];
    alphaArg2 = operations[5];
}

bool SgDX8TextureStage::Apply(SgDX8TexturePipelineManager& pipeline) {
    SgDX8RenderState& state = pipeline.GetRenderState();
    // The device stage comes from stageIndex, not from the stage's position in a pass, so
    // stageIndex must be set before Apply.
    const std::uint32_t n = stageIndex;
    if (texture_ != nullptr) {
        bool hasMipLevels = false;
        IDirect3DBaseTexture8* d3dTexture = pipeline.GetD3DTexture(texture_.Get(), hasMipLevels);
        state.SetTexture(n, d3dTexture);
        // Transform, coordinate index, filters and addressing are sent only when the texture
        // resolves. A null device texture leaves whatever values the render state already held for
        // this stage.
        if (d3dTexture != nullptr) {
            if (transformFlags != 0) {
                // The texture transform is not shadowed: it is set whenever a stage uses one.
                if (IDirect3DDevice8* device = pipeline.GetDevice()) {
                    device->SetTransform(D3DTS_TEXTURE(n), &matrix);
                }
            }
            state.SetTextureStageState(n, D3DTSS_TEXTURETRANSFORMFLAGS, transformFlags);
            state.SetTextureStageState(n, D3DTSS_TEXCOORDINDEX, texCoordIndex);
            // A texture without mip-map levels cannot be sampled between levels: mip-mapped
            // modes fall back to the plain filter of their magnification.
            std::uint32_t mode = filterMode;
            // Example: mode 4, row {1,1,2}, becomes mode 0, row {1,1,0}, and mode 2 becomes mode
            // 1; only the mip filter changes.
            if (!hasMipLevels) {
                if (mode == 3 || mode == 4) {
                    mode = 0;
                } else if (mode == 2 || mode == 5) {
                    mode = 1;
                }
            }
            const auto& filters = SgDX8TexturePipelineManager::kFilterTable[std::min<std::uint32_t>(mode, 5)];
            state.SetTextureStageState(n, D3DTSS_MAGFILTER, filters[0]);
            state.SetTextureStageState(n, D3DTSS_MINFILTER, filters[1]);
            state.SetTextureStageState(n, D3DTSS_MIPFILTER, filters[2]);
            state.SetTextureStageState(n, D3DTSS_ADDRESSU, addressU);
            const bool independent = (pipeline.GetFlags() & SgDX8TexturePipelineManager::kIndependentUV) != 0;
            // Without independent U/V addressing, V gets addressU as well, so clamp mode 1 ({3,1})
            // sends 3 for both.
            state.SetTextureStageState(n, D3DTSS_ADDRESSV, independent ? addressV : addressU);
        }
    } else {
        state.SetTexture(n, nullptr);
    }
    state.SetTextureStageState(n, D3DTSS_COLOROP, colorOp);
    state.SetTextureStageState(n, D3DTSS_COLORARG1, colorArg1);
    state.SetTextureStageState(n, D3DTSS_COLORARG2, colorArg2);
    state.SetTextureStageState(n, D3DTSS_ALPHAOP, alphaOp);
    state.SetTextureStageState(n, D3DTSS_ALPHAARG1, alphaArg1);
    state.SetTextureStageState(n, D3DTSS_ALPHAARG2, alphaArg2);
    // The texture factor is a device-wide render state, so when several stages are applied in
    // order, the last one's factor is the one that draws.
    state.SetRenderState(D3DRS_TEXTUREFACTOR, textureFactor);
    if (bump) {
        // Bump-environment values are floats, but stage states take a 32-bit word, so the float's
        // bit pattern is copied rather than converted.
        const auto bits = [](float value) {
            std::uint32_t word = 0;
            static_assert(sizeof(word) == sizeof(value));
            std::memcpy(&word, &value, sizeof(word));
            return word;
        };
        state.SetTextureStageState(n, D3DTSS_BUMPENVMAT00, bits(bumpMatrix[0][0]));
        state.SetTextureStageState(n, D3DTSS_BUMPENVMAT01, bits(bumpMatrix[0][1]));
        state.SetTextureStageState(n, D3DTSS_BUMPENVMAT10, bits(bumpMatrix[1][0]));
        state.SetTextureStageState(n, D3DTSS_BUMPENVMAT11, bits(bumpMatrix[1][1]));
        state.SetTextureStageState(n, D3DTSS_BUMPENVLSCALE, bits(luminanceScale));
        state.SetTextureStageState(n, D3DTSS_BUMPENVLOFFSET, bits(luminanceOffset));
    }
    return true;
}

// Only the texture and the two operations change; the arguments and other states of that stage
// stay as last set.
void SgDX8TextureStage::Disable(std::uint32_t stage, SgDX8TexturePipelineManager& pipeline) {
    SgDX8RenderState& state = pipeline.GetRenderState();
    state.SetTexture(stage, nullptr);
    state.SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
    state.SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}
