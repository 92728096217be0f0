/*
 * Builds a plane from a normal and a point or from three points, measures signed distance, and
 * reads and writes the plane. Every load and save form goes through LoadFields or SaveFields, so
 * the byte-stream and scene-stream layouts match.
 */
#include "engine/core/math/SgPlaneEq.h"

#include "engine/core/math/SgVec3.h"
#include "engine/core/object/SgByteStream.h"
#include "engine/core/object/SgFloatFields.h"
#include "engine/core/object/SgStream.h"

namespace {

// One field order for both the byte-stream and the scene-stream forms.
template <class Stream>
bool LoadFields(Stream& stream, SgPlaneEq& p) {
    return SgReadFloatFields(stream, {&p.normal.x, &p.normal.y, &p.normal.z, &p.constant});
}

template <class Stream>
bool SaveFields(Stream& stream, const SgPlaneEq& p) {
    return SgWriteFloatFields(stream, {p.normal.x, p.normal.y, p.normal.z, p.constant});
}

}  // namespace

SgPlaneEq::SgPlaneEq(const SgVector3& planeNormal, const SgVector3& point)
    : normal(planeNormal), constant(SgVec3::Dot(planeNormal, point)) {}

void SgPlaneEq::FromPoints(const SgVector3& p0, const SgVector3& p1, const SgVector3& p2) {
    // (p1 - p0) x (p2 - p1) equals (p1 - p0) x (p2 - p0); for p0 = (0,0,0), p1 = (1,0,0), p2 =
    // (1,1,0) the normal is (0,0,1) and the constant 0, so Distance((0,0,2)) gives 2.
    normal = SgVec3::UnitCross(p1 - p0, p2 - p1);
    constant = SgVec3::Dot(normal, p0);
}

float SgPlaneEq::Distance(const SgVector3& point) const { return SgVec3::Dot(normal, point) - constant; }

bool SgPlaneEq::LoadBinary(SgByteStream& stream) { return LoadFields(stream, *this); }

bool SgPlaneEq::SaveBinary(SgByteStream& stream) const { return SaveFields(stream, *this); }

bool SgPlaneEq::LoadFromStream(SgStream& stream) { return LoadFields(stream, *this); }

void SgPlaneEq::SaveToStream(SgStream& stream) const { SaveFields(stream, *this); }
