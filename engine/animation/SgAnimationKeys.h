#pragma once
// Animation keys: a time plus a value, with further fields by how the value is interpolated. Every
// animated value of the engine is an array of such keys (SgKeyArray), handled through nine global
// tables of per-kind functions indexed by content * 5 + type, so that owners never need to know a
// key's layout. Also the samplers that clamp at both ends and scan forward from the last used key,
// and the moving frame of a position curve.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/math/SgQuat.h"
#include "engine/core/math/SgRGBA.h"
#include "engine/core/math/SgVec3.h"
#include "engine/core/math/SgVector3.h"

class SgStream;

// What a key array animates.
enum KeyContent : std::uint32_t { FLOAT_KEY = 0, POSITION_KEY = 1, ROTATION_KEY = 2, COLOR_KEY = 3 };
// How values between keys are found. EULER only for rotations.
enum KeyType : std::uint32_t { NOINTERP = 0, LINKEY = 1, BEZKEY = 2, TCBKEY = 3, EULERKEY = 4 };
inline constexpr std::uint32_t kKeyTypeCount = 5;
inline constexpr std::uint32_t kKeyContentSlots = 6;  // two slots stay empty
inline constexpr std::uint32_t kKeyKindCount = kKeyContentSlots * kKeyTypeCount;
// Index of a key kind in the function tables.
constexpr std::uint32_t KeyKindIndex(KeyContent content, std::uint32_t type) { return content * 5 + type; }

// Base of every key record; records are made one by one and owned by their array.
struct SgAnimationKey {
    virtual ~SgAnimationKey() = default;
    float time = 0.0f;
};

struct FloatKey : SgAnimationKey {
    float value = 0.0f;
};
struct BezierFloatKey : FloatKey {
    float inTangent = 0.0f;
    float outTangent = 0.0f;
};
struct TCBFloatKey : FloatKey {
    float tension = 0.0f;
    float continuity = 0.0f;
    float bias = 0.0f;
    float derivedIn = 0.0f;  // computed by the fill step
    float derivedOut = 0.0f;
};

struct PositionKey : SgAnimationKey {
    SgVector3 value;
};
struct BezierPositionKey : PositionKey {
    SgVector3 inTangent;
    SgVector3 outTangent;
    SgVector3 a;  // cubic coefficients of the segment to the next key, computed by the fill step
    SgVector3 b;
};
struct TCBPositionKey : PositionKey {
    float tension = 0.0f;
    float continuity = 0.0f;
    float bias = 0.0f;
    SgVector3 derivedIn;  // computed by the fill step
    SgVector3 derivedOut;
    SgVector3 a;
    SgVector3 b;
};

struct RotationKey : SgAnimationKey {
    SgQuat value;
};
struct BezierRotationKey : RotationKey {
    SgQuat control;  // computed by the fill step
};
struct TCBRotationKey : RotationKey {
    float tension = 0.0f;
    float continuity = 0.0f;
    float bias = 0.0f;
    SgQuat outgoing;  // computed by the fill step
    SgQuat incoming;
};

class SgKeyArray;

struct ColorKey : SgAnimationKey {
    SgRGBA value;
};

// A step-interpolated on/off key (visibility).
struct BoolKey {
    float time = 0.0f;
    bool value = false;
};

// An array of keys of one content and one type; it owns its records.
class SgKeyArray {
public:
    explicit SgKeyArray(KeyContent content = FLOAT_KEY) : content_(content) {}
    SgKeyArray(SgKeyArray&&) noexcept = default;
    SgKeyArray& operator=(SgKeyArray&&) noexcept = default;
    SgKeyArray(const SgKeyArray&) = delete;
    SgKeyArray& operator=(const SgKeyArray&) = delete;
    ~SgKeyArray();

    KeyContent GetContent() const { return content_; }
    std::uint32_t GetType() const { return type_; }
    std::uint32_t GetCount() const { return static_cast<std::uint32_t>(keys_.size()); }
    bool IsEmpty() const { return keys_.empty(); }
    const SgAnimationKey& GetKey(std::uint32_t i) const { return *keys_[i]; }
    SgAnimationKey& GetKey(std::uint32_t i) { return *keys_[i]; }
    template <class K>
    const K& At(std::uint32_t i) const {
        return static_cast<const K&>(*keys_[i]);
    }
    template <class K>
    K& At(std::uint32_t i) {
        return static_cast<K&>(*keys_[i]);
    }

    // Replaces the keys (the old ones freed); all keys must be records of `type`'s kind. An empty
    // list makes the type 0.
    void SetKeys(std::vector<std::unique_ptr<SgAnimationKey>> keys, std::uint32_t type);
    // Appends one record (of the array's kind); for arrays built in code, which call Fill after.
    void Append(std::unique_ptr<SgAnimationKey> key) { keys_.push_back(std::move(key)); }
    void SetType(std::uint32_t type) { type_ = type; }
    void Clear();

    // Computes the derived fields of every key (the kind's fill entry); nothing for kinds without one.
    void Fill();
    // Count (4); when non-zero the type (4) and every key as its kind stores it. An unknown type, a
    // type that does not belong to the content, or a short read fails the stream's load (false) and
    // leaves the array empty. `fill` runs the fill step after reading.
    bool LoadFromStream(SgStream& stream, bool fill = true);
    // The keys alone, for records that store count and type apart from them: `count` keys of
    // `type`. With a count of 0 the array is empty and keeps `type` as its type word.
    bool LoadKeys(SgStream& stream, std::uint32_t count, std::uint32_t type, bool fill = true);
    void SaveToStream(SgStream& stream) const;
    // The keys alone, as LoadKeys reads them.
    void SaveKeys(SgStream& stream) const;
    // Same content, count and type, and every key equal by its kind's test.
    bool IsEqualTo(const SgKeyArray& other) const;
    // A deep copy, derived fields included.
    SgKeyArray Copy() const;

    // First and last key time; for an Euler array the smallest first and largest last time over
    // the axis channels of its first key. False when there are no times.
    bool GetTimeRange(float& first, float& last) const;

private:
    KeyContent content_;
    std::uint32_t type_ = NOINTERP;
    std::vector<std::unique_ptr<SgAnimationKey>> keys_;
};

// A rotation given as three angles, each a float key channel of its own type with its own last
// used index, composed in one of nine axis orders. It stores no time of its own.
struct EulerRotationKey : RotationKey {
    static constexpr std::uint32_t kOrderCount = 9;
    std::uint32_t axisOrder = 0;
    SgKeyArray axes[3] = {SgKeyArray(FLOAT_KEY), SgKeyArray(FLOAT_KEY), SgKeyArray(FLOAT_KEY)};
    // Sampling state; changes while a const key is sampled.
    mutable std::uint32_t lastIndex[3] = {0, 0, 0};
};

// --- The function tables ---
namespace KeyFunctionTables {
// Value at normalised parameter t between two successive keys; `out` is a float, SgVector3,
// SgQuat or SgRGBA by content.
using InterpolateFunction = void (*)(float t, const SgAnimationKey* key0, const SgAnimationKey* key1, void* out);
using FillFunction = void (*)(SgKeyArray& keys);
using CurvatureFunction = float (*)(const SgKeyArray& keys);
using DerivativeFunction = void (*)(float t, const SgAnimationKey* key0, const SgAnimationKey* key1, SgVector3* out);
// Reads one key's stored fields; the stream's failure state says whether they were all there.
using CreateFunction = std::unique_ptr<SgAnimationKey> (*)(SgStream& stream);
using EqualFunction = bool (*)(const SgAnimationKey& a, const SgAnimationKey& b);
using SaveFunction = void (*)(SgStream& stream, const SgAnimationKey& key);
using CopyFunction = std::unique_ptr<SgAnimationKey> (*)(const SgAnimationKey& key);

extern InterpolateFunction interpolate[kKeyKindCount];
extern FillFunction fill[kKeyKindCount];
extern CurvatureFunction maximumCurvature[kKeyKindCount];
extern DerivativeFunction firstDerivative[kKeyKindCount];
extern CreateFunction create[kKeyKindCount];
extern EqualFunction isEqual[kKeyKindCount];
extern SaveFunction save[kKeyKindCount];
extern CopyFunction copy[kKeyKindCount];
extern DerivativeFunction secondDerivative[kKeyKindCount];
// The linear float kind's interpolation, as its registration puts it in the table: the sampler
// below recognises the table's entry by it.
void FloatLinearInterpolate(float t, const SgAnimationKey* key0, const SgAnimationKey* key1, void* out);
}  // namespace KeyFunctionTables

// Registration of each key kind: the first call fills the kind's table entries and returns true,
// later calls do nothing and return false.
bool RegisterFloatKeyNone();
bool RegisterFloatKeyLinear();
bool RegisterFloatKeyBezier();
bool RegisterFloatKeyTCB();
bool RegisterPositionKeyNone();
bool RegisterPositionKeyLinear();
bool RegisterPositionKeyBezier();
bool RegisterPositionKeyTCB();
bool RegisterRotationKeyNone();
bool RegisterRotationKeyLinear();
bool RegisterRotationKeyBezier();
bool RegisterRotationKeyTCB();
bool RegisterRotationKeyEuler();
bool RegisterColorKeyNone();
bool RegisterColorKeyLinear();
// All fifteen.
void RegisterAnimationKeys();

// --- Sampling ---
// The value at `time`: the first key's value at or before the first key, the last key's at or after
// the last, else the kind's interpolation on the segment around `time`, found by scanning forward
// from `lastIndex` (restarting at 0 when time went back). `lastIndex` is the caller's per-array
// state and is updated. The array must not be empty.
// Inline for the case most samples of a playing animation meet: linear keys and a time inside or
// just past the segment the last sample found, answered with the general path's own tests (both
// clamps included, which keys out of order need), its scan for one step at most, and its
// arithmetic; every other case goes to ScanFloatKeys.
float ScanFloatKeys(float time, const SgKeyArray& keys, std::uint32_t& lastIndex);
inline float InterpolateFloatKeys(float time, const SgKeyArray& keys, std::uint32_t& lastIndex) {
    const std::uint32_t n = keys.GetCount();
    std::uint32_t last = lastIndex;
    if (keys.GetContent() == FLOAT_KEY && keys.GetType() == LINKEY && n >= 2 && last < n - 1 &&
        KeyFunctionTables::interpolate[KeyKindIndex(FLOAT_KEY, LINKEY)] == &KeyFunctionTables::FloatLinearInterpolate &&
        keys.GetKey(0).time < time && time < keys.GetKey(n - 1).time && keys.GetKey(last).time <= time) {
        std::uint32_t next = last + 1;
        if (next < n - 1 && keys.GetKey(next).time <= time) {
            last = next++;
        }
        if (next >= n - 1 || !(keys.GetKey(next).time <= time)) {
            lastIndex = last;
            const FloatKey& k0 = keys.At<FloatKey>(last);
            const FloatKey& k1 = keys.At<FloatKey>(next);
            const float t = (time - k0.time) / (k1.time - k0.time);
            return (1.0f - t) * k0.value + t * k1.value;
        }
    }
    return ScanFloatKeys(time, keys, lastIndex);
}
void InterpolatePositionKeys(SgVector3& out, float time, const SgKeyArray& keys, std::uint32_t& lastIndex);
// Euler arrays are sampled through their first key's axis channels, whatever `lastIndex` holds.
void InterpolateRotationKeys(SgQuat& out, float time, const SgKeyArray& keys, std::uint32_t& lastIndex);
void InterpolateColorKeys(SgRGBA& out, float time, const SgKeyArray& keys, std::uint32_t& lastIndex);
// The value of the key at or before `time` (no interpolation).
bool InterpolateBoolKeys(float time, const std::vector<BoolKey>& keys, std::uint32_t& lastIndex);

// The moving frame of a position segment at t: unit tangent, unit normal, binormal and curvature.
void PositionKeyCoordinateFrame(float t, const SgAnimationKey* key0, const SgAnimationKey* key1, std::uint32_t kind,
                                SgVector3& tangent, SgVector3& normal, SgVector3& binormal, float& curvature);

// Vector helpers of the key formulas.
namespace SgKeyMath {
using SgVec3::Cross;
using SgVec3::Dot;
using SgVec3::Length;
// Normalises in place and returns the old length; 1e-6 or less makes the vector zero and gives 0.
float Normalize(SgVector3& v);
}  // namespace SgKeyMath
