/*
 * Implements the animation key kinds as tables of functions indexed by KeyKindIndex(content,
 * type). Each Register function enters its kind's create, save and copy functions, and its
 * family's setter enters the interpolate, fill and equality entries, plus derivative and curvature
 * entries for positions. SgKeyArray loads, saves, compares, copies and fills its keys only through
 * these tables, so RegisterAnimationKeys must run before any array is loaded; a kind never
 * registered is refused on load and skipped everywhere else. Sampling finds the segment with
 * Locate, starting from a lastIndex the caller keeps between calls so that playback moving forward
 * rescans little, and ScanFloatKeys adds a shortcut for float keys. Euler rotation keys differ: a
 * single key holds three float key arrays of its own.
 */
#include "engine/animation/SgAnimationKeys.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "engine/core/object/SgStream.h"

namespace KeyFunctionTables {
// Zero-initialized, so a kind never registered has null entries: Fill, Sample, SaveKeys, IsEqualTo
// and Copy skip it, and LoadKeys refuses it. Only position kinds get maximumCurvature and the
// derivative entries, and colour kinds get no fill entry.
InterpolateFunction interpolate[kKeyKindCount] = {};
FillFunction fill[kKeyKindCount] = {};
CurvatureFunction maximumCurvature[kKeyKindCount] = {};
DerivativeFunction firstDerivative[kKeyKindCount] = {};
CreateFunction create[kKeyKindCount] = {};
EqualFunction isEqual[kKeyKindCount] = {};
SaveFunction save[kKeyKindCount] = {};
CopyFunction copy[kKeyKindCount] = {};
DerivativeFunction secondDerivative[kKeyKindCount] = {};
}  // namespace KeyFunctionTables

namespace T = KeyFunctionTables;

// The float kinds' value at t on a segment: the key's own value weighted against the next's.
void KeyFunctionTables::FloatLinearInterpolate(float t, const SgAnimationKey* k0, const SgAnimationKey* k1, void* out) {
    *static_cast<float*>(out) =
        (1.0f - t) * static_cast<const FloatKey*>(k0)->value + t * static_cast<const FloatKey*>(k1)->value;
}

// --- Vector helpers ---

float SgKeyMath::Normalize(SgVector3& v) {
    // A length at or below 1e-6 gives the zero vector and returns 0 rather than dividing by it;
    // PositionKeyCoordinateFrame relies on this when its normal comes out zero.
    const float length = Length(v);
    if (length <= 1e-6f) {
        v = SgVector3::ZERO;
        return 0.0f;
    }
    v *= 1.0f / length;
    return length;
}

namespace {

using SgKeyMath::Cross;
using SgKeyMath::Length;

// --- Reading and writing single fields ---

float ReadF(SgStream& s) {
    // Starts at zero, so the result is defined even when the read sets nothing.
    float v = 0.0f;
    s.ReadFloat(v);
    return v;
}
SgVector3 ReadV(SgStream& s) {
    SgVector3 v;
    v.x = ReadF(s);
    v.y = ReadF(s);
    v.z = ReadF(s);
    return v;
}
// Quaternions are stored w first; WriteQ writes the same order, and the two must change together.
SgQuat ReadQ(SgStream& s) {
    SgQuat q;
    q.w = ReadF(s);
    q.x = ReadF(s);
    q.y = ReadF(s);
    q.z = ReadF(s);
    return q;
}
void WriteV(SgStream& s, const SgVector3& v) {
    s.WriteFloat(v.x);
    s.WriteFloat(v.y);
    s.WriteFloat(v.z);
}
void WriteQ(SgStream& s, const SgQuat& q) {
    s.WriteFloat(q.w);
    s.WriteFloat(q.x);
    s.WriteFloat(q.y);
    s.WriteFloat(q.z);
}

// These are unchecked static casts: the key must be of type K, which the tables ensure by pairing
// each function with its own kind's keys.
template <class K>
const K& As(const SgAnimationKey* key) {
    return *static_cast<const K*>(key);
}
template <class K>
const K& As(const SgAnimationKey& key) {
    return static_cast<const K&>(key);
}

// A member-wise copy of the concrete key type. The Euler kind uses RotationEulerCopy instead,
// which copies each axis array with SgKeyArray::Copy.
template <class K>
std::unique_ptr<SgAnimationKey> CopyOf(const SgAnimationKey& key) {
    return std::make_unique<K>(As<K>(key));
}

// --- Hermite and TCB ---

template <class V>
V Hermite(float t, const V& p0, const V& p1, const V& m0, const V& m1) {
    // With d = p1 - p0, this is p0 + m0 t + (3d - 2m0 - m1) t^2 + (m0 + m1 - 2d) t^3 in Horner
    // form. At t = 0 it gives p0; at t = 1 it gives p0 + m0 + (3d - 2m0 - m1) + (m0 + m1 - 2d) =
    // p1.
    const V d = p1 - p0;
    return (((m0 + m1 - 2.0f * d) * t + (3.0f * d - 2.0f * m0 - m1)) * t + m0) * t + p0;
}

template <class V>
void TCBTangents(const V& p, const V& previous, const V& next, float dtPrevious, float dtNext, float tension,
                 float continuity, float bias, V& in, V& out) {
    // Each tangent blends the incoming and outgoing chords with weights made from tension,
    // continuity and bias, then scales by 2 dt / (dtPrevious + dtNext) to allow for uneven key
    // spacing. Example with all three parameters 0, p = 1, previous = 0, next = 3: equal gaps give
    // in = out = 1.5, while gaps 1 and 3 give in = 1.5 * 0.5 = 0.75 and out = 1.5 * 1.5 = 2.25.
    const V incoming = p - previous;
    const V outgoing = next - p;
    const float oneT = 1.0f - tension;
    const float sum = dtPrevious + dtNext;
    in = (incoming * (oneT * (1.0f - continuity) * (1.0f + bias) / 2.0f) +
          outgoing * (oneT * (1.0f + continuity) * (1.0f - bias) / 2.0f)) *
         (2.0f * dtPrevious / sum);
    out = (incoming * (oneT * (1.0f + continuity) * (1.0f + bias) / 2.0f) +
           outgoing * (oneT * (1.0f - continuity) * (1.0f - bias) / 2.0f)) *
          (2.0f * dtNext / sum);
}

// TCB tangents of a whole array of keys K whose value is `value` and derived tangents derivedIn/Out.
template <class K>
void FillTCBTangents(SgKeyArray& keys) {
    const std::uint32_t n = keys.GetCount();
    // With fewer than two keys, the derived tangents stay as they are.
    if (n < 2) {
        return;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        K& key = keys.At<K>(i);
        const auto& p = key.value;
        auto previous = p, next = p;
        float dtPrevious = 1.0f, dtNext = 1.0f;
        // An end key mirrors its one neighbour through itself, so its incoming chord equals its
        // outgoing chord, and its gaps stay 1. Example: a first key p = 1 with next 3 gets
        // previous -1 and, at zero parameters, in = out = 2.
        if (i == 0) {
            next = keys.At<K>(1).value;
            previous = 2.0f * p - next;
        } else if (i == n - 1) {
            previous = keys.At<K>(n - 2).value;
            next = 2.0f * p - previous;
        } else {
            previous = keys.At<K>(i - 1).value;
            next = keys.At<K>(i + 1).value;
            // Interior keys use the real time gaps to both neighbours.
            dtPrevious = key.time - keys.At<K>(i - 1).time;
            dtNext = keys.At<K>(i + 1).time - key.time;
        }
        TCBTangents(p, previous, next, dtPrevious, dtNext, key.tension, key.continuity, key.bias, key.derivedIn,
                    key.derivedOut);
    }
}

// --- Float kinds ---

void FloatNoneInterpolate(float, const SgAnimationKey*, const SgAnimationKey*, void*) {}
// Bezier float keys use their stored tangents unchanged as the Hermite tangents, while TCB keys
// use the tangents FloatTCBFill derived.
void FloatBezierInterpolate(float t, const SgAnimationKey* k0, const SgAnimationKey* k1, void* out) {
    const auto& a = As<BezierFloatKey>(k0);
    const auto& b = As<BezierFloatKey>(k1);
    *static_cast<float*>(out) = Hermite(t, a.value, b.value, a.outTangent, b.inTangent);
}
void FloatTCBInterpolate(float t, const SgAnimationKey* k0, const SgAnimationKey* k1, void* out) {
    const auto& a = As<TCBFloatKey>(k0);
    const auto& b = As<TCBFloatKey>(k1);
    *static_cast<float*>(out) = Hermite(t, a.value, b.value, a.derivedOut, b.derivedIn);
}
// For kinds that derive nothing from their neighbours.
void NoFill(SgKeyArray&) {}
void FloatTCBFill(SgKeyArray& keys) { FillTCBTangents<TCBFloatKey>(keys); }

bool FloatEqual(const SgAnimationKey& a, const SgAnimationKey& b) {
    return a.time == b.time && As<FloatKey>(a).value == As<FloatKey>(b).value;
}
bool FloatBezierEqual(const SgAnimationKey& a, const SgAnimationKey& b) {
    const auto& x = As<BezierFloatKey>(a);
    const auto& y = As<BezierFloatKey>(b);
    return FloatEqual(a, b) && x.inTangent == y.inTangent && x.outTangent == y.outTangent;
}
// TCB equality includes the derived tangents, so a filled array and an unfilled one with the same
// stored fields compare unequal.
bool FloatTCBEqual(const SgAnimationKey& a, const SgAnimationKey& b) {
    const auto& x = As<TCBFloatKey>(a);
    const auto& y = As<TCBFloatKey>(b);
    return FloatEqual(a, b) && x.tension == y.tension && x.continuity == y.continuity && x.bias == y.bias &&
           x.derivedIn == y.derivedIn && x.derivedOut == y.derivedOut;
}

// Keys of type "none" carry the fields of their linear siblings: that is what is saved for them.
std::unique_ptr<SgAnimationKey> FloatCreate(SgStream& s) {
    auto key = std::make_unique<FloatKey>();
    key->time = ReadF(s);
    key->value = ReadF(s);
    return key;
}
// The fields are read in the order the matching save function writes them.
std::unique_ptr<SgAnimationKey> FloatBezierCreate(SgStream& s) {
    auto key = std::make_unique<BezierFloatKey>();
    key->time = ReadF(s);
    key->value = ReadF(s);
    key->inTangent = ReadF(s);
    key->outTangent = ReadF(s);
    return key;
}
std::unique_ptr<SgAnimationKey> FloatTCBCreate(SgStream& s) {
    auto key = std::make_unique<TCBFloatKey>();
    key->time = ReadF(s);
    key->value = ReadF(s);
    key->tension = ReadF(s);
    key->continuity = ReadF(s);
    key->bias = ReadF(s);
    return key;
}
void FloatSave(SgStream& s, const SgAnimationKey& key) {
    s.WriteFloat(key.time);
    s.WriteFloat(As<FloatKey>(key).value);
}
void FloatBezierSave(SgStream& s, const SgAnimationKey& key) {
    FloatSave(s, key);
    s.WriteFloat(As<BezierFloatKey>(key).inTangent);
    s.WriteFloat(As<BezierFloatKey>(key).outTangent);
}
// Derived tangents are not written; after loading they come back only through Fill.
void FloatTCBSave(SgStream& s, const SgAnimationKey& key) {
    const auto& k = As<TCBFloatKey>(key);
    FloatSave(s, key);
    s.WriteFloat(k.tension);
    s.WriteFloat(k.continuity);
    s.WriteFloat(k.bias);
}

// --- Position kinds ---

void PositionNoneInterpolate(float, const SgAnimationKey*, const SgAnimationKey*, void* out) {
    *static_cast<SgVector3*>(out) = SgVector3::ZERO;
}
// A straight-line blend of the two key positions.
void PositionLinearInterpolate(float t, const SgAnimationKey* k0, const SgAnimationKey* k1, void* out) {
    *static_cast<SgVector3*>(out) = As<PositionKey>(k0).value * (1.0f - t) + As<PositionKey>(k1).value * t;
}
// Bezier position keys keep stored tangents and TCB keys keep derived ones. The choice is made at
// compile time, so one cubic code path serves both.
template <class K>
SgVector3 OutTangentOf(const K& key) {
    if constexpr (std::is_same_v<K, BezierPositionKey>) {
        return key.outTangent;
    } else {
        return key.derivedOut;
    }
}
template <class K>
SgVector3 InTangentOf(const K& key) {
    if constexpr (std::is_same_v<K, BezierPositionKey>) {
        return key.inTangent;
    } else {
        return key.derivedIn;
    }
}
// Only k0 is read: its a and b, made by FillCubicCoefficients, define the segment cubic value + m0
// t + a t^2 + b t^3, which is the Hermite curve to k1. They are current only after Fill has run on
// the keys as they now stand.
template <class K>
void CubicInterpolate(float t, const SgAnimationKey* k0, const SgAnimationKey*, void* out) {
    const K& k = As<K>(k0);
    *static_cast<SgVector3*>(out) = k.value + (OutTangentOf(k) + (k.a + k.b * t) * t) * t;
}
// These are the cubic's derivatives in t: m0 + 2a t + 3b t^2 here, and 2a + 6b t below.
template <class K>
void CubicFirstDerivative(float t, const SgAnimationKey* k0, const SgAnimationKey*, SgVector3* out) {
    const K& k = As<K>(k0);
    *out = OutTangentOf(k) + (2.0f * k.a + (3.0f * t) * k.b) * t;
}
template <class K>
void CubicSecondDerivative(float t, const SgAnimationKey* k0, const SgAnimationKey*, SgVector3* out) {
    const K& k = As<K>(k0);
    *out = 2.0f * k.a + (6.0f * t) * k.b;
}
// Every key except the last gets the coefficients of the segment it starts. One-dimensional
// example: values 0 and 1 with both tangents 0 give a = 3 and b = -2, so the curve is 3t^2 - 2t^3,
// which is 0.5 at t = 0.5.
template <class K>
void FillCubicCoefficients(SgKeyArray& keys) {
    for (std::uint32_t i = 0; i + 1 < keys.GetCount(); ++i) {
        K& k0 = keys.At<K>(i);
        const K& k1 = keys.At<K>(i + 1);
        const SgVector3 m0 = OutTangentOf(k0);
        const SgVector3 m1 = InTangentOf(k1);
        const SgVector3 d = k1.value - k0.value;
        k0.a = 3.0f * d - 2.0f * m0 - m1;
        k0.b = m0 + m1 - 2.0f * d;
    }
}
void PositionBezierFill(SgKeyArray& keys) { FillCubicCoefficients<BezierPositionKey>(keys); }
// Tangents come first because the coefficients read the derived tangents.
void PositionTCBFill(SgKeyArray& keys) {
    FillTCBTangents<TCBPositionKey>(keys);
    FillCubicCoefficients<TCBPositionKey>(keys);
}
float ZeroCurvature(const SgKeyArray&) { return 0.0f; }
void ZeroDerivative(float, const SgAnimationKey*, const SgAnimationKey*, SgVector3* out) { *out = SgVector3::ZERO; }
// The segment is k0 + (k1 - k0) t, so its first derivative in t is constant and its second is
// zero.
void LinearFirstDerivative(float, const SgAnimationKey* k0, const SgAnimationKey* k1, SgVector3* out) {
    *out = As<PositionKey>(k1).value - As<PositionKey>(k0).value;
}
// Samples every segment at 21 values of t, from 0 to 1 in steps of 0.05, through this kind's own
// derivative entries, and keeps the largest |d1 x d2| / |d1|^2. Points of zero speed are skipped,
// and fewer than two keys give 0. The template argument must be the kind the function is
// registered under.
template <std::uint32_t Kind>
float SampledMaximumCurvature(const SgKeyArray& keys) {
    float maximum = 0.0f;
    for (std::uint32_t i = 0; i + 1 < keys.GetCount(); ++i) {
        for (int k = 0; k <= 20; ++k) {
            const float t = static_cast<float>(k) * 0.05f;
            SgVector3 d1, d2;
            T::firstDerivative[Kind](t, &keys.GetKey(i), &keys.GetKey(i + 1), &d1);
            T::secondDerivative[Kind](t, &keys.GetKey(i), &keys.GetKey(i + 1), &d2);
            const float speed2 = SgKeyMath::Dot(d1, d1);
            if (speed2 > 0.0f) {
                const float measure = Length(Cross(d1, d2)) / speed2;
                if (measure > maximum) {
                    maximum = measure;
                }
            }
        }
    }
    return maximum;
}

// Floats are compared exactly, here and in the other equality functions.
bool PositionEqual(const SgAnimationKey& a, const SgAnimationKey& b) {
    return a.time == b.time && As<PositionKey>(a).value == As<PositionKey>(b).value;
}
bool PositionBezierEqual(const SgAnimationKey& a, const SgAnimationKey& b) {
    const auto& x = As<BezierPositionKey>(a);
    const auto& y = As<BezierPositionKey>(b);
    return PositionEqual(a, b) && x.inTangent == y.inTangent && x.outTangent == y.outTangent;
}
// The derived tangents and the cubic coefficients are compared as well.
bool PositionTCBEqual(const SgAnimationKey& a, const SgAnimationKey& b) {
    const auto& x = As<TCBPositionKey>(a);
    const auto& y = As<TCBPositionKey>(b);
    return PositionEqual(a, b) && x.tension == y.tension && x.continuity == y.continuity && x.bias == y.bias &&
           x.derivedIn == y.derivedIn && x.derivedOut == y.derivedOut && x.a == y.a && x.b == y.b;
}
std::unique_ptr<SgAnimationKey> PositionCreate(SgStream& s) {
    auto key = std::make_unique<PositionKey>();
    key->time = ReadF(s);
    key->value = ReadV(s);
    return key;
}
// a and b are not read; PositionBezierFill computes them.
std::unique_ptr<SgAnimationKey> PositionBezierCreate(SgStream& s) {
    auto key = std::make_unique<BezierPositionKey>();
    key->time = ReadF(s);
    key->value = ReadV(s);
    key->inTangent = ReadV(s);
    key->outTangent = ReadV(s);
    return key;
}
std::unique_ptr<SgAnimationKey> PositionTCBCreate(SgStream& s) {
    auto key = std::make_unique<TCBPositionKey>();
    key->time = ReadF(s);
    key->value = ReadV(s);
    key->tension = ReadF(s);
    key->continuity = ReadF(s);
    key->bias = ReadF(s);
    return key;
}
void PositionSave(SgStream& s, const SgAnimationKey& key) {
    s.WriteFloat(key.time);
    WriteV(s, As<PositionKey>(key).value);
}
void PositionBezierSave(SgStream& s, const SgAnimationKey& key) {
    PositionSave(s, key);
    WriteV(s, As<BezierPositionKey>(key).inTangent);
    WriteV(s, As<BezierPositionKey>(key).outTangent);
}
void PositionTCBSave(SgStream& s, const SgAnimationKey& key) {
    const auto& k = As<TCBPositionKey>(key);
    PositionSave(s, key);
    s.WriteFloat(k.tension);
    s.WriteFloat(k.continuity);
    s.WriteFloat(k.bias);
}

// --- Rotation kinds ---

void RotationNoneInterpolate(float, const SgAnimationKey*, const SgAnimationKey*, void* out) {
    *static_cast<SgQuat*>(out) = SgQuat::IDENTITY;
}
// Spherical interpolation between the key rotations, which ShortestArcAndClamp has already placed
// on the same hemisphere.
void RotationLinearInterpolate(float t, const SgAnimationKey* k0, const SgAnimationKey* k1, void* out) {
    *static_cast<SgQuat*>(out) = SgQuat::Slerp(t, As<RotationKey>(k0).value, As<RotationKey>(k1).value);
}
// Squad through the control quaternions that RotationBezierFill derives. They are never stored:
// RotationBezierCreate reads only time and value, and this kind saves with RotationSave.
void RotationBezierInterpolate(float t, const SgAnimationKey* k0, const SgAnimationKey* k1, void* out) {
    const auto& a = As<BezierRotationKey>(k0);
    const auto& b = As<BezierRotationKey>(k1);
    *static_cast<SgQuat*>(out) = SgQuat::Squad(t, a.value, a.control, b.control, b.value);
}
// Uses the earlier key's outgoing and the later key's incoming quaternions, both computed by
// RotationTCBFill.
void RotationTCBInterpolate(float t, const SgAnimationKey* k0, const SgAnimationKey* k1, void* out) {
    const auto& a = As<TCBRotationKey>(k0);
    const auto& b = As<TCBRotationKey>(k1);
    *static_cast<SgQuat*>(out) = SgQuat::Squad(t, a.value, a.outgoing, b.incoming, b.value);
}

// Each row lists the axes (0 x, 1 y, 2 z) in the order their rotations apply; in the last three
// rows the first axis is turned about twice.
constexpr std::uint32_t kEulerOrders[EulerRotationKey::kOrderCount][3] = {
    {0, 1, 2}, {0, 2, 1}, {1, 2, 0}, {1, 0, 2}, {2, 0, 1}, {2, 1, 0}, {0, 1, 0}, {1, 2, 1}, {2, 0, 2},
};

// Each of the key's three float arrays gives one angle, using the key's own per-axis lastIndex
// caches, and an empty axis gives angle 0. k1 is not used.
void RotationEulerInterpolate(float time, const SgAnimationKey* k0, const SgAnimationKey*, void* out) {
    const auto& key = As<EulerRotationKey>(k0);
    static const SgVector3 kAxes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    SgQuat q[3];
    for (int axis = 0; axis < 3; ++axis) {
        const float angle =
            key.axes[axis].IsEmpty() ? 0.0f : InterpolateFloatKeys(time, key.axes[axis], key.lastIndex[axis]);
        q[axis].FromAngleAxis(angle, kAxes[axis]);
    }
    // Orders beyond the table are refused when keys are loaded; keys built in code fall back to 0.
    const std::uint32_t* row = kEulerOrders[key.axisOrder < EulerRotationKey::kOrderCount ? key.axisOrder : 0];
    SgQuat result = SgQuat::IDENTITY;
    // Each later rotation multiplies on the left, so row {0, 1, 2} gives q[2] * q[1] * q[0], with
    // x applied first.
    for (int k = 0; k < 3; ++k) {
        result = q[row[k]] * result;
    }
    *static_cast<SgQuat*>(out) = result;
}

// A key is negated, which keeps its rotation, when its dot with the key before it (already
// adjusted) is negative. Neighbours then lie on the same hemisphere and interpolation takes the
// shorter arc. The pass runs forward so that each flip carries on to later keys. Afterwards every
// w is held within [-1, 1].
void ShortestArcAndClamp(SgKeyArray& keys) {
    const std::uint32_t n = keys.GetCount();
    for (std::uint32_t i = 0; i + 1 < n; ++i) {
        SgQuat& next = keys.At<RotationKey>(i + 1).value;
        if (SgQuat::Dot(keys.At<RotationKey>(i).value, next) < 0.0f) {
            next = -next;
        }
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        float& w = keys.At<RotationKey>(i).value.w;
        if (w < -1.0f) {
            w = -1.0f;
        } else if (w > 1.0f) {
            w = 1.0f;
        }
    }
}
// Control points come from each key and its neighbours, with an end key standing in for its
// missing neighbour. With fewer than two keys, only the hemisphere pass runs.
void RotationBezierFill(SgKeyArray& keys) {
    ShortestArcAndClamp(keys);
    const std::uint32_t n = keys.GetCount();
    if (n < 2) {
        return;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        const SgQuat& q = keys.At<RotationKey>(i).value;
        const SgQuat& previous = keys.At<RotationKey>(i == 0 ? 0 : i - 1).value;
        const SgQuat& next = keys.At<RotationKey>(i == n - 1 ? n - 1 : i + 1).value;
        keys.At<BezierRotationKey>(i).control = SgQuat::SquadControlPoint(previous, q, next);
    }
}
// The logs of the rotations to each neighbour are blended with tension, continuity and bias
// weights and with fIn and fOut, the key's fractions of the span between its neighbours. Example:
// times 0, 1 and 3 at the middle key give span 3, fIn 1/3 and fOut 2/3. At the first key, previous
// is the key itself, so fIn is 0.
void RotationTCBFill(SgKeyArray& keys) {
    ShortestArcAndClamp(keys);
    const std::uint32_t n = keys.GetCount();
    if (n < 2) {
        return;
    }
    for (std::uint32_t i = 0; i < n; ++i) {
        auto& key = keys.At<TCBRotationKey>(i);
        const auto& previous = keys.At<TCBRotationKey>(i == 0 ? 0 : i - 1);
        const auto& next = keys.At<TCBRotationKey>(i == n - 1 ? n - 1 : i + 1);
        const SgQuat logPrevious = SgQuat::Log(previous.value.Conjugate() * key.value);
        const SgQuat logNext = SgQuat::Log(key.value.Conjugate() * next.value);
        const float span = next.time - previous.time;
        const float fIn = (key.time - previous.time) / span;
        const float fOut = (next.time - key.time) / span;
        const float oneT = 1.0f - key.tension;
        const float b = key.bias;
        const float c = key.continuity;
        const SgQuat outgoingSum =
            logPrevious * (fIn * (1.0f + b) * (1.0f + c) * oneT) + logNext * (fIn * (1.0f - b) * (1.0f - c) * oneT);
        key.outgoing = key.value * SgQuat::Exp((outgoingSum - logNext) * 0.5f);
        const SgQuat incomingSum =
            logPrevious * (fOut * (1.0f + b) * (1.0f - c) * oneT) + logNext * (fOut * (1.0f - b) * (1.0f + c) * oneT);
        key.incoming = key.value * SgQuat::Exp((logPrevious - incomingSum) * 0.5f);
    }
}
// Sampling and the time range read only the first key's axis arrays, so only those are filled,
// each through its own kind's fill.
void RotationEulerFill(SgKeyArray& keys) {
    if (keys.IsEmpty()) {
        return;
    }
    for (SgKeyArray& axis : keys.At<EulerRotationKey>(0).axes) {
        axis.Fill();
    }
}

bool RotationEqual(const SgAnimationKey& a, const SgAnimationKey& b) {
    return a.time == b.time && As<RotationKey>(a).value == As<RotationKey>(b).value;
}
bool RotationBezierEqual(const SgAnimationKey& a, const SgAnimationKey& b) {
    return RotationEqual(a, b) && As<BezierRotationKey>(a).control == As<BezierRotationKey>(b).control;
}
bool RotationTCBEqual(const SgAnimationKey& a, const SgAnimationKey& b) {
    const auto& x = As<TCBRotationKey>(a);
    const auto& y = As<TCBRotationKey>(b);
    return RotationEqual(a, b) && x.tension == y.tension && x.continuity == y.continuity && x.bias == y.bias &&
           x.outgoing == y.outgoing && x.incoming == y.incoming;
}
// Time is not compared; the order and the three axis arrays decide.
bool RotationEulerEqual(const SgAnimationKey& a, const SgAnimationKey& b) {
    const auto& x = As<EulerRotationKey>(a);
    const auto& y = As<EulerRotationKey>(b);
    if (x.axisOrder != y.axisOrder) {
        return false;
    }
    for (int axis = 0; axis < 3; ++axis) {
        if (!x.axes[axis].IsEqualTo(y.axes[axis])) {
            return false;
        }
    }
    return true;
}
std::unique_ptr<SgAnimationKey> RotationCreate(SgStream& s) {
    auto key = std::make_unique<RotationKey>();
    key->time = ReadF(s);
    key->value = ReadQ(s);
    return key;
}
std::unique_ptr<SgAnimationKey> RotationBezierCreate(SgStream& s) {
    auto key = std::make_unique<BezierRotationKey>();
    key->time = ReadF(s);
    key->value = ReadQ(s);
    return key;
}
std::unique_ptr<SgAnimationKey> RotationTCBCreate(SgStream& s) {
    auto key = std::make_unique<TCBRotationKey>();
    key->time = ReadF(s);
    key->value = ReadQ(s);
    key->tension = ReadF(s);
    key->continuity = ReadF(s);
    key->bias = ReadF(s);
    return key;
}
// No time is read for this kind. An unknown order fails the stream before any axis is read, and
// LoadKeys checks HasFailed after each create. The axes load unfilled; RotationEulerFill fills
// them later. Reading stops at the first axis that does not load.
std::unique_ptr<SgAnimationKey> RotationEulerCreate(SgStream& s) {
    auto key = std::make_unique<EulerRotationKey>();
    s.ReadUInt32(key->axisOrder);
    if (key->axisOrder >= EulerRotationKey::kOrderCount) {
        s.Fail("an Euler rotation key names an unknown axis order");
        return key;
    }
    for (SgKeyArray& axis : key->axes) {
        if (!axis.LoadFromStream(s, false)) {
            break;
        }
    }
    return key;
}
void RotationSave(SgStream& s, const SgAnimationKey& key) {
    s.WriteFloat(key.time);
    WriteQ(s, As<RotationKey>(key).value);
}
void RotationTCBSave(SgStream& s, const SgAnimationKey& key) {
    const auto& k = As<TCBRotationKey>(key);
    RotationSave(s, key);
    s.WriteFloat(k.tension);
    s.WriteFloat(k.continuity);
    s.WriteFloat(k.bias);
}
// Writes the order, then each axis with its own count and type header, as RotationEulerCreate
// reads them.
void RotationEulerSave(SgStream& s, const SgAnimationKey& key) {
    const auto& k = As<EulerRotationKey>(key);
    s.WriteUInt32(k.axisOrder);
    for (const SgKeyArray& axis : k.axes) {
        axis.SaveToStream(s);
    }
}
// Copies the fields the stream carries: the order and a deep copy of each axis array.
std::unique_ptr<SgAnimationKey> RotationEulerCopy(const SgAnimationKey& key) {
    const auto& k = As<EulerRotationKey>(key);
    auto copy = std::make_unique<EulerRotationKey>();
    copy->axisOrder = k.axisOrder;
    for (int axis = 0; axis < 3; ++axis) {
        copy->axes[axis] = k.axes[axis].Copy();
    }
    return copy;
}

// --- Colour kinds ---

void ColorNoneInterpolate(float, const SgAnimationKey*, const SgAnimationKey*, void* out) {
    *static_cast<SgRGBA*>(out) = SgRGBA(0.0f, 0.0f, 0.0f, 1.0f);
}
// Each channel, alpha included, is blended on its own.
void ColorLinearInterpolate(float t, const SgAnimationKey* k0, const SgAnimationKey* k1, void* out) {
    const SgRGBA& a = As<ColorKey>(k0).value;
    const SgRGBA& b = As<ColorKey>(k1).value;
    const float s = 1.0f - t;
    *static_cast<SgRGBA*>(out) = SgRGBA(s * a.r + t * b.r, s * a.g + t * b.g, s * a.b + t * b.b, s * a.a + t * b.a);
}
bool ColorEqual(const SgAnimationKey& a, const SgAnimationKey& b) {
    const SgRGBA& x = As<ColorKey>(a).value;
    const SgRGBA& y = As<ColorKey>(b).value;
    return a.time == b.time && x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}
std::unique_ptr<SgAnimationKey> ColorCreate(SgStream& s) {
    auto key = std::make_unique<ColorKey>();
    key->time = ReadF(s);
    key->value.r = ReadF(s);
    key->value.g = ReadF(s);
    key->value.b = ReadF(s);
    key->value.a = ReadF(s);
    return key;
}
void ColorSave(SgStream& s, const SgAnimationKey& key) {
    const SgRGBA& c = As<ColorKey>(key).value;
    s.WriteFloat(key.time);
    s.WriteFloat(c.r);
    s.WriteFloat(c.g);
    s.WriteFloat(c.b);
    s.WriteFloat(c.a);
}

// --- Family setters: the entries that depend on content and type, not on the stored layout ---

void SetFloatFunctions(std::uint32_t type) {
    // Sets only the entries that depend on the key type; an unknown type changes nothing. Float
    // kinds get no curvature or derivative entries.
    const std::uint32_t i = KeyKindIndex(FLOAT_KEY, type);
    switch (type) {
        case NOINTERP:
            T::interpolate[i] = &FloatNoneInterpolate;
            T::fill[i] = &NoFill;
            T::isEqual[i] = &FloatEqual;
            break;
        case LINKEY:
            T::interpolate[i] = &T::FloatLinearInterpolate;
            T::fill[i] = &NoFill;
            T::isEqual[i] = &FloatEqual;
            break;
        case BEZKEY:
            T::interpolate[i] = &FloatBezierInterpolate;
            T::fill[i] = &NoFill;
            T::isEqual[i] = &FloatBezierEqual;
            break;
        case TCBKEY:
            T::interpolate[i] = &FloatTCBInterpolate;
            T::fill[i] = &FloatTCBFill;
            T::isEqual[i] = &FloatTCBEqual;
            break;
        default:
            break;
    }
}

// Bezier and TCB share the cubic functions because both keep a and b. The curvature sampler's
// template argument is the kind's own index, so it reads the derivative entries set in the same
// case.
void SetPositionFunctions(std::uint32_t type) {
    const std::uint32_t i = KeyKindIndex(POSITION_KEY, type);
    switch (type) {
        case NOINTERP:
            T::interpolate[i] = &PositionNoneInterpolate;
            T::fill[i] = &NoFill;
            T::maximumCurvature[i] = &ZeroCurvature;
            T::firstDerivative[i] = &ZeroDerivative;
            T::secondDerivative[i] = &ZeroDerivative;
            T::isEqual[i] = &PositionEqual;
            break;
        case LINKEY:
            T::interpolate[i] = &PositionLinearInterpolate;
            T::fill[i] = &NoFill;
            T::maximumCurvature[i] = &ZeroCurvature;
            T::firstDerivative[i] = &LinearFirstDerivative;
            T::secondDerivative[i] = &ZeroDerivative;
            T::isEqual[i] = &PositionEqual;
            break;
        case BEZKEY:
            T::interpolate[i] = &CubicInterpolate<BezierPositionKey>;
            T::fill[i] = &PositionBezierFill;
            T::maximumCurvature[i] = &SampledMaximumCurvature<KeyKindIndex(POSITION_KEY, BEZKEY)>;
            T::firstDerivative[i] = &CubicFirstDerivative<BezierPositionKey>;
            T::secondDerivative[i] = &CubicSecondDerivative<BezierPositionKey>;
            T::isEqual[i] = &PositionBezierEqual;
            break;
        case TCBKEY:
            T::interpolate[i] = &CubicInterpolate<TCBPositionKey>;
            T::fill[i] = &PositionTCBFill;
            T::maximumCurvature[i] = &SampledMaximumCurvature<KeyKindIndex(POSITION_KEY, TCBKEY)>;
            T::firstDerivative[i] = &CubicFirstDerivative<TCBPositionKey>;
            T::secondDerivative[i] = &CubicSecondDerivative<TCBPositionKey>;
            T::isEqual[i] = &PositionTCBEqual;
            break;
        default:
            break;
    }
}

// The none and linear kinds fill with the hemisphere pass alone, so even plain slerp goes the
// short way.
void SetRotationFunctions(std::uint32_t type) {
    const std::uint32_t i = KeyKindIndex(ROTATION_KEY, type);
    switch (type) {
        case NOINTERP:
            T::interpolate[i] = &RotationNoneInterpolate;
            T::fill[i] = &ShortestArcAndClamp;
            T::isEqual[i] = &RotationEqual;
            break;
        case LINKEY:
            T::interpolate[i] = &RotationLinearInterpolate;
            T::fill[i] = &ShortestArcAndClamp;
            T::isEqual[i] = &RotationEqual;
            break;
        case BEZKEY:
            T::interpolate[i] = &RotationBezierInterpolate;
            T::fill[i] = &RotationBezierFill;
            T::isEqual[i] = &RotationBezierEqual;
            break;
        case TCBKEY:
            T::interpolate[i] = &RotationTCBInterpolate;
            T::fill[i] = &RotationTCBFill;
            T::isEqual[i] = &RotationTCBEqual;
            break;
        case EULERKEY:
            T::interpolate[i] = &RotationEulerInterpolate;
            T::fill[i] = &RotationEulerFill;
            T::isEqual[i] = &RotationEulerEqual;
            break;
        default:
            break;
    }
}

void SetColorFunctions(std::uint32_t type) {
    const std::uint32_t i = KeyKindIndex(COLOR_KEY, type);
    // Every type other than NOINTERP blends linearly; colour kinds have no fill entry.
    T::interpolate[i] = type == NOINTERP ? &ColorNoneInterpolate : &ColorLinearInterpolate;
    T::isEqual[i] = &ColorEqual;
}

// once is each Register function's own static flag. The first call fills the kind's create, save
// and copy entries and its family's entries, and returns true; later calls return false and change
// nothing.
bool RegisterKind(bool& once, KeyContent content, std::uint32_t type, T::CreateFunction create, T::SaveFunction save,
                  T::CopyFunction copy) {
    if (once) {
        return false;
    }
    once = true;
    const std::uint32_t i = KeyKindIndex(content, type);
    T::create[i] = create;
    T::save[i] = save;
    T::copy[i] = copy;
    switch (content) {
        case FLOAT_KEY:
            SetFloatFunctions(type);
            break;
        case POSITION_KEY:
            SetPositionFunctions(type);
            break;
        case ROTATION_KEY:
            SetRotationFunctions(type);
            break;
        case COLOR_KEY:
            SetColorFunctions(type);
            break;
    }
    return true;
}

// Bytes each kind stores per key, so that a count can be checked against the bytes left.
std::size_t StoredKeySize(KeyContent content, std::uint32_t type) {
    // Each size follows the create functions. Float: time and value 8, plus two tangents 16, plus
    // three parameters 20. Position: 4 + 12 = 16, Bezier 16 + 24 = 40, TCB 16 + 12 = 28. Rotation:
    // 4 + 16 = 20, TCB 32, Euler 16 (its order and three axis counts, the least it can take).
    // Colour: 4 + 16 = 20.
    switch (content) {
        case FLOAT_KEY:
            return type == BEZKEY ? 16 : type == TCBKEY ? 20 : 8;
        case POSITION_KEY:
            return type == BEZKEY ? 40 : type == TCBKEY ? 28 : 16;
        case ROTATION_KEY:
            return type == TCBKEY ? 32 : type == EULERKEY ? 16 : 20;
        case COLOR_KEY:
            return 20;
    }
    return 4;
}

enum class Where { First, Last, Between };

// Steps 1-3 of sampling: where `time` lies, with the segment [last, next] and its parameter t.
Where Locate(float time, const SgKeyArray& keys, std::uint32_t& last, std::uint32_t& next, float& t) {
    // The array must hold at least one key. A time at or before the first key gives First and at
    // or after the last key gives Last, each with last set on that key. Otherwise the cached last
    // is kept while it still lies at or before time (else it is reset to 0), and it moves forward
    // while the next key starts at or before time. Example: keys at 0, 1, 2, 3 with last 1 and
    // time 2.5 end with last 2, next 3 and t = 0.5.
    const std::uint32_t n = keys.GetCount();
    // One key, or a time that compares with nothing (NaN), never scans.
    if (n == 1 || keys.GetKey(0).time >= time) {
        last = 0;
        return Where::First;
    }
    if (keys.GetKey(n - 1).time <= time) {
        last = n - 1;
        return Where::Last;
    }
    // A time earlier than the cached key, as after playback loops back, restarts the scan from the
    // first key.
    if (last >= n - 1 || time < keys.GetKey(last).time) {
        last = 0;
    }
    std::uint32_t j = last + 1;
    // The bound on j only matters for keys out of order or with NaN times.
    while (j < n - 1 && keys.GetKey(j).time <= time) {
        last = j;
        ++j;
    }
    next = j;
    // t lies in [0, 1) when the keys are in time order.
    t = (time - keys.GetKey(last).time) / (keys.GetKey(j).time - keys.GetKey(last).time);
    return Where::Between;
}

template <class Out>
void Sample(Out& out, float time, const SgKeyArray& keys, std::uint32_t& lastIndex,
            const Out& (*valueOf)(const SgAnimationKey&)) {
    // At the ends, the end key's stored value is returned unblended. Between keys, the kind's
    // interpolate writes out, and a null entry leaves the caller's preset value. The none kinds
    // write a fixed value there (zero, identity or opaque black), and for floats they write
    // nothing.
    std::uint32_t next = 0;
    float t = 0.0f;
    switch (Locate(time, keys, lastIndex, next, t)) {
        case Where::First:
        case Where::Last:
            out = valueOf(keys.GetKey(lastIndex));
            return;
        case Where::Between:
            break;
    }
    // A type past the table falls back to index 0 of the content.
    const std::uint32_t kind = KeyKindIndex(keys.GetContent(), keys.GetType() < kKeyTypeCount ? keys.GetType() : 0);
    if (T::interpolate[kind] != nullptr) {
        T::interpolate[kind](t, &keys.GetKey(lastIndex), &keys.GetKey(next), &out);
    }
}

const float& FloatValue(const SgAnimationKey& key) { return As<FloatKey>(key).value; }
const SgVector3& PositionValue(const SgAnimationKey& key) { return As<PositionKey>(key).value; }
const SgQuat& RotationValue(const SgAnimationKey& key) { return As<RotationKey>(key).value; }
const SgRGBA& ColorValue(const SgAnimationKey& key) { return As<ColorKey>(key).value; }

// kKeyKindCount marks a type out of range; callers test against it before indexing the tables.
std::uint32_t KindOf(const SgKeyArray& keys) {
    return keys.GetType() < kKeyTypeCount ? KeyKindIndex(keys.GetContent(), keys.GetType()) : kKeyKindCount;
}

}  // namespace

// --- Registration ---

bool RegisterFloatKeyNone() {
    static bool once = false;
    return RegisterKind(once, FLOAT_KEY, NOINTERP, &FloatCreate, &FloatSave, &CopyOf<FloatKey>);
}
bool RegisterFloatKeyLinear() {
    static bool once = false;
    return RegisterKind(once, FLOAT_KEY, LINKEY, &FloatCreate, &FloatSave, &CopyOf<FloatKey>);
}
bool RegisterFloatKeyBezier() {
    static bool once = false;
    return RegisterKind(once, FLOAT_KEY, BEZKEY, &FloatBezierCreate, &FloatBezierSave, &CopyOf<BezierFloatKey>);
}
bool RegisterFloatKeyTCB() {
    static bool once = false;
    return RegisterKind(once, FLOAT_KEY, TCBKEY, &FloatTCBCreate, &FloatTCBSave, &CopyOf<TCBFloatKey>);
}
bool RegisterPositionKeyNone() {
    static bool once = false;
    return RegisterKind(once, POSITION_KEY, NOINTERP, &PositionCreate, &PositionSave, &CopyOf<PositionKey>);
}
bool RegisterPositionKeyLinear() {
    static bool once = false;
    return RegisterKind(once, POSITION_KEY, LINKEY, &PositionCreate, &PositionSave, &CopyOf<PositionKey>);
}
bool RegisterPositionKeyBezier() {
    static bool once = false;
    return RegisterKind(once, POSITION_KEY, BEZKEY, &PositionBezierCreate, &PositionBezierSave,
                        &CopyOf<BezierPositionKey>);
}
bool RegisterPositionKeyTCB() {
    static bool once = false;
    return RegisterKind(once, POSITION_KEY, TCBKEY, &PositionTCBCreate, &PositionTCBSave, &CopyOf<TCBPositionKey>);
}
bool RegisterRotationKeyNone() {
    static bool once = false;
    return RegisterKind(once, ROTATION_KEY, NOINTERP, &RotationCreate, &RotationSave, &CopyOf<RotationKey>);
}
bool RegisterRotationKeyLinear() {
    static bool once = false;
    return RegisterKind(once, ROTATION_KEY, LINKEY, &RotationCreate, &RotationSave, &CopyOf<RotationKey>);
}
bool RegisterRotationKeyBezier() {
    static bool once = false;
    // Bezier rotations save like plain ones because their control points are derived.
    return RegisterKind(once, ROTATION_KEY, BEZKEY, &RotationBezierCreate, &RotationSave, &CopyOf<BezierRotationKey>);
}
bool RegisterRotationKeyTCB() {
    static bool once = false;
    return RegisterKind(once, ROTATION_KEY, TCBKEY, &RotationTCBCreate, &RotationTCBSave, &CopyOf<TCBRotationKey>);
}
bool RegisterRotationKeyEuler() {
    static bool once = false;
    return RegisterKind(once, ROTATION_KEY, EULERKEY, &RotationEulerCreate, &RotationEulerSave, &RotationEulerCopy);
}
bool RegisterColorKeyNone() {
    static bool once = false;
    return RegisterKind(once, COLOR_KEY, NOINTERP, &ColorCreate, &ColorSave, &CopyOf<ColorKey>);
}
bool RegisterColorKeyLinear() {
    static bool once = false;
    return RegisterKind(once, COLOR_KEY, LINKEY, &ColorCreate, &ColorSave, &CopyOf<ColorKey>);
}

// Fifteen kinds: four float, four position, five rotation and two colour.
void RegisterAnimationKeys() {
    RegisterFloatKeyNone();
    RegisterFloatKeyLinear();
    RegisterFloatKeyBezier();
    RegisterFloatKeyTCB();
    RegisterPositionKeyNone();
    RegisterPositionKeyLinear();
    RegisterPositionKeyBezier();
    RegisterPositionKeyTCB();
    RegisterRotationKeyNone();
    RegisterRotationKeyLinear();
    RegisterRotationKeyBezier();
    RegisterRotationKeyTCB();
    RegisterRotationKeyEuler();
    RegisterColorKeyNone();
    RegisterColorKeyLinear();
}

// --- Key arrays ---

SgKeyArray::~SgKeyArray() = default;

// An empty vector sets NOINTERP whatever type is given; no fill runs here.
void SgKeyArray::SetKeys(std::vector<std::unique_ptr<SgAnimationKey>> keys, std::uint32_t type) {
    keys_ = std::move(keys);
    type_ = keys_.empty() ? NOINTERP : type;
}

void SgKeyArray::Clear() {
    keys_.clear();
    type_ = NOINTERP;
}

// Does nothing for an empty array, a type out of range or a kind without a fill entry, such as
// colour.
void SgKeyArray::Fill() {
    const std::uint32_t kind = KindOf(*this);
    if (!keys_.empty() && kind < kKeyKindCount && T::fill[kind] != nullptr) {
        T::fill[kind](*this);
    }
}

// The layout is the count, then the type only when the count is non-zero, then the keys. Zero keys
// leave an empty NOINTERP array, matching what SaveToStream writes.
bool SgKeyArray::LoadFromStream(SgStream& stream, bool fill) {
    Clear();
    std::uint32_t count = 0;
    if (!stream.ReadUInt32(count)) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    std::uint32_t type = 0;
    if (!stream.ReadUInt32(type)) {
        return false;
    }
    return LoadKeys(stream, count, type, fill);
}

// Unlike SetKeys, zero keys keep the given type here. An unknown or unregistered type fails the
// stream. CheckCount rejects a count the remaining bytes cannot hold; for example, 1000 linear
// float keys need at least 8000 bytes.
bool SgKeyArray::LoadKeys(SgStream& stream, std::uint32_t count, std::uint32_t type, bool fill) {
    Clear();
    if (count == 0) {
        type_ = type;
        return true;
    }
    if (type >= kKeyTypeCount || T::create[KeyKindIndex(content_, type)] == nullptr) {
        return stream.Fail("a key array names an unknown key type");
    }
    if (!stream.CheckCount(count, StoredKeySize(content_, type))) {
        return false;
    }
    const T::CreateFunction create = T::create[KeyKindIndex(content_, type)];
    // Keys gather in a local vector and replace the array only when every one has loaded, so a
    // failure leaves the array empty after the Clear above.
    std::vector<std::unique_ptr<SgAnimationKey>> keys;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<SgAnimationKey> key = create(stream);
        if (stream.HasFailed()) {
            return false;
        }
        keys.push_back(std::move(key));
    }
    keys_ = std::move(keys);
    type_ = type;
    if (fill) {
        Fill();
    }
    return true;
}

void SgKeyArray::SaveToStream(SgStream& stream) const {
    stream.WriteUInt32(GetCount());
    if (keys_.empty()) {
        return;
    }
    stream.WriteUInt32(type_);
    SaveKeys(stream);
}

void SgKeyArray::SaveKeys(SgStream& stream) const {
    const std::uint32_t kind = KindOf(*this);
    const T::SaveFunction save = kind < kKeyKindCount ? T::save[kind] : nullptr;
    for (const auto& key : keys_) {
        if (save != nullptr) {
            save(stream, *key);
        }
    }
}

bool SgKeyArray::IsEqualTo(const SgKeyArray& other) const {
    // Content, count and type must match first; a kind without an equality entry compares only key
    // times.
    if (content_ != other.content_ || GetCount() != other.GetCount() || type_ != other.type_) {
        return false;
    }
    const std::uint32_t kind = KindOf(*this);
    const T::EqualFunction equal = kind < kKeyKindCount ? T::isEqual[kind] : nullptr;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (equal != nullptr ? !equal(*keys_[i], *other.keys_[i]) : keys_[i]->time != other.keys_[i]->time) {
            return false;
        }
    }
    return true;
}

SgKeyArray SgKeyArray::Copy() const {
    SgKeyArray copy(content_);
    const std::uint32_t kind = KindOf(*this);
    const T::CopyFunction copyKey = kind < kKeyKindCount ? T::copy[kind] : nullptr;
    // A kind without a copy entry gives an array of the same content with no keys.
    if (copyKey == nullptr) {
        return copy;
    }
    for (const auto& key : keys_) {
        copy.keys_.push_back(copyKey(*key));
    }
    copy.type_ = type_;
    return copy;
}

bool SgKeyArray::GetTimeRange(float& first, float& last) const {
    if (keys_.empty()) {
        return false;
    }
    // The Euler kind spans the union of its first key's axis ranges. Example: axes over [0, 2],
    // none and [1, 5] give [0, 5]. If all axes are empty, the result is false.
    if (content_ == ROTATION_KEY && type_ == EULERKEY) {
        bool any = false;
        for (const SgKeyArray& axis : At<EulerRotationKey>(0).axes) {
            float a = 0.0f, b = 0.0f;
            if (axis.GetTimeRange(a, b)) {
                first = any ? std::min(first, a) : a;
                last = any ? std::max(last, b) : b;
                any = true;
            }
        }
        return any;
    }
    // Other kinds take the first and last keys, which assumes the keys are in time order.
    first = keys_.front()->time;
    last = keys_.back()->time;
    return true;
}

// --- Sampling ---

float ScanFloatKeys(float time, const SgKeyArray& keys, std::uint32_t& lastIndex) {
    // The other kinds' samples in the segment the previous one found skip the scan too, with the
    // same tests as the general path below.
    const std::uint32_t n = keys.GetCount();
    const std::uint32_t last = lastIndex;
    // Fast path: it applies when the cached segment still holds time and time lies strictly inside
    // the key range, which is exactly when Locate would keep last and find next = last + 1. The
    // result therefore matches the general path.
    if (keys.GetContent() == FLOAT_KEY && n >= 2 && last < n - 1) {
        const FloatKey& k0 = keys.At<FloatKey>(last);
        const FloatKey& k1 = keys.At<FloatKey>(last + 1);
        if (k0.time <= time && time < k1.time && keys.GetKey(0).time < time && time < keys.GetKey(n - 1).time) {
            const float t = (time - k0.time) / (k1.time - k0.time);
            const T::InterpolateFunction interpolate =
                T::interpolate[KeyKindIndex(FLOAT_KEY, keys.GetType() < kKeyTypeCount ? keys.GetType() : 0)];
            // The linear kind is recognised by its table entry and blended inline, without the
            // indirect call.
            if (interpolate == &T::FloatLinearInterpolate) {
                return (1.0f - t) * k0.value + t * k1.value;
            }
            float out = 0.0f;
            if (interpolate != nullptr) {
                interpolate(t, &k0, &k1, &out);
            }
            return out;
        }
    }
    float out = 0.0f;
    Sample<float>(out, time, keys, lastIndex, &FloatValue);
    return out;
}

void InterpolatePositionKeys(SgVector3& out, float time, const SgKeyArray& keys, std::uint32_t& lastIndex) {
    // Preset so that a null interpolate entry still returns a defined value.
    out = SgVector3::ZERO;
    Sample<SgVector3>(out, time, keys, lastIndex, &PositionValue);
}

void InterpolateRotationKeys(SgQuat& out, float time, const SgKeyArray& keys, std::uint32_t& lastIndex) {
    out = SgQuat::IDENTITY;
    // An Euler key keeps all three curves in the first key, so no segment is searched and
    // lastIndex goes unused; the array must hold at least one key.
    if (keys.GetType() == EULERKEY) {
        RotationEulerInterpolate(time, &keys.GetKey(0), nullptr, &out);
        return;
    }
    Sample<SgQuat>(out, time, keys, lastIndex, &RotationValue);
}

void InterpolateColorKeys(SgRGBA& out, float time, const SgKeyArray& keys, std::uint32_t& lastIndex) {
    out = SgRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    Sample<SgRGBA>(out, time, keys, lastIndex, &ColorValue);
}

// A step function: returns the value of the last key at or before time, found with Locate's rules;
// the vector must not be empty. Example: keys false at 0, true at 1 and false at 2 give true at
// time 1.5.
bool InterpolateBoolKeys(float time, const std::vector<BoolKey>& keys, std::uint32_t& lastIndex) {
    const std::size_t n = keys.size();
    if (n == 1 || keys.front().time >= time) {
        lastIndex = 0;
        return keys.front().value;
    }
    if (keys.back().time <= time) {
        lastIndex = static_cast<std::uint32_t>(n - 1);
        return keys.back().value;
    }
    if (lastIndex >= n - 1 || time < keys[lastIndex].time) {
        lastIndex = 0;
    }
    for (std::size_t j = lastIndex + 1; j < n - 1 && keys[j].time <= time; ++j) {
        lastIndex = static_cast<std::uint32_t>(j);
    }
    return keys[lastIndex].value;
}

void PositionKeyCoordinateFrame(float t, const SgAnimationKey* key0, const SgAnimationKey* key1, std::uint32_t kind,
                                SgVector3& tangent, SgVector3& normal, SgVector3& binormal, float& curvature) {
    SgVector3 d1, d2;
    if (kind < kKeyKindCount && T::firstDerivative[kind] != nullptr) {
        T::firstDerivative[kind](t, key0, key1, &d1);
        T::secondDerivative[kind](t, key0, key1, &d2);
    }
    const float speed = Length(d1);
    // The tangent is d1 made unit length, or zero when d1 is zero; the measure is |d1 x d2| /
    // |d1|^2.
    tangent = speed > 0.0f ? d1 * (1.0f / speed) : SgVector3::ZERO;
    curvature = speed > 0.0f ? Length(Cross(d1, d2)) / (speed * speed) : 0.0f;
    if (std::fabs(curvature) > 1e-6f) {
        // d2 |d1|^2 - d1 (d1 . d2) has zero dot product with d1, so once normalized it is the unit
        // part of d2 across the tangent.
        normal = d2 * (speed * speed) - d1 * SgKeyMath::Dot(d1, d2);
    } else {
        curvature = 0.0f;
        // On a straight stretch the normal is a fixed perpendicular: (ty, -tx, 0) dots with the
        // tangent to tx ty - ty tx = 0, and a tangent along z uses (0, -tz, ty) instead.
        if (std::fabs(tangent.x) > 1e-6f || std::fabs(tangent.y) > 1e-6f) {
            normal = {tangent.y, -tangent.x, 0.0f};
        } else {
            normal = {0.0f, -tangent.z, tangent.y};
        }
    }
    // A zero normal, which comes from a zero tangent, stays zero, and so does the binormal.
    SgKeyMath::Normalize(normal);
    binormal = Cross(tangent, normal);
}
