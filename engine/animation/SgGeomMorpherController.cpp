/*
 * Drives a morph on a geometry target. Before draw it blends the morph targets at the scaled time
 * into the model, recomputes normals when the flag asks and the model has them, and raises the
 * model revision. Whenever the data or target changes, the model's bound is reset to the union of
 * the spheres around every non-empty morph target.
 */
#include "engine/animation/SgGeomMorpherController.h"

#include "engine/core/math/SgSphereBound.h"
#include "engine/geometry/shape/SgGeometry.h"
#include "engine/geometry/shape/SgGeometryData.h"

// Shared by all instances; when set, cloning makes both the original and the copy always update.
bool SgGeomMorpherController::cloneAlwaysUpdate_ = false;

SgGeomMorpherController::SgGeomMorpherController(SgMorphData* data) : SgMorpherController(data) {
    if (data != nullptr) {
        DataChanged();
    }
}

void SgGeomMorpherController::SetTarget(SgObjectNET* target) {
    // Leaving the old target's chain may drop the last reference before the data step.
    const SgPointer<SgGeomMorpherController> self(this);
    // A target that is not a geometry becomes a null target.
    SgTimeController::SetTarget(SgDynamicCast<SgGeometry>(target));
    DataChanged();
}

bool SgGeomMorpherController::TargetIsRequiredType() const { return SgDynamicCast<SgGeometry>(GetTarget()) != nullptr; }

void SgGeomMorpherController::PostLinkObject() {
    SgMorpherController::PostLinkObject();
    DataChanged();
}

std::span<SgVector3> SgGeomMorpherController::GetOutputVertices() {
    auto* shape = SgDynamicCast<SgGeometry>(GetTarget());
    SgGeometryData* model = shape != nullptr ? shape->GetModelData() : nullptr;
    if (model == nullptr || model->GetVertices() == nullptr) {
        return {};
    }
    return {model->GetVertices(), model->GetVertexCount()};
}

void SgGeomMorpherController::DataChanged() {
    SgMorphData* data = GetMorphData();
    if (data == nullptr) {
        return;
    }
    SgSphereBound bound;
    bool first = true;
    // If targets 0 and 2 have vertices and target 1 is empty, the bound is target 0's sphere
    // merged with target 2's. With no vertices anywhere the bound stays default-constructed and is
    // still set.
    for (std::uint32_t k = 0; k < data->GetNumTargets(); ++k) {
        const std::vector<SgVector3>& vertices = data->GetTarget(k).vertices;
        if (vertices.empty()) {
            continue;
        }
        SgSphereBound sphere;
        sphere.ComputeFromPoints(vertices);
        if (first) {
            bound = sphere;
            first = false;
        } else {
            bound.Merge(sphere);
        }
    }
    auto* shape = SgDynamicCast<SgGeometry>(GetTarget());
    if (shape != nullptr && shape->GetModelData() != nullptr) {
        shape->GetModelData()->SetBound(bound);
    }
}

void SgGeomMorpherController::UpdateBeforeDraw() {
    if (!NeedsUpdate()) {
        return;
    }
    BlendTargets(ComputeScaledTime(GetUpdateTime()));
    auto* shape = SgDynamicCast<SgGeometry>(GetTarget());
    SgGeometryData* model = shape != nullptr ? shape->GetModelData() : nullptr;
    if (model != nullptr) {
        if ((GetFlags() & kRecomputeNormalsBit) != 0 && model->GetNormals() != nullptr) {
            shape->RecomputeNormals();
        }
        // The revision rises on every blend that reaches a model, with or without normals.
        model->IncrementRevision();
    }
    // Cleared even when there is no model to write to.
    ClearNeedsUpdate();
}

SgObject* SgGeomMorpherController::CreateClone() {
    auto* copy = new SgGeomMorpherController;
    CopyMembersTo(copy);
    if (cloneAlwaysUpdate_) {
        SetAlwaysUpdate(true);
        copy->SetAlwaysUpdate(true);
    }
    return copy;
}

void SgGeomMorpherController::AddViewerStrings(SgViewerStrings& lines) const {
    SgTimeController::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
