#pragma once
// A bounded plane particles bounce off: the plane (normal . x = constant) limited by two extents
// along two axes about a position.

#include "engine/core/math/SgVector3.h"
#include "engine/geometry/particle/SgParticleCollider.h"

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
    Shape shape_;
};
