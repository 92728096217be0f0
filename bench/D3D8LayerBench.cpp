// The device layer's cost over plain OpenGL: the same 50,000 textured, lit triangles per frame
// drawn through the layer's device and through bare GL calls, on the same software rasteriser.

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

#include "bench/support/BenchRatio.h"
#include "framework/trace/TGTrace.h"
#include "platform/Window.h"
#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/D3D8Library.h"
#include "platform/d3d8/gl/GLBareMesh.h"

namespace {

using namespace platform::d3d8;
using Vertex = gl::BareGLMesh::Vertex;

constexpr int kSize = 256;
constexpr int kColumns = 250;
constexpr int kRows = 100;  // 250 x 100 cells of two triangles: 50,000 triangles
constexpr int kTextureSide = 64;
constexpr int kWarmFrames = 3;

// A grid over the whole view, facing the viewer, with a checker texture.
struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> indices;
    std::vector<std::uint32_t> texels;

    Mesh() {
        for (int r = 0; r <= kRows; ++r) {
            for (int c = 0; c <= kColumns; ++c) {
                const float u = static_cast<float>(c) / kColumns;
                const float v = static_cast<float>(r) / kRows;
                vertices.push_back(
                    Vertex{u * 2.0f - 1.0f, 1.0f - v * 2.0f, 0.5f, 0.0f, 0.0f, -1.0f, u * 4.0f, v * 4.0f});
            }
        }
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kColumns; ++c) {
                const auto i = static_cast<std::uint16_t>(r * (kColumns + 1) + c);
                const auto below = static_cast<std::uint16_t>(i + kColumns + 1);
                // Clockwise on screen, as the layer's default culling keeps.
                indices.insert(indices.end(),
                               {i, static_cast<std::uint16_t>(i + 1), static_cast<std::uint16_t>(below + 1), i,
                                static_cast<std::uint16_t>(below + 1), below});
            }
        }
        for (int y = 0; y < kTextureSide; ++y) {
            for (int x = 0; x < kTextureSide; ++x) {
                texels.push_back(((x / 8 + y / 8) % 2) != 0 ? 0xFFFFFFFF : 0xFF4080C0);
            }
        }
    }
};

const Mesh& TheMesh() {
    static const Mesh mesh;
    return mesh;
}

void BM_LayerFrame(benchmark::State& state) {
    const Mesh& mesh = TheMesh();
    platform::UniqueWindow window = platform::CreateWindow("", kSize, kSize, true);
    IDirect3D8* d3d = window != nullptr ? OpenGLBackend().create(D3D_SDK_VERSION) : nullptr;
    if (d3d == nullptr) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    D3DPRESENT_PARAMETERS pp;
    pp.BackBufferWidth = kSize;
    pp.BackBufferHeight = kSize;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window.get();
    pp.Windowed = 1;
    pp.EnableAutoDepthStencil = 1;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    IDirect3DDevice8* device = nullptr;
    d3d->CreateDevice(0, D3DDEVTYPE_HAL, window.get(), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device);
    const std::uint32_t fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    IDirect3DTexture8* texture = nullptr;
    const auto vbSize = static_cast<std::uint32_t>(mesh.vertices.size() * sizeof(Vertex));
    const auto ibSize = static_cast<std::uint32_t>(mesh.indices.size() * 2);
    if (device == nullptr ||
        device->CreateVertexBuffer(vbSize, D3DUSAGE_WRITEONLY, fvf, D3DPOOL_MANAGED, &vb) != D3D_OK ||
        device->CreateIndexBuffer(ibSize, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib) != D3D_OK ||
        device->CreateTexture(kTextureSide, kTextureSide, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture) != D3D_OK) {
        state.SkipWithError("device creation failed");
        return;
    }
    std::uint8_t* data = nullptr;
    vb->Lock(0, 0, &data, 0);
    std::memcpy(data, mesh.vertices.data(), vbSize);
    vb->Unlock();
    ib->Lock(0, 0, &data, 0);
    std::memcpy(data, mesh.indices.data(), ibSize);
    ib->Unlock();
    D3DLOCKED_RECT locked;
    texture->LockRect(0, &locked, nullptr, 0);
    std::memcpy(locked.pBits, mesh.texels.data(), mesh.texels.size() * 4);
    texture->UnlockRect(0);

    // Every field set, to what the bare GL side has: one white directional light (GL's first light
    // is white in diffuse and specular), a white diffuse material with GL's default ambient 0.2
    // and no specular or emissive part.
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Specular = {1, 1, 1, 1};
    light.Ambient = {0, 0, 0, 1};
    light.Direction = {0, 0, 1};
    D3DMATERIAL8 material{};
    material.Diffuse = {1, 1, 1, 1};
    material.Ambient = {0.2f, 0.2f, 0.2f, 1};
    material.Specular = {0, 0, 0, 1};
    material.Emissive = {0, 0, 0, 1};
    const auto drawFrame = [&] {
        // Each frame sets its states as the renderer does: lights, material, texture, streams.
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        device->BeginScene();
        device->SetLight(0, &light);
        device->LightEnable(0, 1);
        device->SetMaterial(&material);
        device->SetTexture(0, texture);
        device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        device->SetVertexShader(fvf);
        device->SetStreamSource(0, vb, sizeof(Vertex));
        device->SetIndices(ib, 0);
        device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<std::uint32_t>(mesh.vertices.size()), 0,
                                     static_cast<std::uint32_t>(mesh.indices.size() / 3));
        device->EndScene();
        gl::FinishCurrentContext();
    };
    // The first frames pay for uploads and the driver's first use of this state: not timed.
    for (int warm = 0; warm < kWarmFrames; ++warm) {
        drawFrame();
    }
    for (auto _ : state) {
        drawFrame();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(mesh.indices.size() / 3));
    device->SetTexture(0, nullptr);
    device->SetStreamSource(0, nullptr, 0);
    device->SetIndices(nullptr, 0);
    texture->Release();
    ib->Release();
    vb->Release();
    device->Release();
    d3d->Release();
}

void BM_BareGLFrame(benchmark::State& state) {
    const Mesh& mesh = TheMesh();
    auto bare = gl::BareGLMesh::Create(kSize, kSize, mesh.vertices, mesh.indices, mesh.texels, kTextureSide);
    if (bare == nullptr) {
        state.SkipWithError("no OpenGL context");
        return;
    }
    for (int warm = 0; warm < kWarmFrames; ++warm) {
        bare->DrawFrame();  // as the layer's side
    }
    for (auto _ : state) {
        bare->DrawFrame();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(mesh.indices.size() / 3));
}

// Ten warm frames a repetition: the default minimum time gives a single frame under load.
const int kFrames = halvorn::bench::ShortOr(10, 2);
BENCHMARK(BM_LayerFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kFrames);
BENCHMARK(BM_BareGLFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kFrames);

}  // namespace

int main(int argc, char** argv) {
    TGTrace::Shutdown();
    constexpr std::array<halvorn::bench::RatioPair, 1> pairs{{
        {"BM_LayerFrame", "BM_BareGLFrame", halvorn::bench::AtMost(1.2), "(GL frames: read on a quiet machine)"},
    }};
    // Each side in turn, all its repetitions, left the ratio to whatever the machine's load did in
    // between (1.22x in one set of runs, 0.83x with each side in a process of its own): the
    // repetitions of both sides are interleaved.
    return halvorn::bench::RunAndPrintRatios(argc, argv, pairs, {.interleaveRepetitions = true});
}
