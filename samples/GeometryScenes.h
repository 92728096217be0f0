#pragma once
// Scenes of drawable geometry built in code, for the scene writer, the tests and the benchmarks:
// each puts its top-level objects into a stream, whose save path writes the file.

#include <cstdint>

class SgNode;
class SgSkinData;
class SgStream;
class SgTriShape;

namespace halvorn::samples {

// An indexed triangle shape (a unit quad of two triangles with normals, colours and one texture
// set) and a shape over dynamic data with 3 of its 4 vertices and 1 of its 2 triangles active.
void BuildTriShapeScene(SgStream& stream);
// A non-indexed triangle list, one strip and a set of two indexed strips.
void BuildStripScene(SgStream& stream);
// A polyline shape, and a camera holding a textured, coloured screen polygon with an alpha
// property.
void BuildLinesAndPolygonScene(SgStream& stream);
// A skinned mesh under a root node with two bone nodes, its skin data (with partitions of two
// bones) and skin instance.
void BuildSkinScene(SgStream& stream);
// Every kind above under one root node, and the camera.
void BuildGeometryScene(SgStream& stream);

// A strip of `quads` quads along x (2 x quads triangles), skinned by `bones` bones along the
// strip: each vertex is weighted between its two nearest bones (weights summing to 1). The root
// node holds the bone nodes and the shape; the shape is returned through `shape`.
SgNode* BuildSkinnedStrip(std::uint16_t quads, std::uint16_t bones, SgTriShape*& shape);

}  // namespace halvorn::samples
