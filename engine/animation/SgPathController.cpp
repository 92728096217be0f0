/*
 * Moves a scene-graph target along a curve through position keys, with float keys giving the
 * fraction of the way travelled. Update samples the fraction, FindSegment maps it to a segment and
 * parameter either by key time or by arc length, GetPathRotation builds the follow frame and the
 * key interpolation table gives the position. Arc lengths come from quadrature of the curve's
 * derivative and are cached per key in lengths_ with the total in totalLength_. lastSegment_ and
 * lastPercentIndex_ carry search state between calls.
 */
#include "engine/animation/SgPathController.h"

#include <cmath>
#include <cstring>

#include "engine/core/math/SgVec3.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/scene/SgAVObject.h"

namespace T = KeyFunctionTables;

namespace {

// Five-point Gauss-Legendre nodes and weights moved to the interval 0..1; the weights sum to 1, so
// the weighted speed sum times u approximates the integral of speed over 0..u.
constexpr float kGaussNodes[5] = {0.046910077f, 0.23076534f, 0.5f, 0.76923466f, 0.95308989f};
constexpr float kGaussWeights[5] = {0.11846344f, 0.23931434f, 0.28444445f, 0.23931434f, 0.11846344f};
// Newton iteration stops after this many steps or once the length error is under the tolerance.
constexpr int kMaxNewtonSteps = 32;
constexpr float kLengthTolerance = 0.0001f;

float ClampPathParameter(float u) { return !(u > 0.0f) ? 0.0f : (u > 1.0f ? 1.0f : u); }

}  // namespace

// Smooth, constant velocity, follow and flip are cleared; path changed and open curve are set, so
// the ends do not wrap.
SgPathController::SgPathController(SgPosData* path, SgFloatData* percent) : path_(path), percent_(percent) {
    SetFlags(static_cast<std::uint16_t>((GetFlags() & ~(kSmoothBit | kConstantVelocityBit | kFollowBit | kFlipBit)) |
                                        kPathChangedBit | kOpenCurveBit));
}

void SgPathController::SetFlag(std::uint16_t bit, bool on) {
    SetFlags(static_cast<std::uint16_t>(on ? GetFlags() | bit : GetFlags() & ~bit));
}

std::uint32_t SgPathController::KindOfPath() const {
    // Key types outside the known range give kKeyKindCount, which Speed and Update treat as having
    // no function.
    const std::uint32_t type = path_->GetKeys().GetType();
    return type < kKeyTypeCount ? KeyKindIndex(POSITION_KEY, type) : kKeyKindCount;
}

SgVector3 SgPathController::Speed(std::uint32_t i, float u) const {
    SgVector3 d;
    const std::uint32_t kind = KindOfPath();
    if (kind < kKeyKindCount && T::firstDerivative[kind] != nullptr) {
        T::firstDerivative[kind](u, PathKey(i), PathKey(i + 1), &d);
    }
    return d;
}

float SgPathController::GetLengthTo(std::uint32_t i, float u) const {
    // A segment needs a following key; for the last key, or with no path, the length is 0.
    if (!path_ || i + 1 >= path_->GetNumKeys()) {
        return 0.0f;
    }
    float sum = 0.0f;
    for (int k = 0; k < 5; ++k) {
        sum += kGaussWeights[k] * SgVec3::Length(Speed(i, kGaussNodes[k] * u));
    }
    // On a segment of constant speed 4, every node gives 4, the weighted sum is 4, and u = 0.5
    // gives length 2.
    return sum * u;
}

float SgPathController::GetTotalLength() {
    // A negative total means not built yet; it starts at -1. lengths_[k] is the arc length from
    // key 0 to key k, so segment lengths 1, 2, 3 give 0, 1, 3, 6 and a total of 6.
    if (totalLength_ < 0.0f && path_) {
        const std::uint32_t count = path_->GetNumKeys();
        lengths_.assign(count, 0.0f);
        for (std::uint32_t k = 0; k + 1 < count; ++k) {
            lengths_[k + 1] = lengths_[k] + GetLengthTo(k, 1.0f);
        }
        totalLength_ = count > 0 ? lengths_.back() : 0.0f;
    }
    return totalLength_;
}

void SgPathController::FindSegment(float percent, std::uint32_t& i0, std::uint32_t& i1, float& u) {
    i0 = 0;
    i1 = 1;
    u = 0.0f;
    const std::uint32_t count = path_ ? path_->GetNumKeys() : 0;
    if (count < 2) {
        return;
    }
    if (!(percent > 0.0f)) {
        return;  // at or before the start (and a fraction that is not a number)
    }
    // Both searches below see only fractions strictly inside 0..1.
    if (percent >= 1.0f) {
        i0 = count - 2;
        i1 = count - 1;
        u = 1.0f;
        return;
    }
    if (GetFlag(kConstantVelocityBit)) {
        FindSegmentByLength(percent, i0, i1, u);
    } else {
        FindSegmentByTime(percent, i0, i1, u);
    }
}

void SgPathController::FindSegmentByLength(float percent, std::uint32_t& i0, std::uint32_t& i1, float& u) {
    // GetTotalLength builds the lengths only while the stored total is negative.
    if (GetFlag(kPathChangedBit)) {
        totalLength_ = GetTotalLength();
        SetFlag(kPathChangedBit, false);
    }
    const float total = GetTotalLength();
    const std::uint32_t count = path_->GetNumKeys();
    // A path of no length (all keys in one place) has nowhere to go.
    if (!(total > 0.0f) || lengths_.size() != count) {
        return;
    }
    const float distance = percent * total;
    // The first segment whose end length exceeds the distance is taken, with the last as fallback.
    // With lengths 0, 1, 3, 6 and distance 2, segment 1 gives start 1, span 2 and wanted length 1.
    std::uint32_t segment = count - 2;
    for (std::uint32_t k = 0; k + 1 < count; ++k) {
        if (lengths_[k + 1] > distance) {
            segment = k;
            break;
        }
    }
    const float start = lengths_[segment];
    const float span = lengths_[segment + 1] - start;
    const float wanted = distance - start;
    // The first guess assumes even speed on the segment: wanted 1 over span 2 gives t = 0.5.
    float t = span > 0.0f ? wanted / span : 0.0f;
    for (int step = 0; step < kMaxNewtonSteps && span > 0.0f; ++step) {
        const float error = GetLengthTo(segment, t) - wanted;
        if (std::fabs(error) < kLengthTolerance) {
            break;
        }
        const float speed = SgVec3::Length(Speed(segment, t));
        if (!(speed > 0.0f)) {
            break;
        }
        // Newton step: length changes with t at the rate of the speed, so t moves by error over
        // speed, clamped to 0..1. A length of 1.2 at t = 0.5 with speed 2 moves t to 0.4.
        t = ClampPathParameter(t - error / speed);
    }
    lastSegment_ = segment;
    i0 = segment;
    i1 = segment + 1;
    u = ClampPathParameter(t);
}

void SgPathController::FindSegmentByTime(float percent, std::uint32_t& i0, std::uint32_t& i1, float& u) {
    const SgKeyArray& keys = path_->GetKeys();
    const std::uint32_t count = keys.GetCount();
    // Fractions are compared with the path keys' own times.
    if (percent <= keys.GetKey(0).time) {
        return;
    }
    if (percent >= keys.GetKey(count - 1).time) {
        i0 = count - 2;
        i1 = count - 1;
        u = 1.0f;
        return;
    }
    const std::uint32_t segments = count - 1;
    const std::uint32_t first = lastSegment_ < segments ? lastSegment_ : 0;
    // From the remembered segment to the end, then once more from the start.
    for (std::uint32_t n = 0; n < segments; ++n) {
        const std::uint32_t k = (first + n) % segments;
        const float t0 = keys.GetKey(k).time, t1 = keys.GetKey(k + 1).time;
        // The second test accepts a segment whose start and end times are equal, with u = 0. With
        // times 0, 0.5, 1 and fraction 0.75, segment 1 gives u = 0.5. If no segment matches, the
        // outputs stay at segment 0, u = 0.
        if ((t0 <= percent && percent < t1) || percent == t0) {
            lastSegment_ = k;
            i0 = k;
            i1 = k + 1;
            u = t1 > t0 ? ClampPathParameter((percent - t0) / (t1 - t0)) : 0.0f;
            return;
        }
    }
}

void SgPathController::SmoothNormal(std::uint32_t i0, std::uint32_t i1, float u, SgVector3& normal,
                                    float& curvature) const {
    const float s = smoothing_;
    const std::uint32_t count = path_->GetNumKeys();
    const std::uint32_t kind = KindOfPath();
    const bool closed = !GetFlag(kOpenCurveBit);
    std::uint32_t n0 = 0;
    float thisAt = 0.0f, neighbourAt = 0.0f, neighbourWeight = 0.0f;
    // Near the end (u at least 1 - s) the neighbour is the next segment, near the start (u at most
    // s) the previous one; an open curve at its first or last segment keeps the normal and
    // curvature passed in.
    if (u >= 1.0f - s) {
        if (i1 + 1 < count) {
            n0 = i1;
        } else if (closed) {
            n0 = 0;
        } else {
            return;
        }
        thisAt = 1.0f - s;
        neighbourAt = s;
        // The neighbour's weight rises linearly to one half at the join: with s = 0.2 it is 0 at u
        // = 0.8 and 1 - 0.2/0.4 = 0.5 at u = 1.
        neighbourWeight = 1.0f - (1.0f - u + s) / (2.0f * s);
    } else if (u <= s) {
        if (i0 > 0) {
            n0 = i0 - 1;
        } else if (closed) {
            n0 = count - 2;
        } else {
            return;
        }
        thisAt = s;
        neighbourAt = 1.0f - s;
        neighbourWeight = (s - u) / (2.0f * s);
    } else {
        return;
    }
    SgVector3 t, nThis, nOther, b;
    float cThis = 0.0f, cOther = 0.0f;
    // Both frames are taken at s inside the segment ends, not at u, so the blend only shifts
    // weight between two fixed normals.
    PositionKeyCoordinateFrame(thisAt, PathKey(i0), PathKey(i1), kind, t, nThis, b, cThis);
    PositionKeyCoordinateFrame(neighbourAt, PathKey(n0), PathKey(n0 + 1), kind, t, nOther, b, cOther);
    const float thisWeight = 1.0f - neighbourWeight;
    normal = nThis * thisWeight + nOther * neighbourWeight;
    SgKeyMath::Normalize(normal);
    curvature = cThis * thisWeight + cOther * neighbourWeight;
}

SgMatrix3x3 SgPathController::GetPathRotation(std::uint32_t i0, std::uint32_t i1, float u) const {
    SgMatrix3x3 m = SgMatrix3x3::IDENTITY;
    if (!path_ || i1 >= path_->GetNumKeys()) {
        return m;
    }
    SgVector3 tangent, normal, binormal;
    float curvature = 0.0f;
    PositionKeyCoordinateFrame(u, PathKey(i0), PathKey(i1), KindOfPath(), tangent, normal, binormal, curvature);
    SgVector3 c0 = tangent, c1, c2;
    // Smooth mode uses the curve's own normal and binormal, negated; otherwise the second column
    // is the unit cross of world Z with the tangent, lying in the XY plane.
    if (GetFlag(kSmoothBit)) {
        if (smoothing_ != 0.0f) {
            SmoothNormal(i0, i1, u, normal, curvature);
            binormal = SgVec3::Cross(tangent, normal);
        }
        c1 = -normal;
        c2 = -binormal;
    } else {
        c1 = SgVec3::UnitCross({0.0f, 0.0f, 1.0f}, tangent);
        c2 = SgVec3::Cross(tangent, c1);
    }
    if (GetFlag(kFlipBit)) {
        c0 = -c0;
        c1 = -c1;
    }
    // Axis 1 or 2 moves the tangent into column 1 or 2; other values keep it in column 0.
    if (followAxis_ == 1) {
        const SgVector3 old0 = c0;
        c0 = -c1;
        c1 = old0;
    } else if (followAxis_ == 2) {
        const SgVector3 old0 = c0;
        c0 = -c2;
        c2 = old0;
    }
    m.SetColumns(c0, c1, c2);
    if (GetFlag(kBankBit)) {
        float angle = static_cast<float>(bankDirection_) * maxBankAngle_;
        // At or above maxCurvature_ the full angle applies; below it the angle scales by (4/pi)
        // atan(c/max), which is 1 at c = max and about 0.5 at c = 0.414 max.
        if (curvature < maxCurvature_) {
            const float pi = 4.0f * std::atan(1.0f);
            angle *= (4.0f / pi) * std::atan(curvature / maxCurvature_);
        }
        SgMatrix3x3 bank;
        bank.MakeRotationAboutVector(angle, tangent);
        m = bank * m;
    }
    return m;
}

void SgPathController::Update(float time) {
    if (!path_ || !percent_ || path_->GetNumKeys() == 0 || percent_->GetNumKeys() == 0 || !IsActive() ||
        (!IsUpdateForced() && time == GetLastTime())) {
        return;
    }
    const float percent = InterpolateFloatKeys(ComputeScaledTime(time), percent_->GetKeys(), lastPercentIndex_);
    auto* object = SgDynamicCast<SgAVObject>(GetTarget());
    if (object == nullptr) {
        return;
    }
    const SgKeyArray& keys = path_->GetKeys();
    if (keys.GetCount() == 1) {
        // One key is one place; there is no segment to follow.
        object->SetLocalTranslation(keys.At<PositionKey>(0).value);
        return;
    }
    std::uint32_t i0 = 0, i1 = 1;
    float u = 0.0f;
    FindSegment(percent, i0, i1, u);
    if (GetFlag(kFollowBit)) {
        object->SetLocalRotation(GetPathRotation(i0, i1, u));
    }
    SgVector3 position = keys.At<PositionKey>(i0).value;
    const std::uint32_t kind = KindOfPath();
    if (kind < kKeyKindCount && T::interpolate[kind] != nullptr) {
        T::interpolate[kind](u, PathKey(i0), PathKey(i1), &position);
    }
    object->SetLocalTranslation(position);
}

bool SgPathController::TargetIsRequiredType() const { return SgDynamicCast<SgAVObject>(GetTarget()) != nullptr; }

SgObject* SgPathController::CreateClone() {
    auto* copy = new SgPathController;
    CopyMembersTo(copy);
    // The copy receives clones made by each data object's CreateClone.
    copy->path_ = path_ ? static_cast<SgPosData*>(path_->CreateClone()) : nullptr;
    copy->percent_ = percent_ ? static_cast<SgFloatData*>(percent_->CreateClone()) : nullptr;
    // Path changed stays as the copy's constructor set it.
    constexpr std::uint16_t kCopied = kOwnBits & ~kPathChangedBit;
    copy->SetFlags(static_cast<std::uint16_t>((copy->GetFlags() & ~kCopied) | (GetFlags() & kCopied)));
    copy->bankDirection_ = bankDirection_;
    copy->maxBankAngle_ = maxBankAngle_;
    copy->smoothing_ = smoothing_;
    copy->followAxis_ = followAxis_;
    copy->totalLength_ = totalLength_;
    copy->lengths_ = lengths_;
    // If this controller never built its lengths, a constant-velocity copy builds its own from its
    // cloned path.
    if (lengths_.empty() && GetFlag(kConstantVelocityBit)) {
        copy->GetTotalLength();
    }
    return copy;
}

void SgPathController::LoadFromStream(SgStream& stream) {
    SgTimeController::LoadFromStream(stream);
    // Read results are not checked; the two link ids are resolved in order by LinkFromStream, path
    // first.
    stream.ReadInt32(bankDirection_);
    stream.ReadFloat(maxBankAngle_);
    stream.ReadFloat(smoothing_);
    stream.ReadUInt16(followAxis_);
    stream.ReadLinkId();
    stream.ReadLinkId();
}

void SgPathController::LinkFromStream(SgStream& stream) {
    SgTimeController::LinkFromStream(stream);
    path_ = stream.ResolveNextLink<SgPosData>();
    percent_ = stream.ResolveNextLink<SgFloatData>();
    SetFlag(kPathChangedBit, true);
    if (GetFlag(kConstantVelocityBit)) {
        GetTotalLength();
    }
}

bool SgPathController::RegisterForSave(SgStream& stream) {
    if (!SgTimeController::RegisterForSave(stream)) {
        return false;
    }
    if (path_) {
        path_->RegisterForSave(stream);
    }
    if (percent_) {
        percent_->RegisterForSave(stream);
    }
    return true;
}

void SgPathController::SaveToStream(SgStream& stream) {
    SgTimeController::SaveToStream(stream);
    stream.WriteInt32(bankDirection_);
    stream.WriteFloat(maxBankAngle_);
    stream.WriteFloat(smoothing_);
    stream.WriteUInt16(followAxis_);
    stream.WriteLinkId(path_.Get());
    stream.WriteLinkId(percent_.Get());
}

bool SgPathController::IsEqualTo(const SgObject* other) const {
    if (!SgTimeController::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgPathController*>(other);
    const auto sameData = [](const SgObject* a, const SgObject* b) {
        return a == nullptr || b == nullptr ? a == b : a->IsEqualTo(b);
    };
    if (!sameData(path_.Get(), o->path_.Get()) || !sameData(percent_.Get(), o->percent_.Get())) {
        return false;
    }
    if (lengths_.size() != o->lengths_.size() ||
        (!lengths_.empty() && std::memcmp(lengths_.data(), o->lengths_.data(), lengths_.size() * sizeof(float)) != 0)) {
        return false;
    }
    return totalLength_ == o->totalLength_ && (GetFlags() & kOwnBits) == (o->GetFlags() & kOwnBits) &&
           bankDirection_ == o->bankDirection_ && maxBankAngle_ == o->maxBankAngle_ && smoothing_ == o->smoothing_ &&
           followAxis_ == o->followAxis_;
}

void SgPathController::AddViewerStrings(SgViewerStrings& lines) const {
    SgTimeController::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
