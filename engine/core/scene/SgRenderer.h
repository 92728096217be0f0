#pragma once
// Abstract drawing interface of the engine. Every live renderer sits in one program-wide list, which
// objects owning renderer-side data walk when they go away so that each renderer can drop its copy.

#include <cstdint>

#include "engine/core/object/SgObject.h"
#include "engine/core/object/SgPointer.h"

class SgAccumulator;
class SgCamera;
class SgEffectState;
class SgGeometry;
class SgLinesData;
class SgParticlesData;
class SgPropertyBundle;
class SgRGBA;
class SgSkinInstance;
class SgSphereBound;
class SgTexCoord;
class SgTriShapeData;
class SgTriStripData;
class SgTriStripsData;
class SgTrianglesData;
class SgVector3;
class SgViewFrustum;
class SgXform;

class SgBltSource;
class SgDynamicEffect;
class SgGeometryData;
class SgMaterialProperty;
class SgPalette;
class SgPixelData;
class SgRenderedCubeMap;
class SgRenderedTexture;
class SgSourceTexture;
class SgTexture;

class SgRenderer : public SgObject {
    SG_DECLARE_CLASS(SgRenderer, SgObject)

public:
    // ClearBuffer flags.
    static constexpr std::uint32_t kClearColor = 1;
    static constexpr std::uint32_t kClearStencil = 2;
    static constexpr std::uint32_t kClearDepth = 4;

    // A rectangle in fractions of the render target (left, right, top, bottom).
    struct Rect {
        float left = 0.0f;
        float right = 1.0f;
        float top = 1.0f;
        float bottom = 0.0f;
    };

    // Appends the renderer to the tail of the program-wide list.
    SgRenderer();
    // Removes the renderer from the list, then releases the effect state, the property bundle and
    // the accumulator.
    ~SgRenderer() override;

    // --- Description and capabilities ---
    // Text naming the adapter, device type and processing mode.
    virtual const char* GetDriverDescription() const = 0;
    // Capability bits of the renderer.
    virtual std::uint32_t GetFlags() const = 0;
    // Size in pixels of the current render target.
    virtual std::uint32_t GetWidth() const = 0;
    virtual std::uint32_t GetHeight() const = 0;

    // --- Frame ---
    // Brackets one frame of drawing through `camera`; the base does nothing.
    virtual void BeginFrame(SgCamera* camera) {}
    virtual void EndFrame() {}
    // The view of the frame: world location and the three world axes of the camera, its frustum
    // and the part of the render target it draws into.
    virtual void SetCameraData(const SgVector3& location, const SgVector3& direction, const SgVector3& up,
                               const SgVector3& right, const SgViewFrustum& frustum, const Rect& viewport) = 0;
    // Shows the finished frame (nothing while a rendered texture is the target).
    virtual void DisplayFrame() = 0;
    // Clears `rectangle` (the whole target for null) of the buffers named by the kClear flags.
    virtual void ClearBuffer(const Rect* rectangle, std::uint32_t flags) = 0;
    // Brackets drawing in normalised screen coordinates; brackets nest. The base does nothing.
    virtual void BeginScreenSpace() {}
    virtual void EndScreenSpace() {}
    // Draws into `texture` from now on (the back buffer for null); false inside a frame or when the
    // texture has no render target.
    virtual bool SetRenderTarget(SgRenderedTexture* texture) = 0;
    // A new pixel-data object holding `rectangle` (the whole back buffer for null), clipped to the
    // back buffer; null when it cannot be read.
    virtual SgPixelData* TakeScreenShot(const Rect* rectangle) = 0;

    // --- Settings ---
    // Mirrored projection; the base never mirrors and refuses the setting.
    virtual bool GetMirrorProjection() const { return false; }
    virtual bool SetMirrorProjection(bool mirror) { return false; }
    // Whether depth is kept as W; true when the setting is honoured (the base honours only false).
    virtual bool UseWBuffer(bool use) { return !use; }
    // Clear values; the base ignores depth and stencil.
    virtual void SetDepthClear(float depth) {}
    virtual void SetBackgroundColor(float red, float green, float blue) = 0;
    // The alpha a colour clear writes, 0 to 1 (1 until set; the colour's setter leaves it): a
    // target drawn to be laid over the scene is cleared see-through. The base ignores it.
    virtual void SetBackgroundAlpha(float alpha) {}
    virtual float GetBackgroundAlpha() const { return 1.0f; }
    virtual void SetStencilClear(std::uint32_t stencil) {}
    // Fog limit; the base reports 1.0 and ignores the setting.
    virtual float GetMaxFogValue() const { return 1.0f; }
    virtual void SetMaxFogValue(float value) {}

    // --- Renderer data of engine objects ---
    // Creates the renderer data of a source texture that has none; false when it cannot.
    virtual bool PrecacheSourceTexture(SgSourceTexture* texture) = 0;
    // Prepares a render target for a rendered texture; false when it cannot.
    virtual bool CreateRenderedTextureData(SgRenderedTexture* texture) = 0;
    // Prepares the six face targets of a rendered cube map; false when it cannot. The base cannot.
    virtual bool CreateRenderedCubeMapData(SgRenderedCubeMap* cubeMap) { return false; }
    // Builds the device buffers of a shape's data (with its skin instance, or none) before its first
    // draw, so that the draw finds them made; false when nothing was built. The base builds nothing.
    virtual bool PrecacheGeometry(SgGeometryData* data, SgSkinInstance* skin) { return false; }
    // A palette was created; the renderer may prepare its data for it. The base does nothing.
    virtual void PaletteCreated(SgPalette* palette) {}
    // Prepares the renderer data of a blit source; false when it cannot. The base cannot.
    virtual bool PrepareBltSource(SgBltSource* source) { return false; }
    // Drops the renderer data of one texture.
    virtual void PurgeTextureRendererData(SgTexture* texture) = 0;
    // Drops the renderer data of every texture; true when done.
    virtual bool PurgeAllTextures() = 0;
    // The object is going away: forget what the renderer holds for it. The base holds nothing.
    virtual void PurgeGeometryData(SgGeometryData* data) {}
    virtual void PurgeMaterial(SgMaterialProperty* material) {}
    virtual void PurgeEffectData(SgDynamicEffect* effect) {}

    // --- Drawing ---
    // Each draws one shape now: its data, skin instance (null when not skinned), world transform
    // and world bound, under the current property bundle and effect state.
    virtual void DrawTriShape(SgTriShapeData* data, SgSkinInstance* skin, const SgXform& world,
                              const SgSphereBound& bound) = 0;
    virtual void DrawTriangles(SgTrianglesData* data, SgSkinInstance* skin, const SgXform& world,
                               const SgSphereBound& bound) = 0;
    virtual void DrawTriStrip(SgTriStripData* data, SgSkinInstance* skin, const SgXform& world,
                              const SgSphereBound& bound) = 0;
    virtual void DrawTriStrips(SgTriStripsData* data, SgSkinInstance* skin, const SgXform& world,
                               const SgSphereBound& bound) = 0;
    virtual void DrawParticles(SgParticlesData* data, SgSkinInstance* skin, const SgXform& world,
                               const SgSphereBound& bound) = 0;
    virtual void DrawLines(SgLinesData* data, SgSkinInstance* skin, const SgXform& world,
                           const SgSphereBound& bound) = 0;
    // Batched forms of the tri-shape and tri-strips draws; the base draws at once through the
    // renderer's own draw operations.
    virtual void BatchTriShape(SgTriShapeData* data, SgSkinInstance* skin, const SgXform& world,
                               const SgSphereBound& bound) {
        DrawTriShape(data, skin, world, bound);
    }
    virtual void BatchTriStrips(SgTriStripsData* data, SgSkinInstance* skin, const SgXform& world,
                                const SgSphereBound& bound) {
        DrawTriStrips(data, skin, world, bound);
    }
    // A polygon in normalised screen coordinates, drawn as a fan under the current property bundle.
    virtual void DrawScreenPolygon(std::uint32_t vertexCount, const SgVector3* positions, const SgTexCoord* texCoords,
                                   const SgRGBA* colors) = 0;

    // --- State of the geometry being drawn (counted) ---
    // The bundle and the effect state the next draw uses.
    SgPropertyBundle* GetPropertyState() const { return propertyState_.Get(); }
    void SetPropertyState(SgPropertyBundle* state);
    SgEffectState* GetEffectState() const { return effectState_.Get(); }
    void SetEffectState(SgEffectState* state);
    // Sets both; renderers that batch draws keep them for the batch.
    virtual void SetRenderState(SgPropertyBundle* properties, SgEffectState* effects);

    // --- Accumulator (counted; null: visible geometry is drawn at once) ---
    SgAccumulator* GetAccumulator() const { return accumulator_.Get(); }
    void SetAccumulator(SgAccumulator* accumulator);
    // Offers a visible geometry to the accumulator: false when there is none or it does not take
    // the geometry, which must then be drawn at once.
    bool DeferToAccumulator(SgGeometry* geometry);
    // Draws a geometry at once under its own property and effect states, with no accumulator;
    // the renderer's accumulator and states are put back afterwards.
    void RenderImmediate(SgCamera* camera, SgGeometry* geometry);

    // --- Program-wide list ---
    // Number of live renderers, and a walk from the head: for (SgRenderer* r = GetFirst(); r;
    // r = r->GetNextInList()).
    static std::uint32_t GetRendererCount();
    static SgRenderer* GetFirst();
    SgRenderer* GetNextInList() const;
    // Tell every renderer of the list, from the head, that an object is going away.
    static void BroadcastPurgeGeometryData(SgGeometryData* data);
    static void BroadcastPurgeMaterial(SgMaterialProperty* material);
    static void BroadcastPurgeEffectData(SgDynamicEffect* effect);
    static void BroadcastPurgeTextureRendererData(SgTexture* texture);
    // Asks every renderer to create the source texture's renderer data; false as soon as one
    // cannot.
    static bool BroadcastPrecacheSourceTexture(SgSourceTexture* texture);

    // The SgObject lines and "--- SgRenderer ---".
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    SgPointer<SgAccumulator> accumulator_;
    SgPointer<SgPropertyBundle> propertyState_;
    SgPointer<SgEffectState> effectState_;
};
