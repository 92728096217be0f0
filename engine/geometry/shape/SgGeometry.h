#pragma once
// Base of every drawable leaf of the scene graph. It holds the shape's model data (shared with its
// clones, never copied), an optional skin instance, the property state and effect state that the
// scene graph's passes hand down, and on-demand caches of world-space vertices and normals. It runs
// the common steps of drawing a shape: the states go to the renderer, the renderer's accumulator
// may keep the shape for later, and otherwise the shape is drawn at once through the renderer's
// draw operation of its kind. The concrete shapes add the draw operation itself.

#include <cstdint>
#include <memory>

#include "engine/core/object/SgPointer.h"
#include "engine/core/properties/SgEffectState.h"
#include "engine/core/properties/SgPropertyBundle.h"
#include "engine/core/scene/SgAVObject.h"
#include "engine/geometry/shape/SgGeometryData.h"
#include "engine/geometry/skin/SgSkinInstance.h"

class SgRenderer;

// Totals of what the shapes handed to renderers, for statistics: every draw adds 1 draw and its
// active triangles and vertices (lines add nothing). Main thread only.
struct SgDrawStatistics {
    std::uint32_t draws = 0;
    std::uint32_t triangles = 0;
    std::uint32_t vertices = 0;

    static SgDrawStatistics& Get();
    void Reset() { *this = SgDrawStatistics(); }
};

class SgGeometry : public SgAVObject {
    SG_DECLARE_CLASS(SgGeometry, SgAVObject)

public:
    // Releases the data, frees both caches, releases the skin instance, the effect state and the
    // property state.
    ~SgGeometry() override;

    // --- Model data ---
    SgGeometryData* GetModelData() const { return data_.Get(); }
    // Holds `data` instead of the current data; caches of another vertex count are made again at
    // the new size. Null is ignored.
    virtual void ReplaceData(SgGeometryData* data);
    // The model data's arrays (null without data).
    SgVector3* GetVertices() const;
    SgVector3* GetNormals() const;
    SgRGBA* GetColors() const;
    SgTexCoord* GetTextures() const;
    // Rebuilds the model data's normals.
    void RecomputeNormals();
    // The class the model data of this kind of shape must have (a loaded link to another class
    // fails the load).
    virtual const SgClassInfo& GetDataClass() const;
    // The bound of the model data in model space (the zero sphere without data).
    virtual const SgSphereBound& GetModelBound() const;

    // --- Skin ---
    SgSkinInstance* GetSkinInstance() const { return skin_.Get(); }
    void SetSkinInstance(SgSkinInstance* skin);

    // --- World-space caches ---
    // The world vertices: allocated (and marked dirty) on first request, vertex-count entries.
    // Null without data.
    SgVector3* GetWorldVertices();
    // Transforms the model vertices into the cache when it exists and is dirty.
    void RefreshWorldVertices();
    void FreeWorldVertices();
    // The same for normals; the normal cache is filled only from model normals that exist.
    SgVector3* GetWorldNormals();
    void RefreshWorldNormals();
    void FreeWorldNormals();
    // The caches as they are (null when not made).
    SgVector3* WorldVertexCache() const { return worldVertices_.get(); }
    SgVector3* WorldNormalCache() const { return worldNormals_.get(); }
    void CreateWorldVertices() override { GetWorldVertices(); }
    void UpdateWorldVertices() override { RefreshWorldVertices(); }
    void DestroyWorldVertices() override { FreeWorldVertices(); }
    void CreateWorldNormals() override { GetWorldNormals(); }
    void UpdateWorldNormals() override { RefreshWorldNormals(); }
    void DestroyWorldNormals() override { FreeWorldNormals(); }

    // Folds a transform into the model data's active vertices and normals (the normals by the
    // inverse-transpose rule; left alone when the rotation is singular), then recomputes the
    // model bound. With `inLocalFrame` the transform is given in the parent's space.
    void ApplyTransform(const SgMatrix3x3& rotation, const SgVector3& translation, bool inLocalFrame) override;

    // --- Scene graph ---
    // The SgAVObject step; both caches go dirty.
    void ComputeWorldTransform() override;
    // World bound := the model bound moved by the world transform; a skinned shape first takes
    // its model bound from the skinned pose.
    void UpdateWorldBound() override;

    // Holds the state in force above this shape with the shape's own properties put in.
    void UpdatePropertiesDownward(SgPropertyBundle* state) override;
    // Holds the state (none for null). A state equal to the one the previous shape of the same
    // pass was given is replaced by that one, so shapes under the same effects share one state.
    void UpdateEffectsDownward(SgEffectState* state) override;
    SgPointer<SgPropertyBundle> GetPropertyState() const override;
    SgPointer<SgEffectState> GetEffectState() const override;

    // Found visible by the camera: draws the shape (DrawShape).
    void OnVisible(SgCamera& camera) override;
    // Draws the shape through the camera's renderer; nothing here. Shapes start with PrepareDraw.
    virtual void DrawShape(SgCamera& camera) {}

    // --- Engine object operations ---
    // Record after the SgAVObject part: the data's link id, then (files of 3.3.0.3 and later) the
    // skin instance's link id.
    void LoadFromStream(SgStream& stream) override;
    void LinkFromStream(SgStream& stream) override;
    bool RegisterForSave(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgAVObject test; both or neither skinned, equal skin instances, equal data.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgAVObject lines and "--- SgGeometry ---".
    void AddViewerStrings(SgViewerStrings& lines) const override;
    // The SgAVObject step, then the skin instance's.
    void FixupClone() override;

protected:
    SgGeometry() = default;
    explicit SgGeometry(SgGeometryData* data);

    // The SgAVObject copy, the same data, and the skin instance's clone (the one already made in
    // this clone operation, else a new one).
    void CopyMembersTo(SgGeometry* copy);

    // The common steps before a shape's draw operation: the shape's property state (when it has
    // one) and effect state (always, null included) become the renderer's; the renderer's
    // accumulator may keep the shape; then the controllers' pre-draw hooks run and the camera
    // prepares its culling state. Returns the renderer to draw through, or null when the camera
    // has none or the accumulator kept the shape.
    SgRenderer* PrepareDraw(SgCamera& camera);
    // Adds one draw with the data's active triangles and vertices to the statistics.
    void CountDraw(std::uint32_t triangles, std::uint32_t vertices);

private:
    SgPointer<SgPropertyBundle> propertyState_;
    SgPointer<SgEffectState> effectState_;
    SgPointer<SgGeometryData> data_;
    SgPointer<SgSkinInstance> skin_;
    std::unique_ptr<SgVector3[]> worldVertices_;
    std::unique_ptr<SgVector3[]> worldNormals_;
    bool worldVerticesDirty_ = false;
    bool worldNormalsDirty_ = false;
};
