#pragma once
// Independent references for the collision tests: a double-precision static triangle overlap test
// (separating axes with a margin), point-to-triangle distance, and generated meshes.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/math/SgVector3.h"

namespace halvorn::test {

struct Vec3d {
    double x = 0, y = 0, z = 0;
    Vec3d() = default;
    Vec3d(double a, double b, double c) : x(a), y(b), z(c) {}
    explicit Vec3d(const SgVector3& v) : x(v.x), y(v.y), z(v.z) {}
    Vec3d operator+(const Vec3d& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec3d operator-(const Vec3d& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec3d operator*(double s) const { return {x * s, y * s, z * s}; }
};
inline double Dot(const Vec3d& a, const Vec3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3d Cross(const Vec3d& a, const Vec3d& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
using Tri = std::array<Vec3d, 3>;

// Whether two triangles (not coplanar) overlap by at least `margin` on every separating axis
// candidate (both normals and the nine edge products, each normalised); margin 0 is the plain
// static test.
inline bool TrianglesOverlap(const Tri& a, const Tri& b, double margin) {
    std::array<Vec3d, 11> axes;
    axes[0] = Cross(a[1] - a[0], a[2] - a[0]);
    axes[1] = Cross(b[1] - b[0], b[2] - b[0]);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            axes[2 + 3 * i + j] = Cross(a[(i + 1) % 3] - a[i], b[(j + 1) % 3] - b[j]);
        }
    }
    for (const Vec3d& axis : axes) {
        const double length = std::sqrt(Dot(axis, axis));
        if (length < 1e-12) {
            continue;
        }
        const Vec3d n = axis * (1.0 / length);
        double aLo = 1e300, aHi = -1e300, bLo = 1e300, bHi = -1e300;
        for (int k = 0; k < 3; ++k) {
            aLo = std::min(aLo, Dot(n, a[k]));
            aHi = std::max(aHi, Dot(n, a[k]));
            bLo = std::min(bLo, Dot(n, b[k]));
            bHi = std::max(bHi, Dot(n, b[k]));
        }
        if (std::min(aHi - bLo, bHi - aLo) < margin) {
            return false;
        }
    }
    return true;
}

inline Tri Moved(const Tri& t, const Vec3d& velocity, double time) {
    return {t[0] + velocity * time, t[1] + velocity * time, t[2] + velocity * time};
}

// Distance from p to the triangle (closest point by regions).
inline double DistanceToTriangle(const Vec3d& p, const Tri& t) {
    const Vec3d ab = t[1] - t[0], ac = t[2] - t[0];
    const auto length = [](const Vec3d& v) { return std::sqrt(Dot(v, v)); };
    const auto segment = [&](const Vec3d& s, const Vec3d& e) {
        const Vec3d d = e - s;
        const double dd = Dot(d, d);
        const double u = dd > 0 ? std::clamp(Dot(p - s, d) / dd, 0.0, 1.0) : 0.0;
        return length(p - (s + d * u));
    };
    const Vec3d n = Cross(ab, ac);
    const double nn = Dot(n, n);
    if (nn > 0) {
        const Vec3d q = p - n * (Dot(p - t[0], n) / nn);
        const double u = Dot(n, Cross(t[1] - q, t[2] - q)) / nn;
        const double v = Dot(n, Cross(t[2] - q, t[0] - q)) / nn;
        if (u >= 0 && v >= 0 && u + v <= 1) {
            return length(p - q);
        }
    }
    return std::min({segment(t[0], t[1]), segment(t[1], t[2]), segment(t[2], t[0])});
}

// A generated mesh: vertices and three corner indices per triangle.
struct Mesh {
    std::vector<SgVector3> vertices;
    std::vector<std::uint16_t> triangles;
    std::uint16_t TriangleCount() const { return static_cast<std::uint16_t>(triangles.size() / 3); }
};

// A square plate in the plane z = `z`, centred on the origin, `cells` x `cells` quads of two
// triangles each, facing +z.
inline Mesh MakePlate(int cells, float size, float z) {
    Mesh mesh;
    for (int j = 0; j <= cells; ++j) {
        for (int i = 0; i <= cells; ++i) {
            mesh.vertices.emplace_back(size * (static_cast<float>(i) / cells - 0.5f),
                                       size * (static_cast<float>(j) / cells - 0.5f), z);
        }
    }
    const auto at = [cells](int i, int j) { return static_cast<std::uint16_t>(j * (cells + 1) + i); };
    for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
            mesh.triangles.insert(mesh.triangles.end(), {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            mesh.triangles.insert(mesh.triangles.end(), {at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    }
    return mesh;
}

// A sphere of `radius` around `center` from `rings` latitude bands and `segments` longitudes; the
// poles are single vertices, so the lowest point (centre - radius along z) is a vertex.
inline Mesh MakeSphere(int rings, int segments, float radius, const SgVector3& center) {
    Mesh mesh;
    mesh.vertices.push_back(center + SgVector3(0.0f, 0.0f, -radius));
    for (int r = 1; r < rings; ++r) {
        const double theta = M_PI * r / rings;
        for (int s = 0; s < segments; ++s) {
            const double phi = 2.0 * M_PI * s / segments;
            mesh.vertices.push_back(center + SgVector3(static_cast<float>(radius * std::sin(theta) * std::cos(phi)),
                                                       static_cast<float>(radius * std::sin(theta) * std::sin(phi)),
                                                       static_cast<float>(-radius * std::cos(theta))));
        }
    }
    mesh.vertices.push_back(center + SgVector3(0.0f, 0.0f, radius));
    const auto ring = [segments](int r, int s) {
        return static_cast<std::uint16_t>(1 + (r - 1) * segments + s % segments);
    };
    const auto top = static_cast<std::uint16_t>(mesh.vertices.size() - 1);
    for (int s = 0; s < segments; ++s) {
        mesh.triangles.insert(mesh.triangles.end(), {0, ring(1, s + 1), ring(1, s)});
        for (int r = 1; r + 1 < rings; ++r) {
            mesh.triangles.insert(mesh.triangles.end(), {ring(r, s), ring(r, s + 1), ring(r + 1, s + 1)});
            mesh.triangles.insert(mesh.triangles.end(), {ring(r, s), ring(r + 1, s + 1), ring(r + 1, s)});
        }
        mesh.triangles.insert(mesh.triangles.end(), {ring(rings - 1, s), ring(rings - 1, s + 1), top});
    }
    return mesh;
}

}  // namespace halvorn::test
