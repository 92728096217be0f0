/*
 * Builds a texture effect's world projection and world clipping plane from their model-space forms
 * each time the world transform is computed. It also clones, loads, links, saves, compares and
 * lists the effect's fields. Loading runs in two passes: LoadFromStream reads the fields and
 * checks the filter, clamp and coordinate modes against their tables, then LinkFromStream resolves
 * the texture. The destructor tells the renderers to drop their data for this effect before the
 * members are destroyed.
 */
#include "engine/core/properties/SgTextureEffect.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/math/SgVec3.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/scene/SgRenderer.h"
#include "engine/geometry/image/SgTexture.h"

SgTextureEffect::SgTextureEffect() = default;

// The broadcast runs in the destructor body, before members such as texture_ are released.
SgTextureEffect::~SgTextureEffect() { SgRenderer::BroadcastPurgeEffectData(this); }

void SgTextureEffect::SetTexture(SgTexture* texture) { texture_ = texture; }

// --- World update --------------------------------------------------------------------------------

void SgTextureEffect::ComputeWorldTransform() {
    // The base step must run first, because both derived forms read the world rotation,
    // translation and scale that it sets.
    SgDynamicEffect::ComputeWorldTransform();
    ComputeWorldProjection();
    ComputeWorldPlane();
    IncrementRevision();
}

void SgTextureEffect::ComputeWorldProjection() {
    const SgMatrix3x3& r = GetWorldRotation();
    // With the identity rotation, direction (0, 0, 1) gives row 0 = 0.5 and row 1 = 0, so after
    // the translation it maps to (1, 0.5, 0).
    if (coordGen_ == SPHERE_MAP) {
        // The sphere map ignores the model projection: it maps the camera-space reflection
        // vector's direction straight into the unit square.
        worldProjectionMatrix_.SetRow(0, r.GetColumn(2) * 0.5f);
        worldProjectionMatrix_.SetRow(1, r.GetColumn(1) * -0.5f);
        worldProjectionMatrix_.SetRow(2, SgVector3::ZERO);
        worldProjectionTranslation_ = {0.5f, 0.5f, 0.0f};
        return;
    }
    // A world point x is the model point p = R^T (x - T) / s, so M p + t = W x + (t - W T).
    const float reciprocal = 1.0f / GetWorldScale();
    // 1/0 gives infinity in IEEE floats, which isfinite rejects; a scale small enough for the
    // reciprocal to overflow lands here too.
    if (!std::isfinite(reciprocal)) {
        // A scale of 0 (local scales clamp negatives to 0) would make the projection infinite.
        worldProjectionMatrix_ = SgMatrix3x3::ZERO;
        worldProjectionTranslation_ = modelProjectionTranslation_;
        return;
    }
    worldProjectionMatrix_ = (modelProjectionMatrix_ * r.Transpose()).MultiplyScalar(reciprocal);
    worldProjectionTranslation_ =
        modelProjectionTranslation_ - worldProjectionMatrix_.TransformVector(GetWorldTranslation());
}

void SgTextureEffect::ComputeWorldPlane() {
    // Example: model normal (1, 0, 0), constant 1, identity rotation, scale 2 and T (3, 0, 0) give
    // world normal (1, 0, 0) and constant 1*2 + 3 = 5. The world plane is computed even while the
    // plane switch is off.
    worldPlane_.normal = GetWorldRotation().TransformVector(modelPlane_.normal);
    worldPlane_.constant =
        modelPlane_.constant * GetWorldScale() + SgVec3::Dot(worldPlane_.normal, GetWorldTranslation());
}

// --- Engine object operations --------------------------------------------------------------------

SgObject* SgTextureEffect::CreateClone() {
    auto* copy = new SgTextureEffect;
    CopyMembersTo(copy);
    return copy;
}

void SgTextureEffect::CopyMembersTo(SgTextureEffect* copy) {
    SgDynamicEffect::CopyMembersTo(copy);
    // texture_ is a counted pointer, so the copy shares the texture and adds one reference.
    copy->texture_ = texture_;
    copy->modelProjectionMatrix_ = modelProjectionMatrix_;
    copy->modelProjectionTranslation_ = modelProjectionTranslation_;
    copy->filter_ = filter_;
    copy->clamp_ = clamp_;
    copy->textureMode_ = textureMode_;
    copy->coordGen_ = coordGen_;
    copy->planeEnable_ = planeEnable_;
    copy->modelPlane_ = modelPlane_;
    copy->worldPlane_ = worldPlane_;
    copy->l_ = l_;
    copy->k_ = k_;
    copy->firstFlag_ = firstFlag_;
    copy->secondFlag_ = secondFlag_;
}

void SgTextureEffect::LoadFromStream(SgStream& stream) {
    SgDynamicEffect::LoadFromStream(stream);
    std::uint32_t filter = 0;
    std::uint32_t clamp = 0;
    std::uint32_t coordGen = 0;
    // The chain stops at the first failed read. The texture is matched to its link id only later,
    // in LinkFromStream.
    if (!modelProjectionMatrix_.LoadFromStream(stream) || !modelProjectionTranslation_.LoadFromStream(stream) ||
        !stream.ReadUInt32(filter) || !stream.ReadUInt32(clamp) || !stream.ReadUInt32(textureMode_) ||
        !stream.ReadUInt32(coordGen) || !stream.ReadLinkId()) {
        return;
    }
    // The renderer picks device filters, address modes and a coordinate generator from tables of
    // these sizes. Texture modes beyond the table are allowed: such an effect is filed nowhere.
    if (filter >= SgTexturingProperty::kFilterModeCount) {
        stream.Fail("a texture effect's filter mode is outside its table");
        return;
    }
    if (clamp >= SgTexturingProperty::kClampModeCount) {
        stream.Fail("a texture effect's clamp mode is outside its table");
        return;
    }
    if (coordGen >= kCoordGenModeCount) {
        stream.Fail("a texture effect's coordinate mode is outside its table");
        return;
    }
    filter_ = static_cast<FilterMode>(filter);
    clamp_ = static_cast<ClampMode>(clamp);
    coordGen_ = static_cast<CoordGenMode>(coordGen);
    // L and K are read as unsigned 16-bit values and cast back, so a stored 0xFFB5 becomes K =
    // -75.
    std::uint16_t l = 0;
    std::uint16_t k = 0;
    if (!stream.ReadUInt8(planeEnable_) || !modelPlane_.LoadFromStream(stream) || !stream.ReadUInt16(l) ||
        !stream.ReadUInt16(k) || !stream.ReadBool(firstFlag_) || !stream.ReadBool(secondFlag_)) {
        return;
    }
    l_ = static_cast<std::int16_t>(l);
    k_ = static_cast<std::int16_t>(k);
}

void SgTextureEffect::LinkFromStream(SgStream& stream) {
    SgDynamicEffect::LinkFromStream(stream);
    // After a failed base link step the texture is left unresolved.
    if (stream.HasFailed()) {
        return;
    }
    texture_ = stream.ResolveNextLink<SgTexture>();
}

bool SgTextureEffect::RegisterForSave(SgStream& stream) {
    if (!SgDynamicEffect::RegisterForSave(stream)) {
        return false;
    }
    // A null texture is skipped. Only the base result decides the return value, so the texture's
    // own registration result does not change it.
    if (texture_) {
        texture_->RegisterForSave(stream);
    }
    return true;
}

void SgTextureEffect::SaveToStream(SgStream& stream) {
    SgDynamicEffect::SaveToStream(stream);
    modelProjectionMatrix_.SaveToStream(stream);
    modelProjectionTranslation_.SaveToStream(stream);
    stream.WriteUInt32(filter_);
    stream.WriteUInt32(clamp_);
    stream.WriteUInt32(textureMode_);
    stream.WriteUInt32(coordGen_);
    // The link id sits between the coordinate mode and the plane switch, where LoadFromStream
    // reads it.
    stream.WriteLinkId(texture_.Get());
    stream.WriteUInt8(planeEnable_);
    modelPlane_.SaveToStream(stream);
    stream.WriteUInt16(static_cast<std::uint16_t>(l_));
    stream.WriteUInt16(static_cast<std::uint16_t>(k_));
    stream.WriteBool(firstFlag_);
    stream.WriteBool(secondFlag_);
}

bool SgTextureEffect::IsEqualTo(const SgObject* other) const {
    if (!SgDynamicEffect::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgTextureEffect*>(other);
    // Textures and world forms are left out, so two effects that differ only in their texture
    // compare equal.
    return modelProjectionMatrix_ == o->modelProjectionMatrix_ &&
           modelProjectionTranslation_ == o->modelProjectionTranslation_ && filter_ == o->filter_ &&
           clamp_ == o->clamp_ && textureMode_ == o->textureMode_ && coordGen_ == o->coordGen_ &&
           planeEnable_ == o->planeEnable_ && modelPlane_ == o->modelPlane_ && firstFlag_ == o->firstFlag_ &&
           secondFlag_ == o->secondFlag_ && l_ == o->l_ && k_ == o->k_;
}

void SgTextureEffect::AddViewerStrings(SgViewerStrings& lines) const {
    SgDynamicEffect::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(modelProjectionMatrix_.ViewerString("m_kModelProjMat"));
    lines.push_back(SgViewerStringVector3("m_kModelProjTrans", modelProjectionTranslation_));
    lines.push_back(SgViewerStringEnum("m_eTextureMode", textureMode_, kTextureModeNames, kTextureModeCount));
    lines.push_back(SgViewerStringEnum("m_eFilter", filter_, SgTexturingProperty::kFilterModeNames,
                                       SgTexturingProperty::kFilterModeCount));
    lines.push_back(SgViewerStringEnum("m_eClamp", clamp_, SgTexturingProperty::kClampModeNames,
                                       SgTexturingProperty::kClampModeCount));
    lines.push_back(SgViewerStringEnum("m_eCoordMode", coordGen_, kCoordGenModeNames, kCoordGenModeCount));
    lines.push_back(SgViewerStringU8("m_bPlaneEnable", planeEnable_));
    // 160 bytes hold the label and four %g values; snprintf truncates rather than overruns if the
    // text would be longer.
    char plane[160];
    std::snprintf(plane, sizeof(plane), "m_kModelPlane = (%g,%g,%g), %g", modelPlane_.normal.x, modelPlane_.normal.y,
                  modelPlane_.normal.z, modelPlane_.constant);
    lines.emplace_back(plane);
    lines.push_back(SgViewerStringI16("m_sL", l_));
    lines.push_back(SgViewerStringI16("m_sK", k_));
}
