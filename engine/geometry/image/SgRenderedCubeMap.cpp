/*
 * Makes rendered cube maps through a renderer and keeps which of the six faces is drawn into next.
 * Create refuses bad edges before any texture is made, and SetCurrentFace only stores the face for
 * the renderer to read.
 */
#include "engine/geometry/image/SgRenderedCubeMap.h"

#include <bit>

#include "engine/core/scene/SgRenderer.h"
#include "framework/trace/TGTrace.h"

SgPointer<SgRenderedCubeMap> SgRenderedCubeMap::Create(std::uint32_t edge, SgRenderer* renderer,
                                                       const FormatPreferences& preferences) {
    // std::has_single_bit is false for 0, so an edge of 0 is refused here as well.
    if (!std::has_single_bit(edge)) {
        TGTRACE(TGASSETMANAGER, "a rendered cube map's edge of %u is not a power of two\n", edge);
        return nullptr;
    }
    if (renderer == nullptr) {
        return nullptr;
    }
    SgPointer<SgRenderedCubeMap> cubeMap = new SgRenderedCubeMap(edge);
    cubeMap->SetPreferences(preferences);
    if (!renderer->CreateRenderedCubeMapData(cubeMap)) {
        return nullptr;  // the cube map goes with the last reference
    }
    return cubeMap;
}

bool SgRenderedCubeMap::SetCurrentFace(std::uint32_t face) {
    if (face >= kFaceCount) {
        TGTRACE(TGASSETMANAGER, "a rendered cube map has no face %u\n", face);
        return false;
    }
    currentFace_ = face;
    return true;
}
