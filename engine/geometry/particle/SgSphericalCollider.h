#pragma once
// A sphere particles bounce off, from outside or from inside.

#include <cmath>

#include "engine/geometry/particle/SgParticleCollider.h"
#include "engine/geometry/particle/SgParticleMath.h"

class SgSphericalCollider : public SgParticleCollider {
    SG_DECLARE_CLASS(SgSphericalCollider, SgParticleCollider)

public:
    SgSphericalCollider() = default;

    float GetRadius() const { return radius_; }
    // Also sets the squared radius.
    void SetRadius(float radius) {
        radius_ = radius;
        radiusSquared_ = radius * radius;
    }
    float GetRadiusSquared() const { return radiusSquared_; }
    const SgVector3& GetCenter() const { return center_; }
    void SetCenter(const SgVector3& center) { center_ = center; }

    // Reflects the velocity about the surface normal at the collision point, times the bounce.
    bool ResolveCollision(float time, SgParticleRecord& particle) override;

    // The search of FindOwnCollision for a particle at `position` moving at `velocity`, without
    // remembering what it found: a hit sets t1 and the collision point.
    Hit Search(const SgVector3& position, const SgVector3& velocity, float t0, float& t1, SgVector3& point) const;
    // The velocity change of ResolveCollision for a collision at `point`.
    void Redirect(SgVector3& velocity, const SgVector3& point) const;

    SgObject* CreateClone() override;
    // The collider record, then radius (float) and centre; the squared radius is computed.
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The collider test, radius and squared radius (not the centre).
    bool IsEqualTo(const SgObject* other) const override;
    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    // Where the step's path enters the sphere from outside or leaves it from inside, within the
    // step. A particle on the surface (within 0.001 of the squared radius) or at rest never hits.
    Hit FindOwnCollision(float t0, float& t1, SgParticleRecord& particle) override;

private:
    float radius_ = 1.0f;
    float radiusSquared_ = 1.0f;
    SgVector3 center_;
};

// Asked once per particle and step, so it is kept inline.
inline SgParticleCollider::Hit SgSphericalCollider::Search(const SgVector3& position, const SgVector3& velocity,
                                                           float t0, float& t1, SgVector3& point) const {
    using SgParticleMath::Dot;
    using SgParticleMath::LengthSquared;
    const float speedSquared = LengthSquared(velocity);
    if (!(speedSquared > 0.0f)) {
        return Hit::NONE;
    }
    const SgVector3 r = position - center_;
    const float q = LengthSquared(r) - radiusSquared_;
    const bool inside = q < -0.001f;
    const bool outside = q > 0.001f;
    if (!inside && !outside) {
        return Hit::NONE;
    }
    const float k = -Dot(r, velocity);
    if (outside && k <= 0.0f) {
        return Hit::NONE;
    }
    const float w = 1.0f / speedSquared;
    const float m = LengthSquared(position + velocity * (k * w) - center_);
    if (outside && m >= radiusSquared_) {
        return Hit::NONE;
    }
    const float h = std::sqrt((radiusSquared_ - m) * w);
    const float tau = inside ? k * w + h : k * w - h;
    if (!(tau < t1 - t0)) {
        return Hit::NONE;
    }
    t1 = t0 + tau;
    point = position + velocity * tau;
    return Hit::FOUND;
}

inline void SgSphericalCollider::Redirect(SgVector3& velocity, const SgVector3& point) const {
    const SgVector3 n = (point - center_) * (1.0f / radius_);
    velocity = (velocity - n * (2.0f * SgParticleMath::Dot(velocity, n))) * GetBounce();
}
