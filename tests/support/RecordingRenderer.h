#pragma once
// A renderer for tests that draws nothing (every draw is ignored): it records the calls that ask it to make renderer data
// for textures, palettes and blit sources, and accepts or refuses them as the test says. It joins
// the program-wide renderer list while it lives, like every renderer.
//
// It also records the frames it is asked to draw: the camera data, begin, end, display and clear,
// and every draw with the property bundle and effect state current at that moment (held, so a
// test can look at them after the frame). Drawables that know this renderer name themselves before
// drawing (SetDrawSource), so a test can list what a frame drew.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/math/SgSphereBound.h"
#include "engine/core/math/SgVector3.h"
#include "engine/core/math/SgViewFrustum.h"
#include "engine/core/math/SgXform.h"
#include "engine/core/object/SgPointer.h"
#include "engine/core/properties/SgEffectState.h"
#include "engine/core/properties/SgPropertyBundle.h"
#include "engine/core/scene/SgRenderer.h"

namespace halvorn::test {

class RecordingRenderer : public SgRenderer {
public:
    // Whether each kind of request is accepted.
    struct Answers {
        bool sourceTextures = true;
        bool renderedTextures = true;
        bool renderedCubeMaps = true;
        bool bltSources = true;
    };

    // One call of a frame.
    struct FrameCall {
        // "camera", "begin", "end", "display", "clear", or the draw operation ("DrawTriShape", ...).
        std::string operation;
        // Draws: the drawable that named itself last, or null.
        const SgObject* source = nullptr;
        // Draws: the current property bundle and effect state.
        SgPointer<SgPropertyBundle> properties;
        SgPointer<SgEffectState> effects;
        // Draws: the model data and skin instance handed over (null for none), world transform and
        // bound; screen polygons: the vertex count and the arrays.
        const void* data = nullptr;
        const SgSkinInstance* skin = nullptr;
        SgXform world;
        SgSphereBound bound;
        std::uint32_t vertexCount = 0;
        const SgVector3* positions = nullptr;
        const SgTexCoord* texCoords = nullptr;
        const SgRGBA* colors = nullptr;
        // Clears: the buffer flags and whether a rectangle was given (and which).
        std::uint32_t clearFlags = 0;
        bool hasRectangle = false;
        Rect rectangle;
    };
    // The camera data last handed over.
    struct CameraData {
        SgVector3 location;
        SgVector3 direction;
        SgVector3 up;
        SgVector3 right;
        SgViewFrustum frustum;
        Rect viewport;
    };

    explicit RecordingRenderer(std::string name = "renderer") : name_(std::move(name)) {}
    RecordingRenderer(std::string name, Answers answers) : name_(std::move(name)), answers_(answers) {}

    // Calls in order, each "<name> <request>": "precache", "rendered", "cube", "palette", "blt",
    // "purge".
    const std::vector<std::string>& GetCalls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    // The objects of the requests, in order.
    const std::vector<const void*>& GetSubjects() const { return subjects_; }
    void SetAnswers(Answers answers) { answers_ = answers; }

    const char* GetDriverDescription() const override { return "recording renderer"; }
    std::uint32_t GetFlags() const override { return 0; }
    std::uint32_t GetWidth() const override { return 0; }
    std::uint32_t GetHeight() const override { return 0; }
    void DisplayFrame() override { RecordFrame("display"); }
    void ClearBuffer(const Rect* rectangle, std::uint32_t flags) override {
        FrameCall& call = RecordFrame("clear");
        call.clearFlags = flags;
        call.hasRectangle = rectangle != nullptr;
        if (rectangle != nullptr) {
            call.rectangle = *rectangle;
        }
    }
    bool SetRenderTarget(SgRenderedTexture*) override { return false; }
    SgPixelData* TakeScreenShot(const Rect*) override { return nullptr; }
    void SetBackgroundColor(float, float, float) override {}

    bool PrecacheSourceTexture(SgSourceTexture* texture) override {
        Record("precache", texture);
        return answers_.sourceTextures;
    }
    bool CreateRenderedTextureData(SgRenderedTexture* texture) override {
        Record("rendered", texture);
        return answers_.renderedTextures;
    }
    bool CreateRenderedCubeMapData(SgRenderedCubeMap* cubeMap) override {
        Record("cube", cubeMap);
        return answers_.renderedCubeMaps;
    }
    void PaletteCreated(SgPalette* palette) override { Record("palette", palette); }
    bool PrepareBltSource(SgBltSource* source) override {
        Record("blt", source);
        return answers_.bltSources;
    }
    void PurgeTextureRendererData(SgTexture* texture) override { Record("purge", texture); }
    bool PurgeAllTextures() override { return true; }

    // --- Frames ---
    const std::vector<FrameCall>& GetFrameCalls() const { return frameCalls_; }
    // Releases the recorded states too.
    void ClearFrameCalls() { frameCalls_.clear(); }
    // The sources of the recorded draws, in order.
    std::vector<const SgObject*> GetDrawnSources() const {
        std::vector<const SgObject*> sources;
        for (const FrameCall& call : frameCalls_) {
            if (call.operation.rfind("Draw", 0) == 0) {
                sources.push_back(call.source);
            }
        }
        return sources;
    }
    // The operations of the recorded calls, in order.
    std::vector<std::string> GetFrameOperations() const {
        std::vector<std::string> operations;
        for (const FrameCall& call : frameCalls_) {
            operations.push_back(call.operation);
        }
        return operations;
    }
    const CameraData& GetCameraData() const { return cameraData_; }
    // The camera given to the last BeginFrame.
    const SgCamera* GetFrameCamera() const { return frameCamera_; }
    // Names the drawable whose draw comes next.
    void SetDrawSource(const SgObject* source) { drawSource_ = source; }

    void SetCameraData(const SgVector3& location, const SgVector3& direction, const SgVector3& up,
                       const SgVector3& right, const SgViewFrustum& frustum, const Rect& viewport) override {
        cameraData_ = {location, direction, up, right, frustum, viewport};
        RecordFrame("camera");
    }
    void BeginFrame(SgCamera* camera) override {
        frameCamera_ = camera;
        RecordFrame("begin");
    }
    void EndFrame() override { RecordFrame("end"); }
    void DrawTriShape(SgTriShapeData* data, SgSkinInstance* skin, const SgXform& world,
                      const SgSphereBound& bound) override {
        RecordDraw("DrawTriShape", world, bound, data, skin);
    }
    void DrawTriangles(SgTrianglesData* data, SgSkinInstance* skin, const SgXform& world,
                       const SgSphereBound& bound) override {
        RecordDraw("DrawTriangles", world, bound, data, skin);
    }
    void DrawTriStrip(SgTriStripData* data, SgSkinInstance* skin, const SgXform& world,
                      const SgSphereBound& bound) override {
        RecordDraw("DrawTriStrip", world, bound, data, skin);
    }
    void DrawTriStrips(SgTriStripsData* data, SgSkinInstance* skin, const SgXform& world,
                       const SgSphereBound& bound) override {
        RecordDraw("DrawTriStrips", world, bound, data, skin);
    }
    void DrawParticles(SgParticlesData* data, SgSkinInstance* skin, const SgXform& world,
                       const SgSphereBound& bound) override {
        RecordDraw("DrawParticles", world, bound, data, skin);
    }
    void DrawLines(SgLinesData* data, SgSkinInstance* skin, const SgXform& world, const SgSphereBound& bound) override {
        RecordDraw("DrawLines", world, bound, data, skin);
    }
    void DrawScreenPolygon(std::uint32_t vertexCount, const SgVector3* positions, const SgTexCoord* texCoords,
                           const SgRGBA* colors) override {
        FrameCall& call = RecordDraw("DrawScreenPolygon", SgXform(), SgSphereBound(), nullptr, nullptr);
        call.vertexCount = vertexCount;
        call.positions = positions;
        call.texCoords = texCoords;
        call.colors = colors;
    }

private:
    FrameCall& RecordFrame(const char* operation) {
        frameCalls_.push_back(FrameCall{});
        frameCalls_.back().operation = operation;
        return frameCalls_.back();
    }
    FrameCall& RecordDraw(const char* operation, const SgXform& world, const SgSphereBound& bound, const void* data,
                          const SgSkinInstance* skin) {
        FrameCall& call = RecordFrame(operation);
        call.data = data;
        call.skin = skin;
        call.source = std::exchange(drawSource_, nullptr);
        call.properties = GetPropertyState();
        call.effects = GetEffectState();
        call.world = world;
        call.bound = bound;
        return call;
    }

    void Record(const char* request, const void* subject) {
        calls_.push_back(name_ + " " + request);
        subjects_.push_back(subject);
    }

    std::string name_;
    Answers answers_;
    std::vector<std::string> calls_;
    std::vector<const void*> subjects_;
    std::vector<FrameCall> frameCalls_;
    CameraData cameraData_;
    const SgCamera* frameCamera_ = nullptr;
    const SgObject* drawSource_ = nullptr;
};

}  // namespace halvorn::test
