#pragma once
// A minimal drawable leaf for scene-graph tests: a geometry whose model data is just a bound sphere.
// When the culling pass finds it visible it draws itself by handing its states and a tri-shape draw
// to the camera's renderer (through the accumulator when there is one); it neither culls nor sorts
// itself. A recording renderer is told which leaf the draw is. Registered with the scene-file
// stream as "SgTestLeaf" (the scene-object record followed by the model bound; it has no model
// data) by
// RegisterTestLeafClass().

#include "engine/core/object/SgStream.h"
#include "engine/core/scene/SgRenderer.h"
#include "engine/geometry/shape/SgGeometry.h"
#include "tests/support/RecordingRenderer.h"

namespace halvorn::test {

class SgTestLeaf : public SgGeometry {
    SG_DECLARE_CLASS(SgTestLeaf, SgGeometry)

public:
    SgTestLeaf() = default;
    explicit SgTestLeaf(const SgSphereBound& modelBound, const char* name = nullptr) : modelBound_(modelBound) {
        SetName(name);
    }

    const SgSphereBound& GetModelBound() const override { return modelBound_; }
    void SetModelBound(const SgSphereBound& bound) { modelBound_ = bound; }

    void DrawShape(SgCamera& camera) override {
        SgRenderer* renderer = PrepareDraw(camera);
        if (renderer == nullptr) {
            return;
        }
        if (auto* recording = dynamic_cast<RecordingRenderer*>(renderer)) {
            recording->SetDrawSource(this);
        }
        renderer->DrawTriShape(nullptr, nullptr, GetWorldTransform(), GetWorldBound());
    }

    SgObject* CreateClone() override {
        auto* copy = new SgTestLeaf(modelBound_);
        CopyMembersTo(copy);
        return copy;
    }
    void LoadFromStream(SgStream& stream) override {
        SgAVObject::LoadFromStream(stream);
        modelBound_.LoadFromStream(stream);
    }
    void LinkFromStream(SgStream& stream) override { SgAVObject::LinkFromStream(stream); }
    void SaveToStream(SgStream& stream) override {
        SgAVObject::SaveToStream(stream);
        modelBound_.SaveToStream(stream);
    }
    bool IsEqualTo(const SgObject* other) const override {
        return SgGeometry::IsEqualTo(other) && static_cast<const SgTestLeaf*>(other)->modelBound_ == modelBound_;
    }

private:
    SgSphereBound modelBound_;
};

inline void RegisterTestLeafClass() { SgClassRegistry::RegisterLoader("SgTestLeaf", &SgCreateObject<SgTestLeaf>); }

}  // namespace halvorn::test
