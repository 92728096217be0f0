#include "engine/geometry/particle/SgSphericalCollider.h"

#include <cmath>

#include "engine/core/object/SgStream.h"
#include "engine/geometry/particle/SgParticleMath.h"
#include "engine/geometry/particle/SgParticleSystemController.h"

using SgParticleMath::Dot;
using SgParticleMath::LengthSquared;

SgParticleCollider::Hit SgSphericalCollider::FindOwnCollision(float t0, float& t1, SgParticleRecord& particle) {
    const SgVector3* position = PositionOf(particle);
    const SgVector3& v = particle.velocity;
    const float speedSquared = LengthSquared(v);
    if (position == nullptr || !(speedSquared > 0.0f)) {
        return Hit::NONE;
    }
    const SgVector3 pos = *position;
    const SgVector3 r = pos - center_;
    const float q = LengthSquared(r) - radiusSquared_;
    const bool inside = q < -0.001f;
    const bool outside = q > 0.001f;
    if (!inside && !outside) {
        return Hit::NONE;
    }
    const float k = -Dot(r, v);
    if (outside && k <= 0.0f) {
        return Hit::NONE;
    }
    const float w = 1.0f / speedSquared;
    const float m = LengthSquared(pos + v * (k * w) - center_);
    if (outside && m >= radiusSquared_) {
        return Hit::NONE;
    }
    const float h = std::sqrt((radiusSquared_ - m) * w);
    const float tau = inside ? k * w + h : k * w - h;
    if (!(tau < t1 - t0)) {
        return Hit::NONE;
    }
    t1 = t0 + tau;
    SetCollision(t1, pos + v * tau);
    return Hit::FOUND;
}

bool SgSphericalCollider::ResolveCollision(float time, SgParticleRecord& particle) {
    const SgVector3 n = (GetCollisionPoint() - center_) * (1.0f / radius_);
    SgVector3& v = particle.velocity;
    v = (v - n * (2.0f * Dot(v, n))) * GetBounce();
    return SgParticleCollider::ResolveCollision(time, particle);
}

SgObject* SgSphericalCollider::CreateClone() {
    auto* copy = new SgSphericalCollider;
    CopyMembersTo(copy);
    copy->radius_ = radius_;
    copy->radiusSquared_ = radiusSquared_;
    copy->center_ = center_;
    return copy;
}

void SgSphericalCollider::LoadFromStream(SgStream& stream) {
    SgParticleCollider::LoadFromStream(stream);
    stream.ReadFloat(radius_);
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
