/*
 * Gathers a mesh piece by piece and hands it to the engine as an SgTriShape. Each Add call appends
 * vertices (position, normal, texture coordinate and the builder's current colour) and index
 * triples to shared lists, so earlier and later pieces land in one shape. ScaleTexture,
 * MovePositions and FlipFaces rework everything added so far, so they touch only the pieces added
 * before them. Build then copies the lists into new arrays for the shape and leaves the builder as
 * it is.
 */
#include "samples/game/MeshBuilder.h"

#include <cmath>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "engine/core/math/SgVec3.h"
#include "engine/geometry/shape/SgTriShape.h"

namespace halvorn::samples {

namespace {

constexpr float kTwoPi = 6.2831853f;

SgVector3 Sub(const SgVector3& a, const SgVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// The cross of (b - a) and (c - b), made unit length: it points to the side from which a, b, c run
// counter-clockwise.
SgVector3 FaceNormal(const SgVector3& a, const SgVector3& b, const SgVector3& c) {
    SgVector3 n = SgVec3::Cross(Sub(b, a), Sub(c, b));
    SgVec3::Normalize(n);
    return n;
}

}  // namespace

std::uint16_t MeshBuilder::AddVertex(const SgVector3& position, const SgVector3& normal, const SgTexCoord& uv) {
    // Indices are 16-bit, and this check runs before the push, so the highest index handed out is
    // 65534; a piece that would pass the limit throws partway, leaving the vertices it already
    // added.
    if (positions_.size() >= 0xFFFF) {
        throw std::length_error("a shape holds at most 65535 vertices");
    }
    positions_.push_back(position);
    normals_.push_back(normal);
    uvs_.push_back(uv);
    colors_.push_back(color_);
    return static_cast<std::uint16_t>(positions_.size() - 1);
}

void MeshBuilder::AddTriangle(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
    triangles_.insert(triangles_.end(), {a, b, c});
}

// The normal comes from a, b and c alone, so d should lie in their plane; the split runs along a
// to c, and both halves keep the same winding.
void MeshBuilder::AddQuad(const SgVector3& a, const SgVector3& b, const SgVector3& c, const SgVector3& d) {
    const SgVector3 n = FaceNormal(a, b, c);
    const std::uint16_t ia = AddVertex(a, n, {0.0f, 1.0f});
    const std::uint16_t ib = AddVertex(b, n, {1.0f, 1.0f});
    const std::uint16_t ic = AddVertex(c, n, {1.0f, 0.0f});
    const std::uint16_t id = AddVertex(d, n, {0.0f, 0.0f});
    AddTriangle(ia, ib, ic);
    AddTriangle(ia, ic, id);
}

// The corners of each face are listed so that FaceNormal points outward, given low below high on
// every axis. For the +x face, b - a is (0, y1 - y0, 0) and c - b is (0, 0, z1 - z0), whose cross
// is along +x. Each face gets its own four vertices, so the edges stay sharp; `tiles` repeats the
// texture that many times across every face.
void MeshBuilder::AddBox(const SgVector3& low, const SgVector3& high, float tiles) {
    const float x0 = low.x, y0 = low.y, z0 = low.z, x1 = high.x, y1 = high.y, z1 = high.z;
    const SgVector3 faces[6][4] = {
        {{x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}},  // +x
        {{x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {x0, y0, z0}},  // -x
        {{x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}},  // +y
        {{x0, y0, z1}, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}},  // -y
        {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}},  // +z
        {{x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}},  // -z
    };
    for (const auto& f : faces) {
        const SgVector3 n = FaceNormal(f[0], f[1], f[2]);
        const std::uint16_t a = AddVertex(f[0], n, {0.0f, tiles});
        const std::uint16_t b = AddVertex(f[1], n, {tiles, tiles});
        const std::uint16_t c = AddVertex(f[2], n, {tiles, 0.0f});
        const std::uint16_t d = AddVertex(f[3], n, {0.0f, 0.0f});
        AddTriangle(a, b, c);
        AddTriangle(a, c, d);
    }
}

void MeshBuilder::AddTube(float x0, float x1, float r0, float r1, int sides, float centreY, float centreZ) {
    const auto ring = [&](float x, float r, int i) {
        const float angle = kTwoPi * static_cast<float>(i) / static_cast<float>(sides);
        return SgVector3{x, centreY + r * std::cos(angle), centreZ + r * std::sin(angle)};
    };
    for (int i = 0; i < sides; ++i) {
        const SgVector3 a = ring(x0, r0, i);
        const SgVector3 b = ring(x1, r1, i);
        const SgVector3 c = ring(x1, r1, i + 1);
        const SgVector3 d = ring(x0, r0, i + 1);
        const float u0 = static_cast<float>(i) / static_cast<float>(sides);
        const float u1 = static_cast<float>(i + 1) / static_cast<float>(sides);
        // Faces turn outward: round the axis from +y towards +z, seen from outside.
        const SgVector3 n = r0 > 0.0f || r1 > 0.0f ? FaceNormal(a, d, c) : SgVector3{0.0f, 1.0f, 0.0f};
        // Both ends open: a four-sided strip with its own vertices, so each side is shaded flat.
        if (r0 > 0.0f && r1 > 0.0f) {
            const std::uint16_t ia = AddVertex(a, n, {u0, 1.0f});
            const std::uint16_t ib = AddVertex(b, n, {u0, 0.0f});
            const std::uint16_t ic = AddVertex(c, n, {u1, 0.0f});
            const std::uint16_t id = AddVertex(d, n, {u1, 1.0f});
            AddTriangle(ia, id, ic);
            AddTriangle(ia, ic, ib);
        } else if (r0 > 0.0f) {
            // The far end has no radius: one triangle per side runs to a tip on the axis at x1.
            const SgVector3 tip{x1, centreY, centreZ};
            const SgVector3 m = FaceNormal(a, d, tip);
            AddTriangle(AddVertex(a, m, {u0, 1.0f}), AddVertex(d, m, {u1, 1.0f}), AddVertex(tip, m, {0.5f, 0.0f}));
        } else if (r1 > 0.0f) {
            // The near end has no radius: the tip sits at x0. If neither radius is above zero, no
            // sides and no caps are added.
            const SgVector3 tip{x0, centreY, centreZ};
            const SgVector3 m = FaceNormal(tip, c, b);
            AddTriangle(AddVertex(tip, m, {0.5f, 1.0f}), AddVertex(c, m, {u1, 0.0f}), AddVertex(b, m, {u0, 0.0f}));
        }
    }
    // End caps, facing -x at x0 and +x at x1.
    for (const auto& [x, r, facing] : {std::tuple{x0, r0, -1.0f}, std::tuple{x1, r1, 1.0f}}) {
        // An end without a radius is closed by the cone's tip instead of a cap.
        if (r <= 0.0f) {
            continue;
        }
        const SgVector3 n{facing, 0.0f, 0.0f};
        // The cap gets its own centre and rim vertices with an axis normal, separate from the
        // side's, so the rim stays a hard edge.
        const std::uint16_t centre = AddVertex({x, centreY, centreZ}, n, {0.5f, 0.5f});
        std::vector<std::uint16_t> rim;
        for (int i = 0; i < sides; ++i) {
            const float angle = kTwoPi * static_cast<float>(i) / static_cast<float>(sides);
            rim.push_back(AddVertex(ring(x, r, i), n, {0.5f + 0.5f * std::cos(angle), 0.5f + 0.5f * std::sin(angle)}));
        }
        for (int i = 0; i < sides; ++i) {
            const std::uint16_t a = rim[static_cast<std::size_t>(i)];
            const std::uint16_t b = rim[static_cast<std::size_t>((i + 1) % sides)];
            // The two caps face opposite ways, so the -x cap winds its fan the other way round.
            if (facing > 0.0f) {
                AddTriangle(centre, a, b);
            } else {
                AddTriangle(centre, b, a);
            }
        }
    }
}

// A grid of (rings + 1) x (segments + 1) shared vertices with smooth normals; each pole and the
// seam repeat once per column so u runs from 0 to 1 without wrapping. With 16 rings and 24
// segments that is 17 x 25 = 425 vertices and 768 triangles.
void MeshBuilder::AddSphere(const SgVector3& centre, float radius, int rings, int segments) {
    // Where this sphere's vertices start, so `at` finds them after any earlier pieces.
    const std::uint16_t first = GetVertexCount();
    for (int r = 0; r <= rings; ++r) {
        const float polar = 3.1415927f * static_cast<float>(r) / static_cast<float>(rings);
        for (int s = 0; s <= segments; ++s) {
            const float azimuth = kTwoPi * static_cast<float>(s) / static_cast<float>(segments);
            // Polar angle 0 is +y, so ring 0 is the top and v grows downward.
            const SgVector3 n{std::sin(polar) * std::cos(azimuth), std::cos(polar),
                              std::sin(polar) * std::sin(azimuth)};
            AddVertex({centre.x + radius * n.x, centre.y + radius * n.y, centre.z + radius * n.z}, n,
                      {static_cast<float>(s) / static_cast<float>(segments),
                       static_cast<float>(r) / static_cast<float>(rings)});
        }
    }
    const auto at = [&](int r, int s) { return static_cast<std::uint16_t>(first + r * (segments + 1) + s); };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < segments; ++s) {
            // From the top down and round from +x towards +z: this order faces outward.
            AddTriangle(at(r, s), at(r, s + 1), at(r + 1, s + 1));
            AddTriangle(at(r, s), at(r + 1, s + 1), at(r + 1, s));
        }
    }
}

// Two triangles with their own vertices: the back one reverses the normal and swaps b and c, so
// the fin shows from both sides.
void MeshBuilder::AddFin(const SgVector3& a, const SgVector3& b, const SgVector3& c) {
    const SgVector3 n = FaceNormal(a, b, c);
    AddTriangle(AddVertex(a, n, {0.0f, 1.0f}), AddVertex(b, n, {1.0f, 1.0f}), AddVertex(c, n, {0.5f, 0.0f}));
    const SgVector3 back{-n.x, -n.y, -n.z};
    AddTriangle(AddVertex(a, back, {0.0f, 1.0f}), AddVertex(c, back, {0.5f, 0.0f}), AddVertex(b, back, {1.0f, 1.0f}));
}

void MeshBuilder::ScaleTexture(float su, float sv) {
    for (SgTexCoord& uv : uvs_) {
        uv = {uv.u * su, uv.v * sv};
    }
}

// Only positions move; normals stay as they were.
void MeshBuilder::MovePositions(SgVector3 (*move)(const SgVector3&)) {
    for (SgVector3& p : positions_) {
        p = move(p);
    }
}

// Swapping the last two indices of each triple reverses its winding, and negating the normals
// keeps the lighting in step, so the pieces face inward.
void MeshBuilder::FlipFaces() {
    for (std::size_t t = 0; t + 2 < triangles_.size(); t += 3) {
        std::swap(triangles_[t + 1], triangles_[t + 2]);
    }
    for (SgVector3& n : normals_) {
        n = {-n.x, -n.y, -n.z};
    }
}

// Each call allocates fresh arrays, so Build can run again for another copy; the colour array is
// left out unless the builder is coloured, and the caller takes the returned shape.
SgTriShape* MeshBuilder::Build(const char* name) const {
    const std::uint16_t count = GetVertexCount();
    auto positions = std::make_unique<SgVector3[]>(count);
    auto normals = std::make_unique<SgVector3[]>(count);
    auto colors = colored_ ? std::make_unique<SgRGBA[]>(count) : nullptr;
    auto uvs = std::make_unique<SgTexCoord[]>(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        positions[i] = positions_[i];
        normals[i] = normals_[i];
        if (colors != nullptr) {
            colors[i] = colors_[i];
        }
        uvs[i] = uvs_[i];
    }
    auto list = std::make_unique<std::uint16_t[]>(triangles_.size());
    std::copy(triangles_.begin(), triangles_.end(), list.get());
    auto* shape = new SgTriShape(count, std::move(positions), std::move(normals), std::move(colors), std::move(uvs),
                                 GetTriangleCount(), std::move(list));
    shape->SetName(name);
    return shape;
}

}  // namespace halvorn::samples
