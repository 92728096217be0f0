#pragma once
// MeshBuilder: builds the lit, textured, coloured triangle meshes of the sample game content in
// code: vertices with normals, texture coordinates and (once a colour is set) colours, and a few
// solids made of faces (boxes, prisms, cones, spheres, fins, plates), each wound with its outward
// side in front.

#include <cstdint>
#include <vector>

#include "engine/core/math/SgRGBA.h"
#include "engine/core/math/SgVector3.h"
#include "engine/geometry/shape/SgTexCoord.h"

class SgTriShape;

namespace halvorn::samples {

class MeshBuilder {
public:
    // Vertex colour of the vertices added before the first SetColor.
    static constexpr SgRGBA kWhite{1.0f, 1.0f, 1.0f, 1.0f};

    // The colour given to the vertices added from now on. A mesh built without it carries no
    // vertex colours, so that its material colours it even where an inherited vertex-colour
    // property takes a colour from the vertices (a mission's scene root takes the emission).
    void SetColor(const SgRGBA& color) {
        color_ = color;
        colored_ = true;
    }
    // Adds one vertex; its index.
    std::uint16_t AddVertex(const SgVector3& position, const SgVector3& normal, const SgTexCoord& uv);
    // Adds a triangle whose front is the side (b - a) x (c - b) points to.
    void AddTriangle(std::uint16_t a, std::uint16_t b, std::uint16_t c);
    // A flat quad a, b, c, d (in order round its front) with the texture's corners on it.
    void AddQuad(const SgVector3& a, const SgVector3& b, const SgVector3& c, const SgVector3& d);

    // A box from `low` to `high`, texture repeated `tiles` times across each face.
    void AddBox(const SgVector3& low, const SgVector3& high, float tiles = 1.0f);
    // A prism along x from x0 to x1 whose cross-sections are regular polygons of `sides` sides and
    // radii r0 and r1 (a cone when one is 0), around the axis through (y, z) = `centre`; ends capped.
    void AddTube(float x0, float x1, float r0, float r1, int sides, float centreY = 0.0f, float centreZ = 0.0f);
    // A sphere of `rings` x `segments` faces, smooth normals.
    void AddSphere(const SgVector3& centre, float radius, int rings, int segments);
    // A flat two-sided fin: the triangle a, b, c with thickness (a front and a back face).
    void AddFin(const SgVector3& a, const SgVector3& b, const SgVector3& c);

    // Repeats the texture: every texture coordinate added so far is multiplied by (su, sv).
    void ScaleTexture(float su, float sv);
    // Replaces every position added so far by move(position); normals stay.
    void MovePositions(SgVector3 (*move)(const SgVector3&));
    // Turns every face added so far inside out (for a sky seen from within): the winding of each
    // triangle and every normal are reversed.
    void FlipFaces();

    std::uint16_t GetVertexCount() const { return static_cast<std::uint16_t>(positions_.size()); }
    std::uint16_t GetTriangleCount() const { return static_cast<std::uint16_t>(triangles_.size() / 3); }
    // A new shape over copies of everything added, named `name`.
    SgTriShape* Build(const char* name) const;

private:
    std::vector<SgVector3> positions_;
    std::vector<SgVector3> normals_;
    std::vector<SgTexCoord> uvs_;
    std::vector<SgRGBA> colors_;
    std::vector<std::uint16_t> triangles_;
    SgRGBA color_ = kWhite;
    bool colored_ = false;
};

}  // namespace halvorn::samples
