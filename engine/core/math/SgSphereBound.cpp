/*
 * Builds bounding spheres from points, merges and transforms them, places them against a plane,
 * tests moving spheres for contact, and prints and stores them. Both contact entry points call
 * Measure for b's motion relative to a, then Classify decides between no contact, overlap at the
 * start, or a meeting within the time limit; FindMovingContact then solves for the time and point.
 * The load and save forms share one order: centre x, y, z, then radius.
 */
#include "engine/core/math/SgSphereBound.h"

#include "engine/core/math/SgPlaneEq.h"
#include "engine/core/math/SgVec3.h"
#include "engine/core/math/SgXform.h"
#include "engine/core/object/SgByteStream.h"
#include "engine/core/object/SgFloatFields.h"
#include "engine/core/object/SgStream.h"

#include <cmath>
#include <cstdio>

namespace {

// One field order for both the byte-stream and the scene-stream forms.
template <class Stream>
bool LoadFields(Stream& stream, SgSphereBound& s) {
    return SgReadFloatFields(stream, {&s.center.x, &s.center.y, &s.center.z, &s.radius});
}

template <class Stream>
bool SaveFields(Stream& stream, const SgSphereBound& s) {
    return SgWriteFloatFields(stream, {s.center.x, s.center.y, s.center.z, s.radius});
}

constexpr float CENTER_EPSILON = 1e-6f;

// The quantities both moving-contact tests decide on.
struct Approach {
    SgVector3 relativeVelocity;  // vb - va
    SgVector3 offset;            // cb - ca
    float radiusSum;             // R
    float distanceSquared;       // D
    float speedSquared;          // V
    float closing;               // k = offset . relative velocity (negative while approaching)
};

enum class Contact { NONE, AT_START, WHILE_MOVING };

Approach Measure(const SgSphereBound& a, const SgVector3& va, const SgSphereBound& b, const SgVector3& vb) {
    Approach m;
    m.relativeVelocity = vb - va;
    m.offset = b.center - a.center;
    m.radiusSum = a.radius + b.radius;
    m.distanceSquared = SgVec3::Dot(m.offset, m.offset);
    m.speedSquared = SgVec3::Dot(m.relativeVelocity, m.relativeVelocity);
    m.closing = SgVec3::Dot(m.offset, m.relativeVelocity);
    return m;
}

Contact Classify(float t, const Approach& m) {
    const float reachSquared = m.radiusSum * m.radiusSum;
    const float V = m.speedSquared;
    const float k = m.closing;
    const float D = m.distanceSquared;
    if (V > 0.0f && k <= 0.0f) {
        // Negative discriminant of Vs² + 2ks + (D - R²) = 0: the squared distance never falls to
        // R².
        if (k * k - (D - reachSquared) * V < 0.0f) {
            return Contact::NONE;  // the paths pass too far apart
        }
        // The closest approach is at time -k/V; multiplying by V > 0 turns "-k/V <= t" into this
        // test.
        const bool closestWithinLimit = -V * t <= k;
        const bool overlapAtLimit = (2.0f * k + V * t) * t + D <= reachSquared;
        if (!closestWithinLimit && !overlapAtLimit) {
            return Contact::NONE;
        }
        // Example: a at the origin, b at (10,0,0), both radius 1, va zero, vb (-2,0,0), t = 5: D =
        // 100, V = 4, k = -20, discriminant 16, closest approach at 5, so WHILE_MOVING.
        return D - reachSquared <= 0.0f ? Contact::AT_START : Contact::WHILE_MOVING;
    }
    // Not approaching: only spheres that already touch are in contact.
    return D <= reachSquared ? Contact::AT_START : Contact::NONE;
}

}  // namespace

// The centre is the middle of the points' axis-aligned box and the radius reaches the farthest
// point; (0,0,0), (2,0,0), (0,2,0) give centre (1,1,0) and radius sqrt(2).
void SgSphereBound::ComputeFromPoints(std::span<const SgVector3> points) {
    if (points.empty()) {
        center = SgVector3::ZERO;
        radius = 0.0f;
        return;
    }
    SgVector3 low = points[0];
    SgVector3 high = points[0];
    for (const SgVector3& p : points.subspan(1)) {
        if (p.x < low.x)
            low.x = p.x;
        if (p.x > high.x)
            high.x = p.x;
        if (p.y < low.y)
            low.y = p.y;
        if (p.y > high.y)
            high.y = p.y;
        if (p.z < low.z)
            low.z = p.z;
        if (p.z > high.z)
            high.z = p.z;
    }
    center = {(low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, (low.z + high.z) * 0.5f};
    float largest = 0.0f;
    for (const SgVector3& p : points) {
        const SgVector3 d = p - center;
        const float squared = SgVec3::Dot(d, d);
        if (squared > largest) {
            largest = squared;
        }
    }
    radius = std::sqrt(largest);
}

void SgSphereBound::Merge(const SgSphereBound& other) {
    const SgVector3 offset = center - other.center;
    const float distanceSquared = SgVec3::Dot(offset, offset);
    const float radiusGain = other.radius - radius;
    const float gainSquared = radiusGain * radiusGain;
    // |radiusGain| >= distance means one sphere lies inside the other; the sign of the gain tells
    // which.
    if (radiusGain >= 0.0f && gainSquared >= distanceSquared) {
        *this = other;  // the other sphere contains this one
        return;
    }
    if (radiusGain < 0.0f && gainSquared >= distanceSquared) {
        return;  // this sphere contains the other one
    }
    const float distance = std::sqrt(distanceSquared);
    if (distance > CENTER_EPSILON) {
        // This at (0,0,0) radius 1 and other at (4,0,0) radius 1 give offset (-4,0,0), centre
        // (2,0,0) and radius (1 + 1 + 4) / 2 = 3; below CENTER_EPSILON the centre is kept to avoid
        // dividing by a near-zero distance.
        center = other.center + offset * ((distance - radiusGain) / (2.0f * distance));
    }
    radius = (radius + other.radius + distance) * 0.5f;
}

// Null entries are skipped and the first non-null sphere is copied rather than merged; an empty or
// all-null span leaves this sphere unchanged.
void SgSphereBound::MergeArray(std::span<const SgSphereBound* const> spheres) {
    bool first = true;
    for (const SgSphereBound* sphere : spheres) {
        if (sphere == nullptr) {
            continue;
        }
        if (first) {
            *this = *sphere;
            first = false;
        } else {
            Merge(*sphere);
        }
    }
}

void SgSphereBound::SetTransformed(const SgSphereBound& source, const SgXform& xform) {
    const SgVector3 newCenter = xform.TransformPoint(source.center);
    radius = source.radius * xform.scale;
    center = newCenter;
}

int SgSphereBound::WhichSide(const SgPlaneEq& plane) const {
    const float distance = plane.Distance(center);
    // Touching counts as one side: a distance of exactly -radius or radius gives SIDE_NEGATIVE or
    // SIDE_POSITIVE, and only a centre strictly closer than radius gives SIDE_BOTH.
    if (distance <= -radius) {
        return SIDE_NEGATIVE;
    }
    if (distance >= radius) {
        return SIDE_POSITIVE;
    }
    return SIDE_BOTH;
}

bool SgSphereBound::TestMovingContact(float t, const SgSphereBound& a, const SgVector3& va, const SgSphereBound& b,
                                      const SgVector3& vb) {
    return Classify(t, Measure(a, va, b, vb)) != Contact::NONE;
}

bool SgSphereBound::FindMovingContact(float t, const SgSphereBound& a, const SgVector3& va, const SgSphereBound& b,
                                      const SgVector3& vb, float& time, SgVector3& point, bool wantNormals,
                                      SgVector3& normalA, SgVector3& normalB) {
    const Approach m = Measure(a, va, b, vb);
    const Contact contact = Classify(t, m);
    if (contact == Contact::NONE) {
        return false;
    }

    SgVector3 centerLine = m.offset;  // from a to b at the time of contact
    if (contact == Contact::AT_START) {
        time = 0.0f;
        point = (a.center + b.center) * 0.5f;
    } else {
        const float reachSquared = m.radiusSum * m.radiusSum;
        const float root = std::sqrt(m.closing * m.closing - (m.distanceSquared - reachSquared) * m.speedSquared);
        // The smaller root, the first moment of touching; in the example from Classify the root is
        // 4 and the time -(4 - 20)/4 = 4.
        time = -(root + m.closing) / m.speedSquared;
        if (!(time >= 0.0f)) {
            time = 0.0f;  // negative or not a number
        } else if (time > t) {
            time = t;
        }
        centerLine = m.offset + m.relativeVelocity * time;
        // Two point spheres meet where their centres meet.
        const float share = m.radiusSum > 0.0f ? a.radius / m.radiusSum : 0.0f;
        // In the example centreLine is (2,0,0), share 0.5 and the point (1,0,0), on a's surface.
        point = a.center + va * time + centerLine * share;
    }

    if (wantNormals) {
        normalA = centerLine;
        SgVec3::Normalize(normalA);
        normalB = -normalA;
    }
    return true;
}

std::string SgSphereBound::ViewerString(std::string_view name) const {
    const char* format = "%.*s = (%g, %g, %g) , %g";
    const int nameLength = static_cast<int>(name.size());
    const auto print = [&](char* out, std::size_t size) {
        return std::snprintf(out, size, format, nameLength, name.data(), center.x, center.y, center.z, radius);
    };
    // snprintf with a null buffer returns the needed length; the second call gets size + 1 for the
    // terminator std::string keeps after its last character, and %.*s prints the name by length
    // because a string_view need not end in a null.
    std::string text(static_cast<std::size_t>(print(nullptr, 0)), '\0');
    print(text.data(), text.size() + 1);
    return text;
}

bool SgSphereBound::LoadBinary(SgByteStream& stream) { return LoadFields(stream, *this); }

bool SgSphereBound::SaveBinary(SgByteStream& stream) const { return SaveFields(stream, *this); }

bool SgSphereBound::LoadFromStream(SgStream& stream) { return LoadFields(stream, *this); }

void SgSphereBound::SaveToStream(SgStream& stream) const { SaveFields(stream, *this); }
