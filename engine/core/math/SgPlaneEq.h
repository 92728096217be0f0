#pragma once
// A plane: unit normal and constant, with the signed distance of a point p being normal . p - constant.

#include "engine/core/math/SgVector3.h"

class SgByteStream;
class SgStream;

class SgPlaneEq {
public:
    // Zero normal and constant 0.
    SgPlaneEq() = default;
    SgPlaneEq(const SgVector3& planeNormal, float planeConstant) : normal(planeNormal), constant(planeConstant) {}
    // The plane through `point`: constant = normal . point.
    SgPlaneEq(const SgVector3& planeNormal, const SgVector3& point);

    // Normal = unit((p1 - p0) x (p2 - p1)) (zero when the points are in line), constant = normal . p0.
    void FromPoints(const SgVector3& p0, const SgVector3& p1, const SgVector3& p2);

    // normal . point - constant: positive on the side the normal points to.
    float Distance(const SgVector3& point) const;

    // Exact comparison of normal x, y, z, then the constant.
    bool operator==(const SgPlaneEq& other) const { return normal == other.normal && constant == other.constant; }
    bool operator!=(const SgPlaneEq& other) const { return !(*this == other); }

    // Binary form: normal x, y, z, then the constant, as 32-bit little-endian floats with one read
    // or write each; a short read gives false. The SgStream forms fail the stream's load instead.
    bool LoadBinary(SgByteStream& stream);
    bool SaveBinary(SgByteStream& stream) const;
    bool LoadFromStream(SgStream& stream);
    void SaveToStream(SgStream& stream) const;

    SgVector3 normal;
    float constant = 0.0f;
};
