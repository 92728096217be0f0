#pragma once
// Base of every drawable leaf of the scene graph. It keeps the property state and the effect
// state that the scene graph's passes hand down, and runs the common steps of drawing a shape:
// the states go to the renderer, the renderer's accumulator may keep the shape for later, and
// otherwise the shape is drawn at once through the renderer's draw operation of its kind. The
// concrete shapes add their model data and the draw operation itself.

#include "engine/core/SgAVObject.h"
#include "engine/core/SgPointer.h"

class SgRenderer;

class SgGeometry : public SgAVObject {
    SG_DECLARE_CLASS(SgGeometry, SgAVObject)

public:
    // Releases the effect state and the property state.
    ~SgGeometry() override;

    // The bound of the shape's model data, in model space.
    virtual const SgSphereBound& GetModelBound() const = 0;
    // World bound := the model bound moved by the world transform.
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

    // The SgAVObject lines and "--- SgGeometry ---".
    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    SgGeometry() = default;

    // The common steps before a shape's draw operation: the shape's property state (when it has
    // one) and effect state (always, null included) become the renderer's; the renderer's
    // accumulator may keep the shape; then the controllers' pre-draw hooks run. Returns the
    // renderer to draw through, or null when the camera has none or the accumulator kept the
    // shape.
    SgRenderer* PrepareDraw(SgCamera& camera);

private:
    SgPointer<SgPropertyBundle> propertyState_;
    SgPointer<SgEffectState> effectState_;
};
