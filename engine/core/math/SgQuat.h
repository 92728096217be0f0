#pragma once
// A quaternion of four 32-bit floats w, x, y, z (w the scalar part); unit quaternions are the
// engine's rotation keys, with the conjugate as the inverse.

#include "engine/core/math/SgVector3.h"

class SgByteStream;
class SgMatrix3x3;
class SgStream;

class SgQuat {
public:
    static const SgQuat IDENTITY;

    // The identity (1, 0, 0, 0).
    constexpr SgQuat() = default;
    constexpr SgQuat(float wValue, float xValue, float yValue, float zValue)
        : w(wValue), x(xValue), y(yValue), z(zValue) {}

    // Exact comparison, w first.
    constexpr bool operator==(const SgQuat& o) const { return w == o.w && x == o.x && y == o.y && z == o.z; }
    constexpr bool operator!=(const SgQuat& o) const { return !(*this == o); }

    // Component-wise sum and difference.
    constexpr SgQuat operator+(const SgQuat& q) const { return {w + q.w, x + q.x, y + q.y, z + q.z}; }
    constexpr SgQuat operator-(const SgQuat& q) const { return {w - q.w, x - q.x, y - q.y, z - q.z}; }
    constexpr SgQuat operator-() const { return {-w, -x, -y, -z}; }
    constexpr SgQuat operator*(float s) const { return {w * s, x * s, y * s, z * s}; }
    // The Hamilton product this * q.
    SgQuat operator*(const SgQuat& q) const;

    // All four components negated.
    [[nodiscard]] constexpr SgQuat Negate() const { return -*this; }
    // (w, -x, -y, -z).
    [[nodiscard]] constexpr SgQuat Conjugate() const { return {w, -x, -y, -z}; }

    static constexpr SgQuat MultiplyScalar(float s, const SgQuat& q) { return q * s; }
    // w*w + x*x + y*y + z*z over the two quaternions.
    static float Dot(const SgQuat& p, const SgQuat& q) { return p.w * q.w + p.x * q.x + p.y * q.y + p.z * q.z; }
    // For a pure quaternion (w ignored) of vector length a: (cos a, sin(a)/a * vector), with the
    // factor 1 when |sin a| < 0.001.
    static SgQuat Exp(const SgQuat& q);
    // With a = acos(w) (clamped): (0, a/sin(a) * vector), with the factor 1 when |sin a| < 0.001.
    static SgQuat Log(const SgQuat& q);
    // Spherical interpolation from p (t = 0) to q (t = 1) along the arc p and q span, without
    // flipping toward the shorter arc; p itself when sin(angle) < 0.001 (equal or opposite).
    static SgQuat Slerp(float t, const SgQuat& p, const SgQuat& q);
    // The inner control point at q for squad between its neighbours:
    // q * Exp(-0.25 * (Log(q* qNext) + Log(q* qPrevious))).
    static SgQuat SquadControlPoint(const SgQuat& previous, const SgQuat& q, const SgQuat& next);
    // Slerp(2t(1 - t), Slerp(t, p, q), Slerp(t, a, b)).
    static SgQuat Squad(float t, const SgQuat& p, const SgQuat& a, const SgQuat& b, const SgQuat& q);

    // (cos(angle/2), sin(angle/2) * axis); the axis is used as given (not normalised).
    void FromAngleAxis(float angle, const SgVector3& axis);
    // Angle 2*acos(w) (clamped) and the unit vector part; angle 0 and axis (0, 0, 0) when the vector
    // part is shorter than 0.001.
    void ToAngleAxis(float& angle, SgVector3& axis) const;
    // The rotation matrix of a unit quaternion, m00 = 1 - 2(y*y + z*z), m01 = 2(x*y - w*z), ...
    void ToMatrix(SgMatrix3x3& matrix) const;
    // The quaternion of a rotation matrix: from the trace when it is positive, else from the largest
    // diagonal element (the lower index on ties).
    void FromMatrix(const SgMatrix3x3& matrix);

    // Binary form: w, x, y, z as 32-bit little-endian floats (the four-float colour form), one read
    // or write each; a short read gives false. The SgStream forms fail the stream's load instead.
    bool LoadBinary(SgByteStream& stream);
    bool SaveBinary(SgByteStream& stream) const;
    bool LoadFromStream(SgStream& stream);
    void SaveToStream(SgStream& stream) const;

    float w = 1.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

inline constexpr SgQuat SgQuat::IDENTITY{1.0f, 0.0f, 0.0f, 0.0f};
