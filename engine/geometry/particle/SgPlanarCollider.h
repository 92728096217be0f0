#pragma once
// A bounded plane particles bounce off: the plane (normal . x = constant) limited by two extents
// along two axes about a position.

#include <cmath>

#include "engine/core/math/SgVector3.h"
#include "engine/geometry/particle/SgParticleCollider.h"
#include "engine/geometry/particle/SgParticleMath.h"

class SgPlanarCollider : public SgParticleCollider {
    SG_DECLARE_CLASS(SgPlanarCollider, SgParticleCollider)

public:
    // Most nudges that bring a hit point back in front of the plane (see FindOwnCollision).
    static constexpr int kMaxNudges = 256;

    SgPlanarCollider() = default;

    struct Shape {
        float firstExtent = 1.0f;
        float secondExtent = 1.0f;
        SgVector3 normal;
        float constant = 0.0f;
        SgVector3 position;
        SgVector3 firstAxis;
        SgVector3 secondAxis;

        bool operator==(const Shape&) const = default;
    };
    const Shape& GetShape() const { return shape_; }
    void SetShape(const Shape& shape) { shape_ = shape; }

    // Reflects the velocity about the plane times the bounce; a particle resting on the plane at
    // the step's start and not moving away from it slides instead (its normal velocity is
    // removed, no bounce).
    bool ResolveCollision(float time, SgParticleRecord& particle) override;

    // The search of FindOwnCollision for a particle at `position` moving at `velocity`, without
    // remembering what it found: a hit sets t1 and the collision point.
    Hit Search(const SgVector3& position, const SgVector3& velocity, float t0, float& t1, SgVector3& point) const;
    // The velocity change of ResolveCollision for a collision at `collisionTime` of a particle
    // last moved at `lastUpdate`.
    void Redirect(SgVector3& velocity, float collisionTime, float lastUpdate) const;

    SgObject* CreateClone() override;
    // The collider record, then first and second extent (floats), position, first axis, second
    // axis, plane normal (3 floats each) and plane constant (float).
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    bool IsEqualTo(const SgObject* other) const override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    // A particle within 0.001 of the plane collides at once unless it moves away from it. A step
    // that crosses the plane inside the extents collides where it crosses; the hit point is
    // nudged back in front of the plane (by 0.001, doubled while the nudge is lost in the
    // coordinates' rounding), and when that fails the particle is stopped where the step began.
    Hit FindOwnCollision(float t0, float& t1, SgParticleRecord& particle) override;

private:
    // The rest of Search for a step that crosses the plane: the crossing point, nudged in front
    // of it, and whether it lies inside the extents.
    Hit SearchCrossing(const SgVector3& position, const SgVector3& velocity, float d, float vn, float t0, float& t1,
                       SgVector3& point) const;

    Shape shape_;
};

// Asked once per particle and step, so the common outcomes (no crossing, resting) are inline.
inline SgParticleCollider::Hit SgPlanarCollider::Search(const SgVector3& position, const SgVector3& velocity, float t0,
                                                        float& t1, SgVector3& point) const {
    const float d = SgParticleMath::Dot(shape_.normal, position) - shape_.constant;
    const float vn = SgParticleMath::Dot(velocity, shape_.normal);
    if (std::fabs(d) < 0.001f) {
        // On the plane. One that leaves it is let go: reflected, it would cross to the other side.
        if ((d >= 0.0f && vn >= 0.001f) || (d < 0.0f && vn <= -0.001f)) {
            return Hit::NONE;
        }
        t1 = t0;
        point = position;
        return Hit::AT_ONCE;
    }
    const float s = (t1 - t0) * vn;
    if (!((d + s) * d < 0.0f)) {
        return Hit::NONE;
    }
    return SearchCrossing(position, velocity, d, vn, t0, t1, point);
}

inline void SgPlanarCollider::Redirect(SgVector3& velocity, float collisionTime, float lastUpdate) const {
    const SgVector3& n = shape_.normal;
    const float vn = SgParticleMath::Dot(velocity, n);
    if (collisionTime == lastUpdate && vn < 0.001f) {
        velocity -= n * vn;  // resting contact: slide along the plane
    } else {
        velocity = (velocity - n * (2.0f * vn)) * GetBounce();
    }
}
