#pragma once
// A rendered texture of six square faces that a renderer draws into one face at a time: the
// renderer's target for it is the face made current here. Faces are numbered as the device layer
// numbers them: 0 +x, 1 -x, 2 +y, 3 -y, 4 +z, 5 -z.

#include <cstdint>

#include "engine/core/object/SgPointer.h"
#include "engine/geometry/image/SgRenderedTexture.h"

class SgRenderer;

class SgRenderedCubeMap : public SgRenderedTexture {
    SG_DECLARE_CLASS(SgRenderedCubeMap, SgRenderedTexture)

public:
    static constexpr std::uint32_t kFaceCount = 6;

    // A cube map of `edge` x `edge` pixels a face with the preferences copied, for which `renderer`
    // has prepared its render targets. Null (traced, the renderer not asked) when the edge is 0 or
    // not a power of two or there is no renderer; null (the texture released) when the renderer
    // cannot prepare it.
    static SgPointer<SgRenderedCubeMap> Create(std::uint32_t edge, SgRenderer* renderer,
                                               const FormatPreferences& preferences);

    // The face drawn into next (0 at creation). A face outside 0..5 is refused with a trace line
    // and the current face stays.
    bool SetCurrentFace(std::uint32_t face);
    std::uint32_t GetCurrentFace() const { return currentFace_; }

private:
    explicit SgRenderedCubeMap(std::uint32_t edge) : SgRenderedTexture(edge, edge) {}

    std::uint32_t currentFace_ = 0;
};
