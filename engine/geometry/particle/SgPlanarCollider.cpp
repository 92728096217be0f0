/*
 * Implements the bounded-plane collider's search and response for one particle step.
 * FindOwnCollision reads the particle's position, runs the inline Search, and records a hit's time
 * and point with SetCollision. ResolveCollision then redirects the velocity before handing on to
 * the base class. SearchCrossing handles only steps that cross the plane. The stream record adds
 * the shape fields after the base collider record, and LoadFromStream and SaveToStream use the
 * same order.
 */
#include "engine/geometry/particle/SgPlanarCollider.h"

#include "engine/core/object/SgStream.h"
#include "engine/geometry/particle/SgParticleSystemController.h"

using SgParticleMath::Dot;
using SgParticleMath::LengthSquared;

SgParticleCollider::Hit SgPlanarCollider::FindOwnCollision(float t0, float& t1, SgParticleRecord& particle) {
    const SgVector3* position = PositionOf(particle);
    // A particle without a position cannot collide.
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

SgParticleCollider::Hit SgPlanarCollider::SearchCrossing(const SgVector3& position, const SgVector3& velocity, float d,
                                                         float vn, float t0, float& t1, SgVector3& point) const {
    const Shape& p = shape_;
    // The step crosses the plane (so vn is not 0); it reaches it after -d / vn.
    float tau = -d / vn;
    // With d = 2, vn = -4 and a step of length 1, tau = 0.5, so the hit point lies halfway along
    // the step.
    SgVector3 hit = position + velocity * tau;
    // Rounding may leave the hit point just behind the plane: nudge it back in front. Far from the
    // origin 0.001 can be lost in the rounding, so the nudge doubles until it moves the point.
    float step = 0.001f;
    // The product is negative while the point lies on the far side from where the particle
    // started. Each pass either moves the point toward the start side or doubles the step, and
    // both kinds of pass count toward kMaxNudges.
    for (int i = 0; (Dot(p.normal, hit) - p.constant) * d < 0.0f; ++i) {
        if (i == kMaxNudges) {
            // Giving up makes the particle collide at once where the step began, at t0.
            hit = position;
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
    // The offset along the first axis is measured against the second extent, and the offset along
    // the second axis against the first. Each squared length must stay below half the square of
    // that extent, so a secondExtent of 2 allows a length up to about 1.41.
    if (!(LengthSquared(a) < 0.5f * p.secondExtent * p.secondExtent &&
          LengthSquared(b) < 0.5f * p.firstExtent * p.firstExtent)) {
        return Hit::NONE;
    }
    t1 = t0 + tau;
    point = hit;
    return Hit::FOUND;
}

bool SgPlanarCollider::ResolveCollision(float time, SgParticleRecord& particle) {
    // The velocity is changed before the base class runs, so the base sees the redirected
    // velocity.
    Redirect(particle.velocity, GetCollisionTime(), particle.lastUpdate);
    return SgParticleCollider::ResolveCollision(time, particle);
}

SgObject* SgPlanarCollider::CreateClone() {
    auto* copy = new SgPlanarCollider;
    CopyMembersTo(copy);
    // CopyMembersTo copies the base collider's members; the shape is copied here.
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
