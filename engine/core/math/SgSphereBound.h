#pragma once
// A bounding sphere (centre and radius) with merging, transforming, plane classification and
// contact tests of moving spheres.

#include "engine/core/math/SgVector3.h"

#include <span>
#include <string>
#include <string_view>

class SgByteStream;
class SgPlaneEq;
class SgStream;
class SgXform;

class SgSphereBound {
public:
    // Results of WhichSide; the frustum culling relies on these numbers.
    enum Side : int { SIDE_BOTH = 0, SIDE_POSITIVE = 1, SIDE_NEGATIVE = 2 };

    // Zero centre, radius 0.
    SgSphereBound() = default;
    SgSphereBound(const SgVector3& sphereCenter, float sphereRadius) : center(sphereCenter), radius(sphereRadius) {}

    // Exact comparison of the radius, then centre x, y, z.
    bool operator==(const SgSphereBound& other) const { return radius == other.radius && center == other.center; }
    bool operator!=(const SgSphereBound& other) const { return !(*this == other); }

    // Centre = middle of the points' axis-aligned box; radius = the distance to the farthest point.
    // No points: zero centre, radius 0.
    void ComputeFromPoints(std::span<const SgVector3> points);

    // Becomes the smallest sphere around this one and `other` along their centre line: a copy of
    // the one that contains the other, or the sphere whose diameter joins their far points (with
    // centres closer than 1e-6, the centre stays and the radius grows).
    void Merge(const SgSphereBound& other);
    // Becomes the first sphere of the array, then merges in each further one in order. Null entries
    // are skipped; an array without spheres leaves this sphere unchanged.
    void MergeArray(std::span<const SgSphereBound* const> spheres);

    // Centre = xform applied to the source centre, radius = source radius * xform scale.
    // `source` may be this sphere.
    void SetTransformed(const SgSphereBound& source, const SgXform& xform);

    // SIDE_NEGATIVE when the sphere lies wholly on the negative side (distance <= -radius, so a
    // point sphere on the plane counts as negative), SIDE_POSITIVE when wholly on the positive side
    // (distance >= radius), else SIDE_BOTH.
    int WhichSide(const SgPlaneEq& plane) const;

    // Whether spheres a and b, moving with velocities va and vb from their places at time 0, touch
    // at some time in [0, t].
    static bool TestMovingContact(float t, const SgSphereBound& a, const SgVector3& va, const SgSphereBound& b,
                                  const SgVector3& vb);
    // The same test; when they touch, the first time of contact (0 when they already touch), the
    // contact point and, when asked, the unit normals at the contact: normalA points from a to b,
    // normalB = -normalA (zero vectors when the centres meet).
    static bool FindMovingContact(float t, const SgSphereBound& a, const SgVector3& va, const SgSphereBound& b,
                                  const SgVector3& vb, float& time, SgVector3& point, bool wantNormals,
                                  SgVector3& normalA, SgVector3& normalB);

    // "name = (x, y, z) , radius" with each number in %g form.
    std::string ViewerString(std::string_view name) const;

    // Binary form: centre x, y, z, then the radius, as 32-bit little-endian floats with one read or
    // write each; a short read gives false. The SgStream forms fail the stream's load instead.
    bool LoadBinary(SgByteStream& stream);
    bool SaveBinary(SgByteStream& stream) const;
    bool LoadFromStream(SgStream& stream);
    void SaveToStream(SgStream& stream) const;

    SgVector3 center = SgVector3::ZERO;
    float radius = 0.0f;
};
