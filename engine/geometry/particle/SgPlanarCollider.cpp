#include "engine/geometry/particle/SgPlanarCollider.h"

#include <cmath>

#include "engine/core/object/SgStream.h"
#include "engine/geometry/particle/SgParticleMath.h"
#include "engine/geometry/particle/SgParticleSystemController.h"

using SgParticleMath::Dot;
using SgParticleMath::LengthSquared;

SgParticleCollider::Hit SgPlanarCollider::FindOwnCollision(float t0, float& t1, SgParticleRecord& particle) {
    const SgVector3* position = PositionOf(particle);
    if (position == nullptr) {
        return Hit::NONE;
    }
    const Shape& p = shape_;
    const SgVector3 pos = *position;
    const SgVector3& v = particle.velocity;
    const float d = Dot(p.normal, pos) - p.constant;
    const float vn = Dot(v, p.normal);
    if (std::fabs(d) < 0.001f) {
        // On the plane. One that leaves it is let go: reflected, it would cross to the other side.
        if ((d >= 0.0f && vn >= 0.001f) || (d < 0.0f && vn <= -0.001f)) {
            return Hit::NONE;
        }
        t1 = t0;
        SetCollision(t0, pos);
        return Hit::AT_ONCE;
    }
    const float s = (t1 - t0) * vn;
    if (!((d + s) * d < 0.0f)) {
        return Hit::NONE;
    }
    // The step crosses the plane (so vn is not 0); it reaches it after -d / vn.
    float tau = -d / vn;
    SgVector3 hit = pos + v * tau;
    // Rounding may leave the hit point just behind the plane: nudge it back in front. Far from the
    // origin 0.001 can be lost in the rounding, so the nudge doubles until it moves the point.
    float step = 0.001f;
    for (int i = 0; (Dot(p.normal, hit) - p.constant) * d < 0.0f; ++i) {
        if (i == kMaxNudges) {
            hit = pos;
            tau = 0.0f;
            break;
        }
        const SgVector3 next = d >= 0.0f ? hit + p.normal * step : hit - p.normal * step;
        if (next == hit) {
            step *= 2.0f;
        } else {
            hit = next;
        }
    }
    const SgVector3 r = hit - p.position;
    const SgVector3 a = p.firstAxis * Dot(r, p.firstAxis);
    const SgVector3 b = p.secondAxis * Dot(r, p.secondAxis);
    if (!(LengthSquared(a) < 0.5f * p.secondExtent * p.secondExtent &&
          LengthSquared(b) < 0.5f * p.firstExtent * p.firstExtent)) {
        return Hit::NONE;
    }
    t1 = t0 + tau;
    SetCollision(t1, hit);
    return Hit::FOUND;
}

bool SgPlanarCollider::ResolveCollision(float time, SgParticleRecord& particle) {
    const SgVector3& n = shape_.normal;
    SgVector3& v = particle.velocity;
    const float vn = Dot(v, n);
    if (GetCollisionTime() == particle.lastUpdate && vn < 0.001f) {
        v -= n * vn;  // resting contact: slide along the plane
    } else {
        v = (v - n * (2.0f * vn)) * GetBounce();
    }
    return SgParticleCollider::ResolveCollision(time, particle);
}

SgObject* SgPlanarCollider::CreateClone() {
    auto* copy = new SgPlanarCollider;
    CopyMembersTo(copy);
    copy->shape_ = shape_;
    return copy;
}

void SgPlanarCollider::LoadFromStream(SgStream& stream) {
    SgParticleCollider::LoadFromStream(stream);
    stream.ReadFloat(shape_.firstExtent);
    stream.ReadFloat(shape_.secondExtent);
    shape_.position.LoadFromStream(stream);
    shape_.firstAxis.LoadFromStream(stream);
    shape_.secondAxis.LoadFromStream(stream);
    shape_.normal.LoadFromStream(stream);
    stream.ReadFloat(shape_.constant);
}

void SgPlanarCollider::SaveToStream(SgStream& stream) {
    SgParticleCollider::SaveToStream(stream);
    stream.WriteFloat(shape_.firstExtent);
    stream.WriteFloat(shape_.secondExtent);
    shape_.position.SaveToStream(stream);
    shape_.firstAxis.SaveToStream(stream);
    shape_.secondAxis.SaveToStream(stream);
    shape_.normal.SaveToStream(stream);
    stream.WriteFloat(shape_.constant);
}

bool SgPlanarCollider::IsEqualTo(const SgObject* other) const {
    return SgParticleCollider::IsEqualTo(other) && shape_ == static_cast<const SgPlanarCollider*>(other)->shape_;
}

void SgPlanarCollider::AddViewerStrings(SgViewerStrings& lines) const {
    SgParticleCollider::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringFloat("m_fHeight", shape_.firstExtent));
    lines.push_back(SgViewerStringFloat("m_fWidth", shape_.secondExtent));
    lines.push_back(SgViewerStringVector3("m_kPosition", shape_.position));
    lines.push_back(SgViewerStringVector3("m_kXAxis", shape_.firstAxis));
    lines.push_back(SgViewerStringVector3("m_kYAxis", shape_.secondAxis));
    lines.push_back(SgViewerStringVector3("m_kPlane.normal", shape_.normal));
    lines.push_back(SgViewerStringFloat("m_kPlane.constant", shape_.constant));
}
