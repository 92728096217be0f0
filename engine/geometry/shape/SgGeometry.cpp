/*
 * Implements a scene node that draws shared model data, optionally deformed by a skin instance.
 * World-space copies of the vertices and normals are allocated on first request and marked dirty
 * whenever the world transform is recomputed. Only the Refresh calls fill them again. Drawing goes
 * through PrepareDraw, which hands the inherited property and effect states to the camera's
 * renderer and runs the time controllers. LoadFromStream reads the data and skin link ids, and
 * LinkFromStream later resolves them in that same order.
 */
#include "engine/geometry/shape/SgGeometry.h"

#include <span>

#include "engine/animation/SgTimeController.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/properties/SgEffectState.h"
#include "engine/core/properties/SgPropertyBundle.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgRenderer.h"
#include "engine/geometry/shape/SgGeometryData.h"
#include "engine/geometry/shape/SgVertexRoutines.h"
#include "engine/geometry/skin/SgSkinInstance.h"

namespace {

// Version from which a geometry record carries its skin instance's link id.
constexpr std::uint32_t kSkinLinkVersion = 0x03030003;

}  // namespace

SgDrawStatistics& SgDrawStatistics::Get() {
    // One set of counters for the whole program, created on first use; CountDraw adds to it.
    static SgDrawStatistics statistics;
    return statistics;
}

SgGeometry::SgGeometry(SgGeometryData* data) : data_(data) {}

SgGeometry::~SgGeometry() {
    data_ = nullptr;
    worldVertices_.reset();
    worldNormals_.reset();
    skin_ = nullptr;
    effectState_ = nullptr;
    propertyState_ = nullptr;
}

// --- Model data ------------------------------------------------------------------------------------

void SgGeometry::ReplaceData(SgGeometryData* data) {
    // A null replacement is ignored and the current data is kept.
    if (data == nullptr) {
        return;
    }
    // Only caches that already exist are reallocated for a new vertex count; they lose their
    // contents and are marked dirty. An absent cache stays absent until GetWorldVertices or
    // GetWorldNormals asks for it.
    if (data_ && data_->GetVertexCount() != data->GetVertexCount()) {
        const std::uint16_t count = data->GetVertexCount();
        if (worldVertices_) {
            worldVertices_ = std::make_unique<SgVector3[]>(count);
            worldVerticesDirty_ = true;
        }
        if (worldNormals_) {
            worldNormals_ = std::make_unique<SgVector3[]>(count);
            worldNormalsDirty_ = true;
        }
    }
    if (data_.Get() != data) {
        data_ = data;
    }
    RefreshWorldVertices();
    RefreshWorldNormals();
}

SgVector3* SgGeometry::GetVertices() const { return data_ ? data_->GetVertices() : nullptr; }
SgVector3* SgGeometry::GetNormals() const { return data_ ? data_->GetNormals() : nullptr; }
SgRGBA* SgGeometry::GetColors() const { return data_ ? data_->GetColors() : nullptr; }
SgTexCoord* SgGeometry::GetTextures() const { return data_ ? data_->GetTextures() : nullptr; }

void SgGeometry::RecomputeNormals() {
    if (data_) {
        data_->BuildVertexNormals();
    }
}

const SgClassInfo& SgGeometry::GetDataClass() const { return SgGeometryData::kClassInfo; }

const SgSphereBound& SgGeometry::GetModelBound() const {
    // Gives a valid reference when there is no data.
    static const SgSphereBound kNone;
    return data_ ? data_->GetBound() : kNone;
}

void SgGeometry::SetSkinInstance(SgSkinInstance* skin) { skin_ = skin; }

// --- World-space caches ----------------------------------------------------------------------------

SgVector3* SgGeometry::GetWorldVertices() {
    if (!worldVertices_ && data_) {
        // Sized by the vertex count and marked dirty, so the next RefreshWorldVertices fills it;
        // without data the result is null.
        worldVertices_ = std::make_unique<SgVector3[]>(data_->GetVertexCount());
        worldVerticesDirty_ = true;
    }
    return worldVertices_.get();
}

void SgGeometry::RefreshWorldVertices() {
    if (!worldVertices_ || !worldVerticesDirty_ || !data_) {
        return;
    }
    // Without model vertices the cache keeps its contents, yet is still marked clean.
    if (data_->GetVertices() != nullptr) {
        SgTransformPoints(data_->GetVertexCount(), data_->GetVertices(), worldVertices_.get(), GetWorldTransform());
    }
    worldVerticesDirty_ = false;
}

void SgGeometry::FreeWorldVertices() {
    worldVertices_.reset();
    worldVerticesDirty_ = false;
}

SgVector3* SgGeometry::GetWorldNormals() {
    if (!worldNormals_ && data_) {
        worldNormals_ = std::make_unique<SgVector3[]>(data_->GetVertexCount());
        worldNormalsDirty_ = true;
    }
    return worldNormals_.get();
}

void SgGeometry::RefreshWorldNormals() {
    if (!worldNormals_ || !worldNormalsDirty_ || !data_) {
        return;
    }
    // Data without normals leaves the cache as it is rather than reading through null.
    if (data_->GetNormals() != nullptr) {
        SgTransformVectors(data_->GetVertexCount(), data_->GetNormals(), worldNormals_.get(), GetWorldTransform());
    }
    worldNormalsDirty_ = false;
}

void SgGeometry::FreeWorldNormals() {
    worldNormals_.reset();
    worldNormalsDirty_ = false;
}

void SgGeometry::ApplyTransform(const SgMatrix3x3& rotation, const SgVector3& translation, bool inLocalFrame) {
    if (!data_) {
        return;
    }
    SgMatrix3x3 q = rotation;
    SgVector3 offset = translation;
    if (inLocalFrame) {
        const SgMatrix3x3& l = GetLocalRotation();
        const SgVector3& t = GetLocalTranslation();
        const float s = GetLocalScale();
        // In the local frame a model point v sits at s L v + t. Requiring R(s L v + t) + T = s L
        // v' + t gives v' = Lᵀ R L v + Lᵀ (R t + T - t) / s, which these lines compute. A zero
        // scale gives a zero offset.
        q = l.TransposeTimes(rotation * l);
        const SgVector3 moved = rotation * t + translation - t;
        offset = l.Transpose() * moved * (s != 0.0f ? 1.0f / s : 0.0f);
    }
    // Only the live vertices move: particle data with 100 vertices and 40 active transforms 40.
    const std::uint16_t count = data_->GetActiveVertexCount() < data_->GetVertexCount() ? data_->GetActiveVertexCount()
                                                                                        : data_->GetVertexCount();
    if (SgVector3* vertices = data_->GetVertices()) {
        for (std::uint32_t i = 0; i < count; ++i) {
            vertices[i] = q * vertices[i] + offset;
        }
        SgSphereBound bound;
        // The bound is rebuilt over every vertex, including inactive ones.
        bound.ComputeFromPoints(std::span<const SgVector3>(vertices, data_->GetVertexCount()));
        data_->SetBound(bound);
    }
    SgMatrix3x3 inverse;
    // A singular transform has no inverse-transpose: the normals are left as they are.
    if (SgVector3* normals = data_->GetNormals(); normals != nullptr && q.Invert(inverse)) {
        for (std::uint32_t i = 0; i < count; ++i) {
            normals[i] = SgVectorTimesMatrix(normals[i], inverse);
        }
    }
    data_->IncrementRevision();
}

// --- Scene graph -----------------------------------------------------------------------------------

void SgGeometry::ComputeWorldTransform() {
    SgAVObject::ComputeWorldTransform();
    // A new world transform makes both caches stale; the next Refresh calls fill them again.
    worldVerticesDirty_ = true;
    worldNormalsDirty_ = true;
}

void SgGeometry::UpdateWorldBound() {
    if (skin_ && data_) {
        SgSphereBound bound;
        // A skin that computes a bound overwrites the model bound in the shared data before that
        // bound is moved to world space.
        if (skin_->ComputeModelBound(bound)) {
            data_->SetBound(bound);
        }
    }
    WorldBound().SetTransformed(GetModelBound(), GetWorldTransform());
}

void SgGeometry::UpdatePropertiesDownward(SgPropertyBundle* state) {
    propertyState_ = PushLocalProperties(state, true);
}

void SgGeometry::UpdateEffectsDownward(SgEffectState* state) {
    if (state == nullptr) {
        effectState_ = nullptr;
        return;
    }
    SgPointer<SgEffectState>& last = LastEffectState();
    // An equal incoming state is replaced by the last stored one, so equal states resolve to one
    // object; otherwise the incoming state becomes the last.
    if (state->IsEqualTo(last)) {
        effectState_ = last;
    } else {
        effectState_ = state;
        last = state;
    }
}

SgPointer<SgPropertyBundle> SgGeometry::GetPropertyState() const { return propertyState_; }

SgPointer<SgEffectState> SgGeometry::GetEffectState() const { return effectState_; }

void SgGeometry::OnVisible(SgCamera& camera) { DrawShape(camera); }

SgRenderer* SgGeometry::PrepareDraw(SgCamera& camera) {
    SgRenderer* renderer = camera.GetRenderer();
    if (renderer == nullptr) {
        return nullptr;
    }
    if (propertyState_) {
        renderer->SetPropertyState(propertyState_);
    }
    renderer->SetEffectState(effectState_);
    // Deferral returns null after the states have been set but before the controllers run.
    if (renderer->DeferToAccumulator(this)) {
        return nullptr;
    }
    // Each controller in the list runs once, in list order, before the draw.
    for (SgTimeController* controller = GetControllers(); controller != nullptr; controller = controller->GetNext()) {
        controller->UpdateBeforeDraw();
    }
    return renderer;
}

void SgGeometry::CountDraw(std::uint32_t triangles, std::uint32_t vertices) {
    SgDrawStatistics& statistics = SgDrawStatistics::Get();
    statistics.draws += 1;
    statistics.triangles += triangles;
    statistics.vertices += vertices;
}

// --- Engine object operations ----------------------------------------------------------------------

void SgGeometry::LoadFromStream(SgStream& stream) {
    SgAVObject::LoadFromStream(stream);
    // After a failed read of the data link id, nothing more is read.
    if (!stream.ReadLinkId()) {
        return;
    }
    // Older records have no skin link id. LinkFromStream uses the same version test, so both read
    // the same ids in the same order.
    if (stream.GetVersion() >= kSkinLinkVersion) {
        stream.ReadLinkId();
    }
}

void SgGeometry::LinkFromStream(SgStream& stream) {
    SgAVObject::LinkFromStream(stream);
    if (stream.HasFailed()) {
        return;
    }
    // An id that does not resolve to the data class leaves the current data in place.
    if (SgObject* data = stream.ResolveLinkId(stream.GetLinkRecord().TakeLinkId(), GetDataClass())) {
        data_ = static_cast<SgGeometryData*>(data);
    }
    if (stream.GetVersion() >= kSkinLinkVersion) {
        skin_ = stream.ResolveNextLink<SgSkinInstance>();
    }
}

bool SgGeometry::RegisterForSave(SgStream& stream) {
    if (!SgAVObject::RegisterForSave(stream)) {
        return false;
    }
    if (data_) {
        data_->RegisterForSave(stream);
    }
    if (skin_) {
        skin_->RegisterForSave(stream);
    }
    return true;
}

void SgGeometry::SaveToStream(SgStream& stream) {
    SgAVObject::SaveToStream(stream);
    stream.WriteLinkId(data_.Get());
    // The skin id is always written, after the data id, which is the order a newer-version load
    // reads.
    stream.WriteLinkId(skin_.Get());
}

bool SgGeometry::IsEqualTo(const SgObject* other) const {
    if (!SgAVObject::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgGeometry*>(other);
    // Skins must be both absent, or both present and equal; the data is compared the same way.
    if ((skin_ == nullptr) != (o->skin_ == nullptr)) {
        return false;
    }
    if (skin_ && !skin_->IsEqualTo(o->skin_.Get())) {
        return false;
    }
    if (!data_ || !o->data_) {
        return !data_ && !o->data_;
    }
    return data_->IsEqualTo(o->data_.Get());
}

void SgGeometry::AddViewerStrings(SgViewerStrings& lines) const {
    SgAVObject::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}

void SgGeometry::CopyMembersTo(SgGeometry* copy) {
    SgAVObject::CopyMembersTo(copy);
    // The copy shares this object's data rather than copying it. The skin, by contrast, is cloned:
    // FindClone's result is reused when it is non-null, otherwise the skin's CreateClone is used.
    copy->ReplaceData(data_.Get());
    if (skin_) {
        SgObject* skinCopy = FindClone(skin_.Get());
        copy->skin_ = static_cast<SgSkinInstance*>(skinCopy != nullptr ? skinCopy : skin_->CreateClone());
    }
}

void SgGeometry::FixupClone() {
    SgAVObject::FixupClone();
    if (skin_) {
        skin_->FixupClone();
    }
}
