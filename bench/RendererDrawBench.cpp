// The renderer's cost per frame over the device layer: 200 lit shapes of 1,000 triangles each,
// drawn through SgDX8Renderer (states through the shadow, lights, world transforms, buffer
// records checked for packing, a camera that moves every frame) against the same triangles drawn
// straight through the device from one pre-packed buffer, at 1024 x 768 on the same rasteriser.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "engine/core/math/SgSphereBound.h"
#include "engine/core/math/SgXform.h"
#include "engine/core/properties/SgDirectionalLight.h"
#include "engine/core/properties/SgEffectState.h"
#include "engine/core/properties/SgMaterialProperty.h"
#include "engine/core/properties/SgPropertyBundle.h"
#include "engine/core/properties/SgZBufferProperty.h"
#include "engine/dx8/SgDX8FrameCamera.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/geometry/shape/SgTexCoord.h"
#include "engine/geometry/shape/SgTriShapeData.h"
#include "framework/trace/TGTrace.h"
#include "platform/Window.h"
#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3D8Defaults.h"
#include "platform/d3d8/D3D8Library.h"
#include "platform/d3d8/DeviceCore.h"
#include "platform/d3d8/gl/GLBareMesh.h"

namespace {

using namespace platform::d3d8;

constexpr std::uint32_t kWidth = 1024;
constexpr std::uint32_t kHeight = 768;
constexpr int kShapes = 200;
constexpr int kColumns = 25;
constexpr int kRows = 20;  // 25 x 20 cells of two triangles: 1,000 triangles a shape

// One shape: a small grid facing the camera, 1 x 1 in size.
SgPointer<SgTriShapeData> MakeShape() {
    const int vertices = (kColumns + 1) * (kRows + 1);
    auto v = std::make_unique<SgVector3[]>(vertices);
    auto n = std::make_unique<SgVector3[]>(vertices);
    for (int r = 0; r <= kRows; ++r) {
        for (int c = 0; c <= kColumns; ++c) {
            v[r * (kColumns + 1) + c] = SgVector3(static_cast<float>(c) / kColumns, static_cast<float>(r) / kRows, 0);
            n[r * (kColumns + 1) + c] = SgVector3(0, 0, -1);
        }
    }
    auto list = std::make_unique<std::uint16_t[]>(kColumns * kRows * 6);
    int k = 0;
    for (int r = 0; r < kRows; ++r) {
        for (int c = 0; c < kColumns; ++c) {
            const auto at = [](int row, int col) { return static_cast<std::uint16_t>(row * (kColumns + 1) + col); };
            for (const std::uint16_t i :
                 {at(r, c), at(r, c + 1), at(r + 1, c + 1), at(r, c), at(r + 1, c + 1), at(r + 1, c)}) {
                list[k++] = i;
            }
        }
    }
    return SgPointer<SgTriShapeData>(new SgTriShapeData(static_cast<std::uint16_t>(vertices), std::move(v),
                                                        std::move(n), nullptr, nullptr, kColumns * kRows * 2,
                                                        std::move(list)));
}

// Shape i sits in a 20 x 10 grid in front of the camera.
SgXform ShapeTransform(int i) {
    return SgXform(
        SgMatrix3x3(),
        SgVector3(static_cast<float>(i % 20) * 1.1f - 11.0f, static_cast<float>(i / 20) * 1.1f - 5.5f, 20.0f), 1.0f);
}

void MoveCamera(SgDX8Renderer& renderer, std::int64_t frame) {
    const float x = 0.01f * static_cast<float>(frame % 100);
    renderer.SetCameraData(SgVector3(x, 0, 0), SgVector3(0, 0, 1), SgVector3(0, 1, 0), SgVector3(1, 0, 0),
                           SgViewFrustum{-0.5f, 0.5f, 0.375f, -0.375f, 1.0f, 100.0f}, SgRenderer::Rect{});
}

struct Scene {
    platform::UniqueWindow window = platform::CreateWindow("", kWidth, kHeight, true);
    SgPointer<SgDX8Renderer> renderer;
    SgPointer<SgTriShapeData> shape = MakeShape();
    SgPointer<SgPropertyBundle> bundle = new SgPropertyBundle;
    SgPointer<SgEffectState> effects = new SgEffectState;
    SgPointer<SgDirectionalLight> light = new SgDirectionalLight;

    Scene() {
        if (window == nullptr)
            return;
        platform::d3d8::SelectBackend(nullptr);
        renderer = SgDX8Renderer::Create({.deviceWindow = window.get(), .focusWindow = window.get()}).renderer;
        auto* z = new SgZBufferProperty;
        z->SetZBufferTest(true);
        z->SetZBufferWrite(true);
        z->SetTestFunction(SgZBufferProperty::TestFunction(3));
        bundle->ApplyProperty(z);
        auto* material = new SgMaterialProperty;
        material->SetDiffuseColor(SgRGB(0.8f, 0.6f, 0.2f));
        bundle->ApplyProperty(material);
        light->SetLocalRotation(SgMatrix3x3(0, 0, -1, 0, 1, 0, 1, 0, 0));
        light->SetDiffuseColor(SgRGB(1, 1, 1));
        light->Update(0.0f, false);
        effects->AddEffect(light.Get());
    }
};

// The renderer's frame of the scene: the camera moved, the shapes drawn through their records.
class RendererFrames {
public:
    explicit RendererFrames(Scene& scene) : scene_(scene) {
        for (int i = 0; i < kShapes; ++i) {
            transforms_.push_back(ShapeTransform(i));
        }
    }
    void Draw() {
        SgDX8Renderer& renderer = *scene_.renderer;
        MoveCamera(renderer, frame_++);
        renderer.ClearBuffer(nullptr, SgRenderer::kClearColor | SgRenderer::kClearDepth);
        renderer.BeginFrame(nullptr);
        renderer.SetRenderState(scene_.bundle.Get(), scene_.effects.Get());
        for (const SgXform& world : transforms_) {
            renderer.DrawTriShape(scene_.shape.Get(), nullptr, world, bound_);
        }
        renderer.EndFrame();
        gl::FinishCurrentContext();
    }

private:
    Scene& scene_;
    const SgSphereBound bound_;
    std::vector<SgXform> transforms_;
    std::int64_t frame_ = 0;
};

// What the device holds after a frame, which the layer reads at every draw: the two sides must
// leave the same behind.
struct DeviceState {
    D3DMATERIAL8 material;
    std::vector<std::pair<std::uint32_t, D3DLIGHT8>> lights;  // the enabled ones
    RenderStateTable renderStates{};
    StageStateTable stageStates{};
    std::uint32_t vertexFormat = 0;
    std::uint32_t stride = 0;
};

DeviceState Capture(IDirect3DDevice8* device) {
    DeviceState state;
    const auto* core = dynamic_cast<const DeviceCore*>(device);
    if (core == nullptr) {
        return state;
    }
    state.material = core->Material();
    for (const auto& [index, record] : core->Lights()) {
        if (record.enabled) {
            state.lights.emplace_back(index, record.light);
        }
    }
    state.renderStates = core->RenderStates();
    state.stageStates = core->StageStates();
    state.vertexFormat = core->VertexFormat();
    state.stride = core->StreamStride();
    return state;
}

template <class T>
bool SameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// What differs between the two, for the error; empty when nothing does.
std::string Difference(const DeviceState& a, const DeviceState& b) {
    std::string what;
    if (!SameBytes(a.material, b.material)) {
        what += " material";
    }
    if (a.lights.size() != b.lights.size() ||
        !std::equal(a.lights.begin(), a.lights.end(), b.lights.begin(),
                    [](const auto& x, const auto& y) { return x.first == y.first && SameBytes(x.second, y.second); })) {
        what += " lights";
    }
    for (std::size_t i = 0; i < a.renderStates.size(); ++i) {
        if (a.renderStates[i] != b.renderStates[i]) {
            what += " render state " + std::to_string(i);
        }
    }
    if (a.stageStates != b.stageStates) {
        what += " texture stage states";
    }
    if (a.vertexFormat != b.vertexFormat || a.stride != b.stride) {
        what += " vertex format (" + std::to_string(a.vertexFormat) + ", " + std::to_string(a.stride) +
                " bytes against " + std::to_string(b.vertexFormat) + ", " + std::to_string(b.stride) + ")";
    }
    return what;
}

void BM_RendererFrame(benchmark::State& state) {
    SgProperty::CreateDefaults();
    Scene scene;
    if (scene.renderer.Get() == nullptr) {
        state.SkipWithError("no OpenGL renderer");
        return;
    }
    RendererFrames frames(scene);
    // Untimed: the first frame packs the shape and has the rasteriser build its pipeline, once
    // for the whole program, which would otherwise fall on whichever benchmark runs first.
    frames.Draw();
    for (auto _ : state) {
        frames.Draw();
    }
    scene.renderer->SetRenderState(nullptr, nullptr);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_DeviceFrame(benchmark::State& state) {
    SgProperty::CreateDefaults();
    Scene scene;
    if (scene.renderer.Get() == nullptr) {
        state.SkipWithError("no OpenGL renderer");
        return;
    }
    // One frame of the renderer first, untimed: the device state it leaves is what the frames
    // below set by hand, its material and light taken as they are.
    SgDX8Renderer& renderer = *scene.renderer;
    IDirect3DDevice8* device = renderer.GetDevice();
    RendererFrames(scene).Draw();
    const DeviceState rendered = Capture(device);
    renderer.SetRenderState(nullptr, nullptr);
    if (rendered.lights.size() != 1) {
        state.SkipWithError("the renderer's frame does not light the scene with one light");
        return;
    }
    // The same device, set up once by hand: one buffer pair packed before the loop, in the
    // renderer's vertex layout (position, normal, then texture sets of zeros: the shape has none).
    const std::uint32_t fvf = rendered.vertexFormat;
    const std::uint32_t stride = rendered.stride;
    const std::uint32_t sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if ((fvf & ~D3DFVF_TEXCOUNT_MASK) != (D3DFVF_XYZ | D3DFVF_NORMAL) || stride != 24 + 8 * sets) {
        state.SkipWithError(
            ("the renderer draws vertices of format " + std::to_string(fvf) + ", not packed here").c_str());
        return;
    }
    const SgTriShapeData& data = *scene.shape;
    const std::uint32_t vertices = data.GetVertexCount();
    const std::uint32_t triangles = data.GetTriangleCount();
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    device->CreateVertexBuffer(vertices * stride, 0, fvf, D3DPOOL_MANAGED, &vb);
    device->CreateIndexBuffer(triangles * 6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib);
    std::uint8_t* bytes = nullptr;
    vb->Lock(0, 0, &bytes, 0);
    std::memset(bytes, 0, vertices * stride);
    for (std::uint32_t i = 0; i < vertices; ++i) {
        std::memcpy(bytes + stride * i, &data.GetVertices()[i], 12);
        std::memcpy(bytes + stride * i + 12, &data.GetNormals()[i], 12);
    }
    vb->Unlock();
    ib->Lock(0, 0, &bytes, 0);
    std::memcpy(bytes, data.GetTriList(), triangles * 6);
    ib->Unlock();
    const auto [lightIndex, light] = rendered.lights.front();
    const D3DMATERIAL8 material = rendered.material;
    std::vector<D3DMATRIX> worlds;
    for (int i = 0; i < kShapes; ++i)
        worlds.push_back(SgDX8FrameCamera::WorldMatrix(ShapeTransform(i)));
    std::int64_t frame = 0;
    const auto drawFrame = [&] {
        MoveCamera(renderer, frame++);
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF808080, 1.0f, 0);
        device->BeginScene();
        device->SetRenderState(D3DRS_LIGHTING, 1);
        device->SetRenderState(D3DRS_ZENABLE, 1);
        device->SetRenderState(D3DRS_ZWRITEENABLE, 1);
        device->SetRenderState(D3DRS_ZFUNC, 4);
        device->SetLight(lightIndex, &light);
        device->LightEnable(lightIndex, 1);
        device->SetMaterial(&material);
        device->SetVertexShader(fvf);
        device->SetStreamSource(0, vb, stride);
        device->SetIndices(ib, 0);
        for (const D3DMATRIX& world : worlds) {
            device->SetTransform(D3DTS_WORLD, &world);
            device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, vertices, 0, triangles);
        }
        device->EndScene();
        gl::FinishCurrentContext();
    };
    drawFrame();
    if (const std::string differs = Difference(rendered, Capture(device)); !differs.empty()) {
        state.SkipWithError(("the baseline's frame leaves a different device state:" + differs).c_str());
    } else {
        for (auto _ : state) {
            drawFrame();
        }
        state.counters["fps"] =
            benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    }
    device->LightEnable(lightIndex, 0);
    device->SetStreamSource(0, nullptr, 0);
    device->SetIndices(nullptr, 0);
    ib->Release();
    vb->Release();
}

// A frame takes about a second on a busy software rasteriser: a few of each, not one.
BENCHMARK(BM_RendererFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(halvorn::bench::ShortOr(3.0, 0.01));
BENCHMARK(BM_DeviceFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(halvorn::bench::ShortOr(3.0, 0.01));

}  // namespace

int main(int argc, char** argv) {
    TGTrace::Shutdown();
    constexpr std::array<halvorn::bench::RatioPair, 1> pairs{{
        // Under load the pre-packed baseline has run 3-6 times slower than the renderer's frame
        // (inside the driver's draw path), so only a quiet machine's figure says anything.
        {"BM_RendererFrame", "BM_DeviceFrame", halvorn::bench::AtMost(1.5),
         "(GL frames: read on a quiet machine only)"},
    }};
    return halvorn::bench::RunAndPrintRatios(argc, argv, pairs, {.interleaveRepetitions = true});
}
