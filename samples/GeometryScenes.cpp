/*
 * Builds scenes of drawable geometry in code and puts their roots into a stream as top-level
 * objects, in two cases followed by a camera. Small helpers copy literal lists into owned buffers
 * and make each kind of shape with fixed vertex data. The shapes sit in separate y bands: the
 * quads at 0..1, the triangle list at 2..3, the strips at 4..7, the lines at -2..-1 and the
 * skinned strip at -5 in the combined scene. BuildSkinnedStrip generates a strip mesh with its
 * bones and distance-based weights. Each Build*Scene function makes a root, attaches shapes,
 * updates the root at time 0 and only then inserts it.
 */
#include "samples/GeometryScenes.h"

#include <memory>
#include <vector>

#include "engine/core/object/SgStream.h"
#include "engine/core/properties/SgAlphaProperty.h"
#include "engine/core/properties/SgMaterialProperty.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/shape/SgLines.h"
#include "engine/geometry/shape/SgScreenPolygon.h"
#include "engine/geometry/shape/SgTriShape.h"
#include "engine/geometry/shape/SgTriStrip.h"
#include "engine/geometry/shape/SgTriStrips.h"
#include "engine/geometry/shape/SgTriangles.h"
#include "engine/geometry/skin/SgSkinData.h"
#include "engine/geometry/skin/SgSkinInstance.h"
#include "engine/geometry/skin/SgSkinPartition.h"

namespace halvorn::samples {

namespace {

// Copies the list into a new array of exactly its length, which is the owned-buffer form the
// shape-data constructors take.
template <class T>
std::unique_ptr<T[]> GeometryArray(std::initializer_list<T> values) {
    auto array = std::make_unique<T[]>(values.size());
    std::copy(values.begin(), values.end(), array.get());
    return array;
}

// The unit quad from x to x+1 and from y 0 to 1, listed counter-clockwise starting at its
// lower-left corner (x, 0, 0).
SgGeometryData::Vectors QuadVertices(float x) {
    return GeometryArray<SgVector3>({{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}, {x, 1, 0}});
}

// The indices 0,1,2 and 0,2,3 split the quad along its diagonal from vertex 0 to vertex 2. Every
// normal is +Z, and only the fourth vertex has alpha 0.5.
SgTriShape* Quad(const char* name, float x) {
    auto* shape =
        new SgTriShape(4, QuadVertices(x), GeometryArray<SgVector3>({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}),
                       GeometryArray<SgRGBA>({{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 0.5f}}),
                       GeometryArray<SgTexCoord>({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), 2,
                       GeometryArray<std::uint16_t>({0, 1, 2, 0, 2, 3}));
    shape->SetName(name);
    return shape;
}

// Only positions and indices are given. With 3 active vertices and 1 active triangle, the first
// three vertices and the triangle 0,1,2 are the ones in use, and vertex 3 and the triangle 0,2,3
// lie beyond the active counts.
SgTriShape* DynamicQuad(const char* name, float x) {
    auto* data = new SgTriShapeDynamicData(4, QuadVertices(x), nullptr, nullptr, nullptr, 2,
                                           GeometryArray<std::uint16_t>({0, 1, 2, 0, 2, 3}));
    data->SetActiveVertexCount(3);
    data->SetActiveTriangleCount(1);
    auto* shape = new SgTriShape(data);
    shape->SetName(name);
    return shape;
}

void AddTriShapes(SgNode* root) {
    root->AttachChild(Quad("quad", 0.0f));
    root->AttachChild(DynamicQuad("dynamic quad", 2.0f));
}

void AddStrips(SgNode* root) {
    // Two triangles side by side, without indices.
    auto* trianglesData = new SgTrianglesData(
        6, GeometryArray<SgVector3>({{0, 2, 0}, {1, 2, 0}, {1, 3, 0}, {2, 2, 0}, {3, 2, 0}, {3, 3, 0}}), nullptr,
        nullptr, nullptr, 2);
    auto* triangles = new SgTriangles(trianglesData);
    triangles->SetName("triangles");
    root->AttachChild(triangles);

    // Five vertices in strip order give 5 - 2 = 3 triangles, the count passed last.
    auto* stripData =
        new SgTriStripData(5, GeometryArray<SgVector3>({{0, 4, 0}, {0, 5, 0}, {1, 4, 0}, {1, 5, 0}, {2, 4, 0}}),
                           nullptr, nullptr, nullptr, 3);
    auto* strip = new SgTriStrip(stripData);
    strip->SetName("strip");
    root->AttachChild(strip);

    // Two strips share the six vertices. Their lengths 4 and 3 add up to the 7 indices that
    // follow, and a strip of n indices gives n - 2 triangles, so 2 + 1 = 3 triangles in all.
    auto* stripsData = new SgTriStripsData(
        6, GeometryArray<SgVector3>({{0, 6, 0}, {0, 7, 0}, {1, 6, 0}, {1, 7, 0}, {2, 6, 0}, {2, 7, 0}}), nullptr,
        nullptr, nullptr, 3, 2, GeometryArray<std::uint16_t>({4, 3}),
        GeometryArray<std::uint16_t>({0, 1, 2, 3, 2, 3, 4}));
    auto* strips = new SgTriStrips(stripsData);
    strips->SetName("strips");
    root->AttachChild(strips);
}

// Three points with one colour each and per-point flags 1, 1, 0; no normals or texture coordinates
// are given.
SgLines* MakeLines() {
    auto* data = new SgLinesData(3, GeometryArray<SgVector3>({{0, -2, 0}, {1, -2, 0}, {1, -1, 0}}), nullptr,
                                 GeometryArray<SgRGBA>({{1, 1, 1, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}}), nullptr,
                                 GeometryArray<std::uint8_t>({1, 1, 0}));
    auto* lines = new SgLines(data);
    lines->SetName("lines");
    return lines;
}

// The polygon covers x 0.1 to 0.3 and y 0.1 to 0.2. Its alpha property, with blending on, is
// applied to the polygon's own property bundle rather than to a node.
SgCamera* CameraWithPolygon(SgNode* scene) {
    const SgVector3 positions[] = {{0.1f, 0.1f, 0}, {0.3f, 0.1f, 0}, {0.3f, 0.2f, 0}, {0.1f, 0.2f, 0}};
    const SgTexCoord coords[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const SgRGBA colors[] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 1}, {1, 1, 0, 1}};
    auto* polygon = new SgScreenPolygon(4, positions, coords, colors);
    auto* alpha = new SgAlphaProperty;
    alpha->SetAlphaBlending(true);
    polygon->GetPropertyBundle()->ApplyProperty(alpha);

    auto* camera = new SgCamera;
    camera->SetName("eye");
    // Looking along +x from far enough back to see every shape of the scenes.
    camera->SetLocalTranslation({-30.0f, 0.5f, 0.0f});
    SgViewFrustum frustum;
    frustum.farDistance = 100.0f;
    camera->SetFrustum(frustum);
    camera->AddScreenPolygon(polygon);
    // The camera views the scene root but is not attached under it. It is therefore updated on its
    // own here, since the root's update does not reach it.
    camera->SetScene(scene);
    camera->Update(0.0f, false);
    return camera;
}

}  // namespace

// The vertex count is 2(quads + 1) and is passed to the shape as 16 bits, so quads must be at most
// 32766. For example, quads = 3 gives 8 vertices, 18 indices and 6 triangles. The shape is created
// here and written to the reference parameter before the skin is built on it.
SgNode* BuildSkinnedStrip(std::uint16_t quads, std::uint16_t bones, SgTriShape*& shape) {
    const std::uint32_t vertexCount = 2u * (quads + 1u);
    auto vertices = std::make_unique<SgVector3[]>(vertexCount);
    auto normals = std::make_unique<SgVector3[]>(vertexCount);
    auto indices = std::make_unique<std::uint16_t[]>(6u * quads);
    // Column i holds vertex 2i at the bottom (y 0) and vertex 2i + 1 at the top (y 1), both at x =
    // i and both facing +Z.
    for (std::uint32_t i = 0; i <= quads; ++i) {
        vertices[2 * i] = {static_cast<float>(i), 0.0f, 0.0f};
        vertices[2 * i + 1] = {static_cast<float>(i), 1.0f, 0.0f};
        normals[2 * i] = normals[2 * i + 1] = {0.0f, 0.0f, 1.0f};
    }
    // Quad q joins columns q and q + 1 with a = 2q, as triangles (a, a+2, a+3) and (a, a+3, a+1).
    // For q = 1 that gives (2,4,5) and (2,5,3).
    for (std::uint32_t q = 0; q < quads; ++q) {
        const auto a = static_cast<std::uint16_t>(2 * q);
        const std::uint16_t quad[6] = {a, static_cast<std::uint16_t>(a + 2), static_cast<std::uint16_t>(a + 3),
                                       a, static_cast<std::uint16_t>(a + 3), static_cast<std::uint16_t>(a + 1)};
        std::copy(quad, quad + 6, indices.get() + 6 * q);
    }
    shape = new SgTriShape(static_cast<std::uint16_t>(vertexCount), std::move(vertices), std::move(normals), nullptr,
                           nullptr, static_cast<std::uint16_t>(2 * quads), std::move(indices));
    shape->SetName("skinned");

    auto* root = new SgNode;
    root->SetName("skin root");
    auto* data = new SgSkinData;
    std::vector<SgAVObject*> boneNodes;
    // Bones are spaced evenly from x = 0 to x = quads. With quads 3 and bones 2 the spacing is 3,
    // so the bones sit at 0 and 3; a single bone gets spacing 0 and sits at 0.
    const float spacing = bones > 1 ? static_cast<float>(quads) / static_cast<float>(bones - 1) : 0.0f;
    for (std::uint16_t b = 0; b < bones; ++b) {
        auto* bone = new SgNode;
        bone->SetName("bone");
        const float x = spacing * static_cast<float>(b);
        bone->SetLocalTranslation({x, 0.0f, 0.0f});
        root->AttachChild(bone);
        boneNodes.push_back(bone);
        SgSkinData::BoneData record;
        // skinToBone translates by -x, the inverse of the bone's own translation, so a vertex at
        // the bone's position lands at the bone's origin. The bound is centred at mid-height with
        // radius spacing + 1.
        record.skinToBone.translation = {-x, 0.0f, 0.0f};
        record.bound = SgSphereBound({0.0f, 0.5f, 0.0f}, spacing + 1.0f);
        data->Bones().push_back(record);
    }
    // Each vertex between its two nearest bones, weighted by distance.
    for (std::uint32_t v = 0; v < vertexCount; ++v) {
        // Integer division gives both vertices of a column the same x.
        const float x = static_cast<float>(v / 2);
        if (bones == 1) {
            data->Bones()[0].weights.push_back({static_cast<std::uint16_t>(v), 1.0f});
            continue;
        }
        // The position is measured in bone spacings, and lower is clamped to bones - 2 so the last
        // column still uses the last pair of bones, with t = 1. With quads 3 and bones 2, x = 1
        // gives position 1/3, so weights 2/3 for bone 0 and 1/3 for bone 1; x = 3 gives position
        // 1, lower clamped to 0 and weights 0 and 1.
        const float position = x / spacing;
        auto lower = static_cast<std::uint32_t>(position);
        if (lower >= bones - 1u) {
            lower = bones - 2u;
        }
        const float t = position - static_cast<float>(lower);
        data->Bones()[lower].weights.push_back({static_cast<std::uint16_t>(v), 1.0f - t});
        data->Bones()[lower + 1].weights.push_back({static_cast<std::uint16_t>(v), t});
    }
    // The bone nodes are listed in the same order as the bone records, so record b in the skin
    // data pairs with boneNodes[b]. The shape joins the root only after its skin instance is set.
    shape->SetSkinInstance(new SgSkinInstance(data, root, boneNodes));
    root->AttachChild(shape);
    return root;
}

void BuildTriShapeScene(SgStream& stream) {
    auto* root = new SgNode;
    root->SetName("shapes");
    AddTriShapes(root);
    root->Update(0.0f, false);
    stream.InsertTopObject(root);
}

void BuildStripScene(SgStream& stream) {
    auto* root = new SgNode;
    root->SetName("strips");
    AddStrips(root);
    root->Update(0.0f, false);
    stream.InsertTopObject(root);
}

void BuildLinesAndPolygonScene(SgStream& stream) {
    auto* root = new SgNode;
    root->SetName("lines root");
    root->AttachChild(MakeLines());
    root->Update(0.0f, false);
    stream.InsertTopObject(root);
    stream.InsertTopObject(CameraWithPolygon(root));
}

void BuildSkinScene(SgStream& stream) {
    SgTriShape* shape = nullptr;
    // Three quads and two bones, the same strip that BuildGeometryScene uses.
    SgNode* root = BuildSkinnedStrip(3, 2, shape);
    auto* partition = new SgSkinPartition;
    SgSkinInstance* skin = shape->GetSkinInstance();
    // The partition is built from the shape data, the skin data and the counts 2 and 2
    // (BuildGeometryScene passes 2 and 1). It is then stored in the skin data, which keeps it with
    // that skin.
    partition->BuildPartitions(*shape->GetShapeData(), *skin->GetSkinData(), 2, 2);
    skin->GetSkinData()->SetPartition(partition);
    root->Update(0.0f, false);
    stream.InsertTopObject(root);
}

void BuildGeometryScene(SgStream& stream) {
    auto* root = new SgNode;
    root->SetName("geometry");
    // One material on the root; it is the only property this scene attaches to a node.
    auto* material = new SgMaterialProperty;
    root->AttachProperty(material);
    AddTriShapes(root);
    AddStrips(root);
    root->AttachChild(MakeLines());
    SgTriShape* shape = nullptr;
    SgNode* skinned = BuildSkinnedStrip(3, 2, shape);
    auto* partition = new SgSkinPartition;
    partition->BuildPartitions(*shape->GetShapeData(), *shape->GetSkinInstance()->GetSkinData(), 2, 1);
    shape->GetSkinInstance()->GetSkinData()->SetPartition(partition);
    // Shifted down to y = -5, below the lines at y -2 to -1, so the skinned strip sits apart from
    // the other shapes.
    skinned->SetLocalTranslation({0.0f, -5.0f, 0.0f});
    root->AttachChild(skinned);
    root->Update(0.0f, false);
    stream.InsertTopObject(root);
    // The camera goes in after the root it views, as in BuildLinesAndPolygonScene.
    stream.InsertTopObject(CameraWithPolygon(root));
}

}  // namespace halvorn::samples
