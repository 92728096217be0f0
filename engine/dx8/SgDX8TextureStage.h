#pragma once
// One device texture stage as a full set of stage states: texture, operations, coordinates,
// addressing, filters, texture transform, texture factor and bump-environment values. A pass
// places stages by position; the stage's kind picks its operations and the blend of the pass it
// starts.

#include <cstdint>

#include "engine/core/object/SgPointer.h"
#include "engine/geometry/image/SgTexture.h"
#include "platform/d3d8/D3D8.h"

class SgObject;
class SgDX8TexturePipelineManager;

class SgDX8TextureStage {
public:
    // Stage kinds (operations and pass blends per kind live in the pipeline manager).
    enum Kind : std::uint32_t {
        KIND_ADD = 0,             // glow, projected lights, environment, clip stage of a shadow
        KIND_DECAL = 1,           // decals, fog
        KIND_MODULATE = 2,        // base, dark, gloss, projected shadows, clip stage of a light
        KIND_DETAIL = 3,          // detail map (never first)
        KIND_TESTED_BASE = 4,     // base re-applied in a shadow pass of an alpha-tested object
        KIND_TESTED_SHADOW = 5,   // first shadow after a kind-4 base (never first)
        KIND_BLENDED_BASE = 6,    // base re-applied in a shadow pass of an alpha-blended object
        KIND_BLENDED_SHADOW = 7,  // first shadow after a kind-6 base (never first)
        KIND_BUMP = 8,            // bump map
        KIND_DEFAULT = 9,         // a new record (never first)
        KIND_COUNT = 10,
    };

    // A new record: stage 0, no texture, select texture for colour and alpha, coordinate set 0,
    // clamp in U, V and W, nearest filtering, no texture transform, white texture factor, uses the
    // diffuse colour, kind 9, no bump.
    SgDX8TextureStage();

    // Sends every state of the stage through the render state's filter, for the device stage
    // numbered `stageIndex`. A texture that yields no device texture leaves the stage unbound and
    // its operations as set. Always true.
    bool Apply(SgDX8TexturePipelineManager& pipeline);
    // Unbinds the texture of device stage `stage` and disables its colour and alpha operations.
    static void Disable(std::uint32_t stage, SgDX8TexturePipelineManager& pipeline);

    // Replaces the counted texture reference.
    void SetTexture(SgTexture* texture) { texture_ = texture; }
    SgTexture* GetTexture() const { return texture_.Get(); }
    // Fills the addressing from a clamp mode (0 to 3) and the filters from a filter mode (0 to 5);
    // values outside the tables take the last entry.
    void SetClampMode(std::uint32_t clampMode);
    void SetFilterMode(std::uint32_t filterMode);
    // The six operation values: colour operation, arguments 1 and 2, alpha operation, arguments 1
    // and 2.
    void SetOperations(const std::uint32_t (&operations)[6]);

    std::uint32_t stageIndex = 0;
    std::uint32_t colorOp = platform::d3d8::D3DTOP_SELECTARG1;
    std::uint32_t colorArg1 = platform::d3d8::D3DTA_TEXTURE;
    std::uint32_t colorArg2 = platform::d3d8::D3DTA_CURRENT;
    std::uint32_t alphaOp = platform::d3d8::D3DTOP_SELECTARG1;
    std::uint32_t alphaArg1 = platform::d3d8::D3DTA_TEXTURE;
    std::uint32_t alphaArg2 = platform::d3d8::D3DTA_DIFFUSE;
    std::uint32_t texCoordIndex = 0;
    std::uint32_t addressU = 3;
    std::uint32_t addressV = 3;
    std::uint32_t addressW = 3;
    std::uint32_t filterMode = 0;
    std::uint32_t magFilter = 1;
    std::uint32_t minFilter = 1;
    std::uint32_t mipFilter = 0;
    std::uint32_t transformFlags = 0;
    platform::d3d8::D3DMATRIX matrix{{}};
    std::uint32_t textureFactor = 0xFFFFFFFF;
    bool usesDiffuse = true;
    std::uint32_t kind = KIND_DEFAULT;
    bool bump = false;
    float bumpMatrix[2][2] = {{0.0f, 0.0f}, {0.0f, 0.0f}};
    float luminanceScale = 1.0f;
    float luminanceOffset = 0.0f;
    // The engine object the stage was made from (a texture map or a texture effect); not owned.
    const void* source = nullptr;

private:
    SgPointer<SgTexture> texture_;
};
