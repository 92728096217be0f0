/*
 * Composes, inverts and applies uniform-scale rigid transforms, and loads and saves them as
 * thirteen floats through both stream kinds. The template pair below fixes the field order for
 * every form.
 */
#include "engine/core/math/SgXform.h"

#include "engine/core/object/SgByteStream.h"
#include "engine/core/object/SgFloatFields.h"
#include "engine/core/object/SgStream.h"

namespace {

// One field order for both the byte-stream and the scene-stream forms: the rotation row by row,
// the translation, the scale.
template <class Stream>
bool LoadFields(Stream& stream, SgXform& xform) {
    auto& m = xform.rotation.m;
    auto& t = xform.translation;
    return SgReadFloatFields(stream, {&m[0][0], &m[0][1], &m[0][2], &m[1][0], &m[1][1], &m[1][2], &m[2][0], &m[2][1],
                                      &m[2][2], &t.x, &t.y, &t.z, &xform.scale});
}

template <class Stream>
bool SaveFields(Stream& stream, const SgXform& xform) {
    const auto& m = xform.rotation.m;
    const auto& t = xform.translation;
    return SgWriteFloatFields(stream, {m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2],
                                       t.x, t.y, t.z, xform.scale});
}

}  // namespace

SgXform& SgXform::Compose(const SgXform& other, SgXform& result) const {
    // Each part goes into a local before `result` is written, because `result` may be this
    // transform or `other`. Writing early would feed changed values into later steps. Example:
    // scale 2, translation (1,0,0), other translation (0,1,0), identity rotations give translation
    // (1,2,0) and scale 2.
    const SgMatrix3x3 r = rotation * other.rotation;
    const SgVector3 t = translation + scale * rotation.TransformVector(other.translation);
    const float s = scale * other.scale;
    result.rotation = r;
    result.translation = t;
    result.scale = s;
    return result;
}

void SgXform::Invert(SgXform& result) const {
    // Locals again, because `result` may be this transform. Example: identity rotation, scale 2,
    // translation (4,0,0) inverts to scale 0.5 and translation (-2,0,0). The point (1,0,0) maps to
    // (6,0,0), and then back to (1,0,0).
    const SgMatrix3x3 r = rotation.Transpose();
    const float s = 1.0f / scale;
    const SgVector3 t = s * r.TransformVector(-translation);
    result.rotation = r;
    result.translation = t;
    result.scale = s;
}

SgVector3 SgXform::TransformPoint(const SgVector3& point) const {
    return translation + scale * rotation.TransformVector(point);
}

bool SgXform::LoadBinary(SgByteStream& stream) { return LoadFields(stream, *this); }

bool SgXform::SaveBinary(SgByteStream& stream) const { return SaveFields(stream, *this); }

bool SgXform::LoadFromStream(SgStream& stream) { return LoadFields(stream, *this); }

void SgXform::SaveToStream(SgStream& stream) const { SaveFields(stream, *this); }
