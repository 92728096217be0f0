/*
 * Gives each material a program-wide index and tracks edits through the changed flag bit and a
 * revision counter. Editors set the bit, CommitChange turns it into one revision step, and
 * renderers compare revisions to reuse what they derived. The destructor has renderers purge that
 * data.
 */
#include "engine/core/properties/SgMaterialProperty.h"

#include "engine/core/object/SgStream.h"
#include "engine/core/object/SgViewerStringColor.h"
#include "engine/core/scene/SgRenderer.h"

namespace {

// Main thread only, like every engine object.
std::uint32_t g_nextMaterialIndex = 1;

}  // namespace

// Passing kChangedBit starts the material as changed, and the post-increment gives index 1 to the
// first material and 2 to the next.
SgMaterialProperty::SgMaterialProperty() : SgProperty(kChangedBit), index_(g_nextMaterialIndex++) {}

SgMaterialProperty::~SgMaterialProperty() { SgRenderer::BroadcastPurgeMaterial(this); }

// A new material has revision 1 and the bit set: the first call returns true and moves to revision
// 2, and a second call returns false and leaves 2.
bool SgMaterialProperty::CommitChange() {
    if (!IsChanged()) {
        return false;
    }
    SetChanged(false);
    ++revision_;
    return true;
}

SgObject* SgMaterialProperty::CreateClone() {
    auto* copy = new SgMaterialProperty;
    CopyMembersTo(copy);
    return copy;
}

// The revision is not copied, so a clone starts at revision 1 even when the source has moved on.
void SgMaterialProperty::CopyMembersTo(SgMaterialProperty* copy) {
    SgProperty::CopyMembersTo(copy);
    copy->ambient_ = ambient_;
    copy->diffuse_ = diffuse_;
    copy->specular_ = specular_;
    copy->emissive_ = emissive_;
    copy->shininess_ = shininess_;
    copy->alpha_ = alpha_;
}

void SgMaterialProperty::LoadFromStream(SgStream& stream) {
    SgProperty::LoadFromStream(stream);
    ambient_.LoadFromStream(stream);
    diffuse_.LoadFromStream(stream);
    specular_.LoadFromStream(stream);
    emissive_.LoadFromStream(stream);
    stream.ReadFloat(shininess_);
    stream.ReadFloat(alpha_);
    // An exponent at or below 1 spreads the highlight over the whole lit side; such values stand
    // for "no particular shininess" and get the default.
    if (shininess_ <= kMinShininess) {
        shininess_ = kDefaultShininess;
    }
}

void SgMaterialProperty::SaveToStream(SgStream& stream) {
    SgProperty::SaveToStream(stream);
    ambient_.SaveToStream(stream);
    diffuse_.SaveToStream(stream);
    specular_.SaveToStream(stream);
    emissive_.SaveToStream(stream);
    stream.WriteFloat(shininess_);
    stream.WriteFloat(alpha_);
}

bool SgMaterialProperty::IsEqualTo(const SgObject* other) const {
    if (!SgObjectNET::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgMaterialProperty*>(other);
    return ambient_ == o->ambient_ && diffuse_ == o->diffuse_ && specular_ == o->specular_ &&
           emissive_ == o->emissive_ && shininess_ == o->shininess_ && alpha_ == o->alpha_;
}

void SgMaterialProperty::AddViewerStrings(SgViewerStrings& lines) const {
    SgProperty::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringColor("m_amb", ambient_));
    lines.push_back(SgViewerStringColor("m_diff", diffuse_));
    lines.push_back(SgViewerStringColor("m_spec", specular_));
    lines.push_back(SgViewerStringColor("m_emit", emissive_));
    lines.push_back(SgViewerStringFloat("m_fShine", shininess_));
    lines.push_back(SgViewerStringFloat("m_fAlpha", alpha_));
}
