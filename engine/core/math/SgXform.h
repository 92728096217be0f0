#pragma once
// A rigid transform with uniform scale: a point p maps to translation + scale * (rotation * p).

#include "engine/core/math/SgMatrix3x3.h"
#include "engine/core/math/SgVector3.h"

class SgByteStream;
class SgStream;

class SgXform {
public:
    // The identity: identity rotation, zero translation, scale 1.
    SgXform() = default;
    SgXform(const SgMatrix3x3& r, const SgVector3& t, float s) : rotation(r), translation(t), scale(s) {}

    // Exact comparison of rotation, translation, then scale.
    bool operator==(const SgXform& other) const {
        return rotation == other.rotation && translation == other.translation && scale == other.scale;
    }
    bool operator!=(const SgXform& other) const { return !(*this == other); }

    // result = this after other: rotation R1*R2, translation t1 + s1*(R1*t2), scale s1*s2. Returns
    // `result`, which may be this transform or `other`.
    SgXform& Compose(const SgXform& other, SgXform& result) const;
    SgXform operator*(const SgXform& other) const {
        SgXform result;
        return Compose(other, result);
    }

    // result = the inverse: rotation transposed, scale 1/s, translation (1/s) * (R^T * -t). A scale
    // of 0 gives an infinite scale. `result` may be this transform.
    void Invert(SgXform& result) const;

    // translation + scale * (rotation * point).
    SgVector3 TransformPoint(const SgVector3& point) const;

    // Binary form: rotation (nine floats, row by row), translation (three), scale (one), as 32-bit
    // little-endian floats with one read or write each; a short read gives false. The SgStream
    // forms fail the stream's load instead.
    bool LoadBinary(SgByteStream& stream);
    bool SaveBinary(SgByteStream& stream) const;
    bool LoadFromStream(SgStream& stream);
    void SaveToStream(SgStream& stream) const;

    SgMatrix3x3 rotation;
    SgVector3 translation;
    float scale = 1.0f;
};
