/*
 * Implements the sphere collider's per-step search and response. FindOwnCollision runs the inline
 * Search and records a hit with SetCollision. ResolveCollision reflects the velocity about the
 * normal at the recorded collision point, then the base class runs. The stream record stores only
 * the radius and the centre.
 */
#include "engine/geometry/particle/SgSphericalCollider.h"

#include "engine/core/object/SgStream.h"
#include "engine/geometry/particle/SgParticleSystemController.h"

SgParticleCollider::Hit SgSphericalCollider::FindOwnCollision(float t0, float& t1, SgParticleRecord& particle) {
    const SgVector3* position = PositionOf(particle);
    if (position == nullptr) {
        return Hit::NONE;
    }
    SgVector3 point;
    const Hit hit = Search(*position, particle.velocity, t0, t1, point);
    if (hit != Hit::NONE) {
        SetCollision(t1, point);
    }
    return hit;
}

bool SgSphericalCollider::ResolveCollision(float time, SgParticleRecord& particle) {
    // The normal is (point - centre) / radius, so it has unit length only when the point lies on
    // the sphere.
    Redirect(particle.velocity, GetCollisionPoint());
    return SgParticleCollider::ResolveCollision(time, particle);
}

SgObject* SgSphericalCollider::CreateClone() {
    auto* copy = new SgSphericalCollider;
    CopyMembersTo(copy);
    copy->radius_ = radius_;
    // Copied along with the radius, so the clone needs no recomputation.
    copy->radiusSquared_ = radiusSquared_;
    copy->center_ = center_;
    return copy;
}

void SgSphericalCollider::LoadFromStream(SgStream& stream) {
    SgParticleCollider::LoadFromStream(stream);
    stream.ReadFloat(radius_);
    // Derived rather than stored: a radius of 2 gives 4.
    radiusSquared_ = radius_ * radius_;
    center_.LoadFromStream(stream);
}

void SgSphericalCollider::SaveToStream(SgStream& stream) {
    SgParticleCollider::SaveToStream(stream);
    stream.WriteFloat(radius_);
    center_.SaveToStream(stream);
}

bool SgSphericalCollider::IsEqualTo(const SgObject* other) const {
    if (!SgParticleCollider::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgSphericalCollider*>(other);
    return radius_ == o->radius_ && radiusSquared_ == o->radiusSquared_;
}

void SgSphericalCollider::AddViewerStrings(SgViewerStrings& lines) const {
    SgParticleCollider::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringFloat("m_fRadius", radius_));
    lines.push_back(SgViewerStringFloat("m_fRadiusSq", radiusSquared_));
    lines.push_back(SgViewerStringVector3("m_kCenter", center_));
}
