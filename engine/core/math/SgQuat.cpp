/*
 * Implements quaternion products, the exponential and logarithm, slerp and squad interpolation,
 * conversion to and from angle-axis and rotation matrices, and the binary forms. Log, Slerp and
 * ToAngleAxis go through ClampedAcos, so a w or dot product slightly past ±1 never reaches
 * std::acos. SquadControlPoint builds the inner points that Squad then blends with three Slerps.
 * All load and save forms share one field order, w first.
 */
#include "engine/core/math/SgQuat.h"

#include "engine/core/math/SgMath.h"
#include "engine/core/math/SgMatrix3x3.h"
#include "engine/core/object/SgByteStream.h"
#include "engine/core/object/SgFloatFields.h"
#include "engine/core/object/SgStream.h"

#include <cmath>

namespace {

// One field order for both the byte-stream and the scene-stream forms.
template <class Stream>
bool LoadFields(Stream& stream, SgQuat& q) {
    return SgReadFloatFields(stream, {&q.w, &q.x, &q.y, &q.z});
}

template <class Stream>
bool SaveFields(Stream& stream, const SgQuat& q) {
    return SgWriteFloatFields(stream, {q.w, q.x, q.y, q.z});
}

// Below this sine the angle is taken as 0 (or pi): the interpolation and log factors fall back.
constexpr float SINE_EPSILON = 0.001f;
constexpr float AXIS_EPSILON = 0.001f;

// std::acos gives NaN outside [-1, 1], and rounding can push a unit quaternion's w or a dot
// product just past it.
float ClampedAcos(float value) {
    if (value <= -1.0f) {
        return SgMath::PI;
    }
    if (value >= 1.0f) {
        return 0.0f;
    }
    return std::acos(value);
}

}  // namespace

SgQuat SgQuat::operator*(const SgQuat& b) const {
    return {w * b.w - x * b.x - y * b.y - z * b.z, w * b.x + x * b.w + y * b.z - z * b.y,
            w * b.y + y * b.w + z * b.x - x * b.z, w * b.z + z * b.w + x * b.y - y * b.x};
}

SgQuat SgQuat::Exp(const SgQuat& q) {
    const float angle = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    const float sine = std::sin(angle);
    // sin(a)/a tends to 1 as a goes to 0, so the factor 1 avoids dividing by a tiny angle; q = (0,
    // pi/2, 0, 0) gives factor 2/pi and the result (0, 1, 0, 0).
    const float factor = std::fabs(sine) < SINE_EPSILON ? 1.0f : sine / angle;
    return {std::cos(angle), factor * q.x, factor * q.y, factor * q.z};
}

SgQuat SgQuat::Log(const SgQuat& q) {
    const float angle = ClampedAcos(q.w);
    const float sine = std::sin(angle);
    const float factor = std::fabs(sine) < SINE_EPSILON ? 1.0f : angle / sine;
    return {0.0f, factor * q.x, factor * q.y, factor * q.z};
}

SgQuat SgQuat::Slerp(float t, const SgQuat& p, const SgQuat& q) {
    const float angle = ClampedAcos(Dot(p, q));
    const float sine = std::sin(angle);
    // Covers equal inputs (angle 0) and opposite inputs (angle pi), where both weights would
    // divide by a sine near zero.
    if (sine < SINE_EPSILON) {
        return p;
    }
    const float inverseSine = 1.0f / sine;
    const float weightP = std::sin((1.0f - t) * angle) * inverseSine;
    const float weightQ = std::sin(t * angle) * inverseSine;
    return p * weightP + q * weightQ;
}

SgQuat SgQuat::SquadControlPoint(const SgQuat& previous, const SgQuat& q, const SgQuat& next) {
    const SgQuat inverse = q.Conjugate();
    const SgQuat sum = Log(inverse * next) + Log(inverse * previous);
    return q * Exp(sum * -0.25f);
}

SgQuat SgQuat::Squad(float t, const SgQuat& p, const SgQuat& a, const SgQuat& b, const SgQuat& q) {
    // The outer weight 2t(1 - t) is 0 at t = 0 and t = 1, so the curve starts at p and ends at q,
    // and it peaks at 0.5 for t = 0.5.
    return Slerp(2.0f * t * (1.0f - t), Slerp(t, p, q), Slerp(t, a, b));
}

void SgQuat::FromAngleAxis(float angle, const SgVector3& axis) {
    const float half = 0.5f * angle;
    const float sine = std::sin(half);
    w = std::cos(half);
    x = sine * axis.x;
    y = sine * axis.y;
    z = sine * axis.z;
}

void SgQuat::ToAngleAxis(float& angle, SgVector3& axis) const {
    const float length = std::sqrt(x * x + y * y + z * z);
    if (length < AXIS_EPSILON) {
        angle = 0.0f;
        axis = SgVector3::ZERO;
        return;
    }
    angle = 2.0f * ClampedAcos(w);
    const float inverseLength = 1.0f / length;
    axis = {x * inverseLength, y * inverseLength, z * inverseLength};
}

void SgQuat::ToMatrix(SgMatrix3x3& matrix) const {
    matrix = {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y - w * z),        2.0f * (x * z + w * y),  //
              2.0f * (x * y + w * z),        1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z - w * x),  //
              2.0f * (x * z - w * y),        2.0f * (y * z + w * x),        1.0f - 2.0f * (x * x + y * y)};
}

void SgQuat::FromMatrix(const SgMatrix3x3& matrix) {
    const auto& m = matrix.m;
    const float trace = m[0][0] + m[1][1] + m[2][2];
    // A positive trace keeps root above 1; for the identity, trace 3 gives root 2, w = 1, k = 0.25
    // and x = y = z = 0.
    if (trace > 0.0f) {
        const float root = std::sqrt(trace + 1.0f);
        const float k = 0.5f / root;
        w = 0.5f * root;
        x = (m[2][1] - m[1][2]) * k;
        y = (m[0][2] - m[2][0]) * k;
        z = (m[1][0] - m[0][1]) * k;
        return;
    }

    // Otherwise the largest diagonal element picks the component computed from the root, keeping
    // the square root's argument away from zero; w and the other two components come from
    // off-diagonal sums and differences times 0.5/root.
    int i = 0;
    if (m[1][1] > m[0][0]) {
        i = 1;
    }
    if (m[2][2] > m[i][i]) {
        i = 2;
    }
    const int j = SgMath::QUAT_NEXT_AXIS[i];
    const int k = SgMath::QUAT_NEXT_AXIS[j];
    const float root = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0f);
    const float scale = 0.5f / root;
    float* const vector[3] = {&x, &y, &z};
    *vector[i] = 0.5f * root;
    w = (m[k][j] - m[j][k]) * scale;
    *vector[j] = (m[i][j] + m[j][i]) * scale;
    *vector[k] = (m[i][k] + m[k][i]) * scale;
}

bool SgQuat::LoadBinary(SgByteStream& stream) { return LoadFields(stream, *this); }

bool SgQuat::SaveBinary(SgByteStream& stream) const { return SaveFields(stream, *this); }

bool SgQuat::LoadFromStream(SgStream& stream) { return LoadFields(stream, *this); }

void SgQuat::SaveToStream(SgStream& stream) const { SaveFields(stream, *this); }
