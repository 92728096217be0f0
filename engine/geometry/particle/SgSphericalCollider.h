#pragma once
// A sphere particles bounce off, from outside or from inside.

#include "engine/geometry/particle/SgParticleCollider.h"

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
