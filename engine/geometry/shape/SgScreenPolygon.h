#pragma once
// A 2D overlay polygon in screen space. Not a scene-graph object: a camera keeps it in its
// screen-polygon list and it draws itself straight through the renderer after the scene, under a
// property bundle of its own.

#include <cstdint>
#include <memory>

#include "engine/core/math/SgRGBA.h"
#include "engine/core/math/SgVector3.h"
#include "engine/core/object/SgObject.h"
#include "engine/core/object/SgPointer.h"
#include "engine/geometry/shape/SgTexCoord.h"

class SgPropertyBundle;
class SgRenderer;

class SgScreenPolygon : public SgObject {
    SG_DECLARE_CLASS(SgScreenPolygon, SgObject)

public:
    // No vertices, a default property bundle (the stream's create path).
    SgScreenPolygon();
    // Copies the given arrays (texture coordinates and colours may be null) and makes a default
    // property bundle.
    SgScreenPolygon(std::uint16_t vertexCount, const SgVector3* positions, const SgTexCoord* texCoords,
                    const SgRGBA* colors);
    ~SgScreenPolygon() override;

    std::uint16_t GetVertexCount() const { return vertexCount_; }
    const SgVector3* GetVertices() const { return vertices_.get(); }
    const SgTexCoord* GetTextures() const { return texCoords_.get(); }
    const SgRGBA* GetColors() const { return colors_.get(); }
    SgPropertyBundle* GetPropertyBundle() const { return bundle_.Get(); }
    // The arrays for rewriting in place (null where the polygon has none): screen overlays that
    // move every frame change their corners and colours without making a new polygon.
    SgVector3* GetVerticesForWrite() { return vertices_.get(); }
    SgTexCoord* GetTexturesForWrite() { return texCoords_.get(); }
    SgRGBA* GetColorsForWrite() { return colors_.get(); }

    // The bundle becomes the renderer's property state, its effect state is cleared, and the
    // polygon goes to the renderer's DrawScreenPolygon.
    void Draw(SgRenderer& renderer);

    // --- Engine object operations ---
    // A new polygon over copies of the arrays, sharing this one's properties.
    SgObject* CreateClone() override;
    // Record after the SgObject part: vertex count (u16), positions, texture presence (u32) and
    // coordinates, colour presence (u32) and colours, property count (u32) and link ids.
    void LoadFromStream(SgStream& stream) override;
    // Each property goes into the slot of its own kind; of two of one kind, the first listed wins.
    void LinkFromStream(SgStream& stream) override;
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // Equal arrays and the same property object in each slot.
    bool IsEqualTo(const SgObject* other) const override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    std::uint16_t vertexCount_ = 0;
    std::unique_ptr<SgVector3[]> vertices_;
    std::unique_ptr<SgTexCoord[]> texCoords_;
    std::unique_ptr<SgRGBA[]> colors_;
    SgPointer<SgPropertyBundle> bundle_;
};
