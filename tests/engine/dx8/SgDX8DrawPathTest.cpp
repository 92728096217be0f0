/*
 * Drives the D3D8 renderer against a recording fake device and checks what it sends, call by call
 * and byte by byte. It covers the index and vertex buffer managers, the render-state cache, the
 * light manager, camera and transforms, and whole frames. Each test compares the fake's log lines
 * (for example "DrawIndexedPrimitive(4, 0, 3, 0, 1)") and the bytes of device buffers with values
 * worked out by hand. SetUp gives every test a fresh fake and an 800 x 600 renderer looking down
 * +z with an empty log, and TearDown fails any test that leaves a device object alive.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "engine/core/math/SgRGBA.h"
#include "engine/core/math/SgSphereBound.h"
#include "engine/core/math/SgXform.h"
#include "engine/core/properties/SgAlphaProperty.h"
#include "engine/core/properties/SgEffectState.h"
#include "engine/core/properties/SgPointLight.h"
#include "engine/core/properties/SgPropertyBundle.h"
#include "engine/core/properties/SgSpotLight.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgNode.h"
#include "engine/dx8/SgDX8DrawPaths.h"
#include "engine/dx8/SgDX8FrameCamera.h"
#include "engine/dx8/SgDX8IndexBufferManager.h"
#include "engine/dx8/SgDX8LightManager.h"
#include "engine/dx8/SgDX8RenderState.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/dx8/SgDX8VertexBufferManager.h"
#include "engine/geometry/particle/SgParticles.h"
#include "engine/geometry/shape/SgTexCoord.h"
#include "engine/geometry/shape/SgTriShape.h"
#include "engine/geometry/shape/SgTriShapeData.h"
#include "engine/geometry/shape/SgTriStripsData.h"
#include "engine/geometry/skin/SgSkinData.h"
#include "engine/geometry/skin/SgSkinInstance.h"
#include "engine/geometry/skin/SgSkinPartition.h"
#include "platform/d3d8/fake/FakeD3D8.h"
#include "samples/GeometryScenes.h"
#include "tests/support/EngineTest.h"
#include "tests/support/ScopedState.h"

namespace sg_dx8_draw_path_test {

namespace {

using namespace platform::d3d8;
namespace fake = platform::d3d8::fake;

// Copies each float's 4 bytes in host order, the same layout the packers write, so expected vertex
// data can be compared with raw buffer contents.
std::vector<std::uint8_t> Bytes(std::initializer_list<float> floats) {
    std::vector<std::uint8_t> out(floats.size() * 4);
    std::memcpy(out.data(), floats.begin(), out.size());
    return out;
}
void Append(std::vector<std::uint8_t>& out, const std::vector<std::uint8_t>& more) {
    out.insert(out.end(), more.begin(), more.end());
}
// Low byte first, which matches how a packed 32-bit colour sits in a little-endian vertex buffer.
void AppendWord(std::vector<std::uint8_t>& out, std::uint32_t word) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
}
std::vector<std::uint8_t> Contents(const BufferResource* buffer) {
    return std::vector<std::uint8_t>(buffer->Data(), buffer->Data() + buffer->GetSize());
}
// Reads the first count 16-bit indices; the buffer must hold at least 2 * count bytes.
std::vector<std::uint16_t> Indices(const IDirect3DIndexBuffer8* buffer, std::uint32_t count) {
    std::vector<std::uint16_t> out(count);
    std::memcpy(out.data(), buffer->Data(), 2 * count);
    return out;
}
// Log lines after the last line starting with `marker`, that start with `prefix`.
std::vector<std::string> LinesAfter(const std::string& marker, const std::string& prefix) {
    // Every match moves start, so the last marker wins; with no marker at all the whole log is
    // searched. With lines "Reset()", "SetRenderState(22, 1)", "Reset()", "SetRenderState(22, 2)",
    // searching after "Reset(" for "SetRenderState(22, " gives only the second one.
    const auto& log = fake::Log();
    auto start = log.begin();
    for (auto it = log.begin(); it != log.end(); ++it)
        if (it->rfind(marker, 0) == 0)
            start = it + 1;
    std::vector<std::string> out;
    for (auto it = start; it != log.end(); ++it)
        if (it->rfind(prefix, 0) == 0)
            out.push_back(*it);
    return out;
}
// Gives "#" and the resource's tag, the form in which log lines such as "Lock(#12)" name a buffer.
std::string Tag(const Resource* resource) { return "#" + std::to_string(resource->GetTag()); }

class SgDX8DrawPathTest : public halvorn::test::EngineTest {
protected:
    void SetUp() override {
        // The program-wide default properties live for the whole program, as at start-up.
        SgProperty::CreateDefaults();
        EngineTest::SetUp();
        // The fake is reset before it is selected, so no script, log or live count carries over
        // from the last test.
        fake::ResetFake();
        platform::d3d8::SelectBackend(&fake::FakeBackend());
        SgDX8Renderer::CreateResult made = SgDX8Renderer::Create({.width = 800, .height = 600});
        // On failure, made.failure holds the reason and is printed with the assertion.
        ASSERT_TRUE(made) << made.failure;
        renderer_ = made.renderer;
        // Looking down +z from the origin, right +x, up +y; near 1, far 101.
        renderer_->SetCameraData(SgVector3(0, 0, 0), SgVector3(0, 0, 1), SgVector3(0, 1, 0), SgVector3(1, 0, 0),
                                 SgViewFrustum{-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 101.0f}, SgRenderer::Rect{});
        // The log is cleared after creation and the camera set-up, so each test sees only its own
        // calls.
        fake::Log().clear();
    }
    void TearDown() override {
        // The renderer goes first, while the fake backend is still selected, so its device objects
        // are released through the fake before the live count is read.
        renderer_ = nullptr;
        platform::d3d8::SelectBackend(nullptr);
        EXPECT_EQ(fake::LiveObjectCount(), 0) << "device-layer objects left alive";
        EngineTest::TearDown();
    }

    SgPointer<SgDX8Renderer> renderer_;
};

// --- Index buffers

TEST_F(SgDX8DrawPathTest, IndexPackingReusesAFittingBufferAndReplacesASmallOne) {
    SgDX8IndexBufferManager& m = *renderer_->GetIndexBufferManager();
    const std::uint16_t list[3] = {7, 8, 9};
    struct Case {
        std::uint32_t existingBytes;
        bool reused;
    };
    // 3 indices need 6 bytes. An existing 6-byte buffer fits and is refilled, and size stays 0. A
    // 4-byte one is too small, so a new buffer is made and size becomes 6.
    for (const Case c : {Case{6, true}, Case{4, false}}) {
        IDirect3DIndexBuffer8* existing =
            m.CreateIndexBuffer(c.existingBytes, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, nullptr);
        ASSERT_NE(existing, nullptr);
        std::uint32_t size = 0;
        IDirect3DIndexBuffer8* packed = m.PackBuffer(list, existing, 3, size, 0, D3DPOOL_MANAGED);
        ASSERT_NE(packed, nullptr);
        EXPECT_EQ(packed == existing, c.reused) << c.existingBytes;
        EXPECT_EQ(Indices(packed, 3), (std::vector<std::uint16_t>{7, 8, 9}));
        EXPECT_EQ(size, c.reused ? 0u : 6u);
        // A replacement buffer belongs to the test, and so does the buffer it created; both are
        // released so TearDown finds no live objects.
        if (packed != existing)
            packed->Release();
        existing->Release();
    }
    std::uint32_t size = 0;
    // With no index list there is nothing to pack, and no buffer comes back.
    EXPECT_EQ(m.PackBuffer(nullptr, nullptr, 3, size, 0, D3DPOOL_MANAGED), nullptr);
}

TEST_F(SgDX8DrawPathTest, TemporaryConnectivityBuffersHoldQuadsAndLinePairs) {
    SgDX8IndexBufferManager& m = *renderer_->GetIndexBufferManager();
    IDirect3DIndexBuffer8* points = m.ResizeTempPointConnectivity(2, false, 0, D3DPOOL_MANAGED);
    ASSERT_NE(points, nullptr);
    // Each point becomes a quad of 4 vertices drawn as triangles (0, 1, 2) and (0, 2, 3), with the
    // second point's indices offset by 4.
    EXPECT_EQ(Indices(points, 12), (std::vector<std::uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    // A kept buffer that fits comes back untouched unless a refill is asked for.
    fake::Log().clear();
    EXPECT_EQ(m.ResizeTempPointConnectivity(1, false, 0, D3DPOOL_MANAGED), points);
    EXPECT_TRUE(fake::LogLines("Lock(").empty());
    // A count of zero gives no buffer rather than an empty one.
    EXPECT_EQ(m.ResizeTempPointConnectivity(0, false, 0, D3DPOOL_MANAGED), nullptr);

    const std::uint8_t flags[4] = {1, 0, 1, 1};
    std::uint32_t count = 99;
    // A flag at i joins vertex i to the next one, and the last vertex wraps to vertex 0. Flags {1,
    // 0, 1, 1} therefore give the pairs (0, 1), (2, 3) and (3, 0): 6 indices, overwriting the 99.
    IDirect3DIndexBuffer8* lines = m.ResizeTempLineConnectivity(4, flags, count, 0, D3DPOOL_MANAGED);
    ASSERT_NE(lines, nullptr);
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(Indices(lines, 6), (std::vector<std::uint16_t>{0, 1, 2, 3, 3, 0}));
    // Without flags there are no pairs: no buffer, and the count is reset to 0.
    EXPECT_EQ(m.ResizeTempLineConnectivity(4, nullptr, count, 0, D3DPOOL_MANAGED), nullptr);
    EXPECT_EQ(count, 0u);
}

// --- Vertex buffers

TEST_F(SgDX8DrawPathTest, ShapeLayoutsFollowTheArraysTheDataHolds) {
    const SgVector3 p[1] = {{1, 2, 3}};
    const SgVector3 n[1] = {{0, 0, 1}};
    const SgRGBA c[1] = {{1, 0.25f, 0, 1}};
    std::vector<float> uv(20, 0.5f);
    struct Case {
        const SgVector3* normals;
        const SgRGBA* colors;
        std::uint32_t sets;
        std::uint32_t fvf;
        std::uint32_t stride;
    };
    // These are standard FVF bits: position 0x2, normal 0x10, diffuse 0x40, and 0x100 per
    // texture-set count. Data with no texture sets still gets one set (0x102, 12 + 8 = 20 bytes).
    // Ten sets are held to eight (0x800, 12 + 8 * 8 = 76 bytes).
    for (const Case t : {Case{n, c, 2, 0x252, 44}, Case{nullptr, nullptr, 0, 0x102, 20}, Case{n, nullptr, 0, 0x112, 32},
                         Case{nullptr, nullptr, 10, 0x802, 76}}) {
        SgDX8VertexSource s{1, p, t.normals, t.colors, t.sets != 0 ? uv.data() : nullptr, t.sets};
        const SgDX8VertexLayout layout = SgDX8VertexLayout::ForShape(s);
        EXPECT_EQ(layout.fvf, t.fvf);
        EXPECT_EQ(layout.stride, t.stride);
    }
    // Each channel is scaled to 0..255 with rounding: 0.25 * 255 = 63.75 becomes 0x40, and the
    // result is stored as ARGB.
    EXPECT_EQ(SgDX8PackColor(SgRGBA(1, 0.25f, 0, 1)), 0xFFFF4000u);
}

TEST_F(SgDX8DrawPathTest, DataWithoutTextureCoordinatesGetsZerosInItsSpareSet) {
    SgDX8VertexBufferManager& m = *renderer_->GetVertexBufferManager();
    const SgVector3 p[2] = {{1, 2, 3}, {4, 5, 6}};
    std::uint32_t size = 0, stride = 0, fvf = 0;
    // A buffer full of 0xAB stands in for whatever the memory held before.
    IDirect3DVertexBuffer8* old = m.CreateVertexBuffer(40, 0, 0x102, D3DPOOL_MANAGED, nullptr);
    std::uint8_t* bytes = nullptr;
    ASSERT_EQ(old->Lock(0, 0, &bytes, 0), D3D_OK);
    std::memset(bytes, 0xAB, 40);
    old->Unlock();
    IDirect3DVertexBuffer8* packed =
        m.PackShape(SgDX8VertexSource{2, p}, old, size, false, D3DPOOL_MANAGED, 0, &stride, &fvf);
    ASSERT_EQ(packed, old) << "same format, pool, usage and exact size: reused";
    std::vector<std::uint8_t> expected = Bytes({1, 2, 3, 0, 0, 4, 5, 6, 0, 0});
    // The spare set's 8 bytes are written as zeros over the 0xAB filler rather than left as they
    // were.
    EXPECT_EQ(Contents(packed), expected);
    // One vertex fewer: the old buffer is a vertex too large and is not reused.
    IDirect3DVertexBuffer8* smaller =
        m.PackShape(SgDX8VertexSource{1, p}, old, size, false, D3DPOOL_MANAGED, 0, &stride, &fvf);
    ASSERT_NE(smaller, nullptr);
    EXPECT_NE(smaller, old);
    // The new buffer's size is written back only when a buffer is created: one vertex at 20 bytes.
    EXPECT_EQ(size, 20u);
    smaller->Release();
    old->Release();
}

TEST_F(SgDX8DrawPathTest, DynamicBuffersRotateThroughFiveSlots) {
    SgDX8VertexBufferManager& m = *renderer_->GetVertexBufferManager();
    std::vector<IDirect3DVertexBuffer8*> got;
    for (int i = 0; i < 6; ++i)
        got.push_back(m.GetDynamicBuffer(64, D3DUSAGE_DYNAMIC, 0x102, D3DPOOL_DEFAULT));
    // Six requests give five distinct buffers, and the sixth wraps to the first slot.
    for (int i = 0; i < 5; ++i)
        for (int j = i + 1; j < 5; ++j)
            EXPECT_NE(got[i], got[j]);
    EXPECT_EQ(got[5], got[0]);
    // The next slot (the second) is asked for more than it holds: it is replaced.
    IDirect3DVertexBuffer8* longer = m.GetDynamicBuffer(128, D3DUSAGE_DYNAMIC, 0x102, D3DPOOL_DEFAULT);
    EXPECT_EQ(longer->GetSize(), 128u);
    EXPECT_EQ(m.GetCachedBufferCount(), 5u);
    // Releasing the default pool empties the ring.
    m.ReleaseDefaultPool();
    EXPECT_EQ(m.GetCachedBufferCount(), 0u);
    // A request with pool value 3 is refused.
    EXPECT_EQ(m.GetDynamicBuffer(64, 0, 0x102, static_cast<D3DPOOL>(3)), nullptr);
}

// --- Render state and lights

TEST_F(SgDX8DrawPathTest, TheSameAlphaPropertyIsSentOnceUntilTheDefaultsComeBack) {
    SgDX8RenderState& state = *renderer_->GetRenderStateCache();
    SgPointer<SgPropertyBundle> bundle(new SgPropertyBundle);
    auto* alpha = new SgAlphaProperty;
    alpha->SetAlphaBlending(true);
    alpha->SetSrcBlendMode(SgAlphaProperty::AlphaFunction(6));
    alpha->SetDestBlendMode(SgAlphaProperty::AlphaFunction(0));
    alpha->SetAlphaTesting(true);
    alpha->SetTestMode(4);
    alpha->SetTestRef(128);
    bundle->ApplyProperty(alpha);
    // On the first application the cache sends the alpha state: blending on, destination mode 0 as
    // 2, test mode 4 as 5, and the reference 128 as given.
    state.ApplyProperties(bundle.Get());
    EXPECT_EQ(state.GetRenderState(D3DRS_ALPHABLENDENABLE), 1u);
    EXPECT_EQ(state.GetRenderState(D3DRS_DESTBLEND), 2u);
    EXPECT_EQ(state.GetRenderState(D3DRS_ALPHAFUNC), 5u);
    EXPECT_EQ(state.GetRenderState(D3DRS_ALPHAREF), 128u);
    fake::Log().clear();
    state.ApplyProperties(bundle.Get());
    // Properties equal to the cached values send no render state at all.
    EXPECT_TRUE(fake::LogLines("SetRenderState(").empty());
    state.RestoreDefaults();
    fake::Log().clear();
    state.ApplyProperties(bundle.Get());
    // After RestoreDefaults the cache holds the defaults again, so blending (render state 27) is
    // sent once more, and only once.
    EXPECT_EQ(fake::LogLines("SetRenderState(27, "), std::vector<std::string>{"SetRenderState(27, 1)"});
}

TEST_F(SgDX8DrawPathTest, FogLimitAndMirroredCulling) {
    SgDX8RenderState& state = *renderer_->GetRenderStateCache();
    state.SetMaxFogValue(0.0f);
    // A maximum fog value of zero is raised to 0.00001.
    EXPECT_FLOAT_EQ(state.GetMaxFogValue(), 0.00001f);
    EXPECT_EQ(SgDX8RenderState::kCullTable[0][1], 3u) << "mirrored, draw mode 0 culls counter-clockwise";
    renderer_->SetMirrorProjection(true);
    SgPointer<SgPropertyBundle> bundle(new SgPropertyBundle);
    state.ApplyProperties(bundle.Get());
    // The mirrored projection picks column 1 of the cull table, so even an empty bundle ends up
    // with cull mode 3 (counter-clockwise).
    EXPECT_EQ(state.GetRenderState(D3DRS_CULLMODE), 3u);
}

TEST_F(SgDX8DrawPathTest, LightsBecomeDeviceLightsAndDimOnesAreIgnored) {
    SgPointer<SgSpotLight> spot(new SgSpotLight);
    spot->SetSpotAngle(45.0f);
    const D3DLIGHT8 d = SgDX8LightManager::Convert(*spot);
    EXPECT_EQ(d.Type, D3DLIGHT_SPOT);
    // The device cone angles are twice the spot angle, in radians: 2 * 45 degrees = pi / 2. The
    // inner and outer angles are equal.
    EXPECT_FLOAT_EQ(d.Theta, std::numbers::pi_v<float> / 2);
    EXPECT_FLOAT_EQ(d.Phi, d.Theta);

    SgPointer<SgPointLight> dim(new SgPointLight);
    dim->SetDimmer(0.005f);
    SgPointer<SgEffectState> effects(new SgEffectState);
    effects->AddEffect(dim.Get());
    effects->AddEffect(spot.Get());
    SgDX8LightManager& lights = *renderer_->GetLightManager();
    lights.SetState(effects.Get(), nullptr, nullptr);
    // The point light dimmed to 0.005 is left out, so only the spot light is enabled, under its
    // own index.
    EXPECT_EQ(fake::LogLines("LightEnable("),
              std::vector<std::string>{"LightEnable(" + std::to_string(spot->GetIndex()) + ", 1)"});
    fake::Log().clear();
    lights.SetState(effects.Get(), nullptr, nullptr);
    // Setting the same effect state again changes no light, and nothing is sent.
    EXPECT_TRUE(fake::LogLines("Light").empty()) << "the same state again sends nothing";
    lights.BeginFrame();
    // BeginFrame clears the count of enabled lights.
    EXPECT_EQ(lights.GetEnabledCount(), 0u);
}

// --- Frame and transforms

TEST_F(SgDX8DrawPathTest, CameraViewportAndScreenSpaceBracket) {
    renderer_->SetCameraData(SgVector3(0, 0, 0), SgVector3(0, 0, 1), SgVector3(0, 1, 0), SgVector3(1, 0, 0),
                             SgViewFrustum{-0.5f, 0.5f, 0.5f, -0.5f, 1.0f, 101.0f}, SgRenderer::Rect{0, 1, 1, 0});
    // The viewport fractions {0, 1, 1, 0} cover the whole 800 x 600 target.
    EXPECT_EQ(fake::LogLines("SetViewport(").back(), "SetViewport(0, 0, 800, 600, 0, 1)");
    fake::Log().clear();
    // Screen space nests. Only the outermost Begin sends transforms (2 of them), an inner End
    // sends nothing, and the outermost End sends 2 more to restore them.
    renderer_->BeginScreenSpace();
    renderer_->BeginScreenSpace();
    EXPECT_EQ(fake::LogLines("SetTransform(").size(), 2u);
    renderer_->EndScreenSpace();
    EXPECT_EQ(fake::LogLines("SetTransform(").size(), 2u);
    renderer_->EndScreenSpace();
    ASSERT_EQ(fake::LogLines("SetTransform(").size(), 4u);
    // Transform 3 is the projection, and the screen-space one has 2 as its first element.
    EXPECT_EQ(fake::LogLines("SetTransform(3, ")[0].substr(0, 25), "SetTransform(3, 2, 0, 0, ");
}

TEST_F(SgDX8DrawPathTest, AClearPutsTheCameraViewportBack) {
    renderer_->SetCameraData(SgVector3(0, 0, 0), SgVector3(0, 0, 1), SgVector3(0, 1, 0), SgVector3(1, 0, 0),
                             SgViewFrustum{}, SgRenderer::Rect{0.25f, 0.75f, 0.75f, 0.25f});
    fake::Log().clear();
    renderer_->ClearBuffer(nullptr, 7);
    // The clear first widens the viewport to the whole target, then puts the camera's back: 0.25
    // of 800 = 200 and 0.25 of 600 = 150 as the corner, and half of each, 400 x 300, as the size.
    EXPECT_EQ(fake::LogLines("SetViewport("),
              (std::vector<std::string>{"SetViewport(0, 0, 800, 600, 0, 1)", "SetViewport(200, 150, 400, 300, 0, 1)"}));
    // No stencil on this device: colour and depth only.
    EXPECT_EQ(fake::LogLines("Clear(")[0].substr(0, 15), "Clear(1, ptr, 3");
}

TEST_F(SgDX8DrawPathTest, AScaledTransformScalesTheModelCameraVectors) {
    const SgXform world(SgMatrix3x3(), SgVector3(1, 2, 3), 2.0f);
    const D3DMATRIX m = SgDX8FrameCamera::WorldMatrix(world);
    // The scale 2 sits on the diagonal, and the translation (1, 2, 3) sits in row 3, the
    // row-vector layout D3D uses.
    EXPECT_EQ(std::vector<float>({m.m[0][0], m.m[1][1], m.m[2][2], m.m[3][3], m.m[3][0], m.m[3][2]}),
              std::vector<float>({2, 2, 2, 1, 1, 3}));
    renderer_->SetWorldTransform(world);
    // Once the world transform is set, the model-space camera right and up vectors come out scaled
    // by the same 2.
    EXPECT_EQ(renderer_->GetModelCameraRight(), SgVector3(2, 0, 0));
    EXPECT_EQ(renderer_->GetModelCameraUp(), SgVector3(0, 2, 0));
}

// One frame of every kind the renderer draws without the engine's geometry objects.
class SgDX8SceneTest : public SgDX8DrawPathTest {
protected:
    void DrawScene() {
        // Draws five kinds in this order: tri-shape, two strips, particles, lines and a screen
        // polygon. The tests below depend on this order for log lines and dynamic buffer slots.
        renderer_->BeginFrame(nullptr);
        SgDX8ShapeInput tri;
        // The address of tri_ is the key under which the renderer keeps this shape's buffers, and
        // revision_ decides whether they are packed again.
        tri.key = &tri_;
        tri.source = SgDX8VertexSource{3, triPositions_, triNormals_, triColors_, triUV_, 2};
        tri.revision = revision_;
        tri.triangleCount = 1;
        tri.triangleList = triList_;
        renderer_->DrawShapeSet(tri, SgXform());

        SgDX8ShapeInput strips;
        strips.key = &strips_;
        strips.source = SgDX8VertexSource{9, stripPositions_};
        strips.revision = 1;
        strips.triangleCount = 5;
        strips.type = D3DPT_TRIANGLESTRIP;
        strips.stripLengths = stripLengths_;
        strips.stripCount = 2;
        strips.stripIndices = stripIndices_;
        renderer_->DrawShapeSet(strips, SgXform());

        SgDX8ParticleInput particles;
        particles.active = 2;
        particles.centres = centres_;
        particles.sizes = sizes_;
        particles.radius = 0.5f;
        renderer_->DrawParticleSet(particles, SgXform());

        const std::uint8_t connect[3] = {1, 1, 0};
        // Flags {1, 1, 0} join vertex 0 to 1 and 1 to 2, and the last flag is 0, so it does not
        // wrap: two line pairs.
        renderer_->DrawLineSet(SgDX8VertexSource{3, linePositions_}, connect, SgXform());

        // Four corners are drawn as a triangle fan of 2 triangles; the polygon passes no colours
        // and no texture coordinates.
        renderer_->DrawScreenPolygon(4, polygon_, nullptr, nullptr);
        renderer_->EndFrame();
    }

    // tri_ and strips_ are used only for their addresses, as the two shapes' record keys.
    int tri_ = 0, strips_ = 0;
    std::uint16_t revision_ = 1;
    SgVector3 triPositions_[3] = {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}};
    SgVector3 triNormals_[3] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    SgRGBA triColors_[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.25f}};
    float triUV_[12] = {0, 0, 1, 0, 0, 1, /* set 1 */ 0.5f, 0.5f, 0.25f, 0.25f, 0.75f, 0.75f};
    std::uint16_t triList_[3] = {0, 1, 2};
    SgVector3 stripPositions_[9] = {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {1, 1, 5}, {0, 2, 5},
                                    {2, 0, 5}, {3, 0, 5}, {2, 1, 5}, {3, 1, 5}};
    std::uint16_t stripLengths_[2] = {5, 4};
    std::uint16_t stripIndices_[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    SgVector3 centres_[2] = {{0, 0, 5}, {2, 0, 5}};
    float sizes_[2] = {2.0f, 1.0f};
    SgVector3 linePositions_[3] = {{0, 0, 5}, {1, 0, 5}, {1, 1, 5}};
    SgVector3 polygon_[4] = {{0.5f, 0.5f, 0}, {1, 0, 0}, {1, 1, 1}, {0, 1, 0}};
};

TEST_F(SgDX8SceneTest, OneFrameDrawsEveryKindWithTheCallsAndBytesWorkedOutByHand) {
    DrawScene();
    // The arguments are type, lowest index, vertex count, first index and primitive count, with
    // type 4 a triangle list, 5 a strip and 2 a line list. The strip of 5 indices gives 3
    // triangles, and the strip of 4 starts at index 5 with 2. Two particles give 8 vertices and 4
    // triangles.
    EXPECT_EQ(fake::LogLines("DrawIndexedPrimitive("), (std::vector<std::string>{
                                                           "DrawIndexedPrimitive(4, 0, 3, 0, 1)",  // tri-shape
                                                           "DrawIndexedPrimitive(5, 0, 9, 0, 3)",  // strip of 5
                                                           "DrawIndexedPrimitive(5, 0, 9, 5, 2)",  // strip of 4
                                                           "DrawIndexedPrimitive(4, 0, 8, 0, 4)",  // 2 particles
                                                           "DrawIndexedPrimitive(2, 0, 3, 0, 2)",  // 2 line pairs
                                                       }));
    // Type 6 is a triangle fan: 4 corners give 2 triangles.
    EXPECT_EQ(fake::LogLines("DrawPrimitive("), std::vector<std::string>{"DrawPrimitive(6, 0, 2)"});
    // Four shaders for five draws. 594 = 0x252 (tri-shape), 258 = 0x102 (strips), 322 = 0x142
    // (particles: position, colour, one set), and 2 for positions only. Lines and polygon share
    // format 2, so it is sent only once.
    EXPECT_EQ(fake::LogLines("SetVertexShader("),
              (std::vector<std::string>{"SetVertexShader(594)", "SetVertexShader(258)", "SetVertexShader(322)",
                                        "SetVertexShader(2)"}));
    // The sizes are vertices times stride: 3 * 44, 9 * 20, 8 * 24, 3 * 12 and 4 * 12. Usage 520 is
    // dynamic | write-only (0x200 | 0x8). The last argument is the pool: 1 managed for the two
    // shapes, 0 default for the ring.
    EXPECT_EQ(fake::LogLines("CreateVertexBuffer("),
              (std::vector<std::string>{"CreateVertexBuffer(132, 0, 594, 1)", "CreateVertexBuffer(180, 0, 258, 1)",
                                        "CreateVertexBuffer(192, 520, 322, 0)", "CreateVertexBuffer(36, 520, 2, 0)",
                                        "CreateVertexBuffer(48, 520, 2, 0)"}));

    // Tri-shape: position, normal, colour, two texture sets, 44 bytes a vertex.
    const SgDX8GeometryBufferData* tri = renderer_->FindGeometryRecord(&tri_);
    ASSERT_NE(tri, nullptr);
    EXPECT_EQ(tri->vertexStride, 44u);
    std::vector<std::uint8_t> triBytes;
    // The third vertex's alpha of 0.25 packs to 0x40, the same rounding as SgDX8PackColor.
    const std::uint32_t argb[3] = {0xFFFF0000u, 0xFF00FF00u, 0x400000FFu};
    const float uv1[6] = {0.5f, 0.5f, 0.25f, 0.25f, 0.75f, 0.75f};
    for (int i = 0; i < 3; ++i) {
        Append(triBytes, Bytes({triPositions_[i].x, triPositions_[i].y, triPositions_[i].z, 0, 0, -1}));
        AppendWord(triBytes, argb[i]);
        Append(triBytes, Bytes({triUV_[2 * i], triUV_[2 * i + 1], uv1[2 * i], uv1[2 * i + 1]}));
    }
    EXPECT_EQ(Contents(tri->vertexBuffer), triBytes);
    EXPECT_EQ(Indices(tri->indexBuffer, 3), (std::vector<std::uint16_t>{0, 1, 2}));

    // Strips: 5 + 4 indices; the spare texture set is zeros.
    const SgDX8GeometryBufferData* strips = renderer_->FindGeometryRecord(&strips_);
    ASSERT_NE(strips, nullptr);
    // 5 + 4 indices over two strips, with 3 + 2 triangles.
    EXPECT_EQ(strips->indexCount, 9u);
    EXPECT_EQ(strips->primitiveCount, 5u);
    std::vector<std::uint8_t> firstStripVertex = Bytes({0, 0, 5, 0, 0});
    EXPECT_TRUE(std::equal(firstStripVertex.begin(), firstStripVertex.end(), strips->vertexBuffer->Data()));
}

TEST_F(SgDX8SceneTest, ParticleQuadsFaceTheCameraAndScreenPolygonsSitBetweenNearAndFar) {
    DrawScene();
    // The ring hands the particles' buffer out again on the fifth request after the draw.
    SgDX8VertexBufferManager& m = *renderer_->GetVertexBufferManager();
    IDirect3DVertexBuffer8* particles = nullptr;
    for (int i = 0; i < 5; ++i)
        particles = m.GetDynamicBuffer(192, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0x142, D3DPOOL_DEFAULT);
    // Particle 0: centre (0, 0, 5), half size 0.5 x 2 = 1 along a = right - up and b = right + up.
    std::vector<std::uint8_t> quad;
    // Each corner is position, then the colour word, then texture coordinates. The corners are
    // centre - a, centre - b, centre + a and centre + b. With no colours the colour word is opaque
    // white, and 96 bytes are 4 corners of 24.
    const float corners[4][5] = {{-1, 1, 5, 0, 0}, {-1, -1, 5, 1, 0}, {1, -1, 5, 1, 1}, {1, 1, 5, 0, 1}};
    for (const auto& c : corners) {
        Append(quad, Bytes({c[0], c[1], c[2]}));
        AppendWord(quad, 0xFFFFFFFFu);
        Append(quad, Bytes({c[3], c[4]}));
    }
    const std::vector<std::uint8_t> bytes = Contents(particles);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 96), quad);

    // The polygon's (0.5, 0.5, 0) is (0.5 d, 0.5 d, d) at d = near; (1, 1, 1) at d = far.
    IDirect3DVertexBuffer8* polygon = nullptr;
    for (int i = 0; i < 5; ++i)
        polygon = m.GetDynamicBuffer(48, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0x2, D3DPOOL_DEFAULT);
    // At near = 1 the corner (0.5, 0.5) stays as it is with z 1; at far = 101 the corner (1, 1)
    // becomes (101, 101, 101).
    std::vector<std::uint8_t> expected = Bytes({0.5f, 0.5f, 1, 1, 0, 1, 101, 101, 101, 0, 1, 1});
    EXPECT_EQ(Contents(polygon), expected);
}

TEST_F(SgDX8SceneTest, ASecondFrameOfTheSameScenePacksNoShapeAgain) {
    DrawScene();
    const SgDX8GeometryBufferData* tri = renderer_->FindGeometryRecord(&tri_);
    const SgDX8GeometryBufferData* strips = renderer_->FindGeometryRecord(&strips_);
    // The tags are saved before the log is cleared, so the next frame's lines can be matched to
    // these two buffers.
    const std::string triTag = Tag(tri->vertexBuffer), stripTag = Tag(strips->vertexBuffer);
    fake::Log().clear();
    DrawScene();
    // An unchanged revision means neither static buffer is locked again.
    for (const std::string& line : fake::LogLines("Lock(")) {
        EXPECT_NE(line, "Lock(" + triTag + ")");
        EXPECT_NE(line, "Lock(" + stripTag + ")");
    }
    // Only the dynamic ring (default pool, the last argument 0) still fills its slots.
    for (const std::string& line : fake::LogLines("CreateVertexBuffer("))
        EXPECT_EQ(line.substr(line.size() - 4), ", 0)") << line;
    // Index buffers are kept with their shapes, so a repeat frame creates none.
    EXPECT_TRUE(fake::LogLines("CreateIndexBuffer(").empty());
    // A new revision packs the tri-shape again, into the same buffer.
    ++revision_;
    fake::Log().clear();
    DrawScene();
    // One lock of the existing buffer: the new revision refills in place when the size still fits.
    EXPECT_EQ(fake::LogLines("Lock(" + triTag + ")").size(), 1u);
    EXPECT_EQ(renderer_->FindGeometryRecord(&tri_)->vertexBuffer, tri->vertexBuffer);
    // Purging by the same key drops the record, so a later draw would pack the shape afresh.
    renderer_->PurgeGeometryData(reinterpret_cast<SgGeometryData*>(&tri_));
    EXPECT_EQ(renderer_->FindGeometryRecord(&tri_), nullptr);
}

TEST_F(SgDX8SceneTest, ALostDeviceSkipsTheFrameAndTheResetRestoresTheDefaults) {
    // While the device reports itself lost, the whole frame is skipped. No BeginScene and no draw
    // is sent, and the renderer does not count itself as in a frame.
    fake::Script().cooperativeLevel = {D3DERR_DEVICELOST};
    DrawScene();
    EXPECT_TRUE(fake::LogLines("BeginScene").empty());
    EXPECT_TRUE(fake::LogLines("Draw").empty());
    EXPECT_FALSE(renderer_->IsInFrame());

    // Cull mode 1 is put into the cache here, to show that the reset below puts the defaults back
    // over it.
    renderer_->GetRenderStateCache()->SetRenderState(D3DRS_CULLMODE, 1);
    fake::Script().cooperativeLevel = {D3DERR_DEVICENOTRESET};
    fake::Log().clear();
    DrawScene();
    ASSERT_FALSE(fake::LogLines("Reset(").empty());
    // Once the device reports it can be reset, the renderer resets it and sends render state 22
    // (cull mode) as 2, not the cached 1. The frame then draws its five indexed calls.
    EXPECT_EQ(LinesAfter("Reset(", "SetRenderState(22, ").front(), "SetRenderState(22, 2)");
    EXPECT_EQ(fake::LogLines("DrawIndexedPrimitive(").size(), 5u);
}

TEST_F(SgDX8SceneTest, ScreenPolygonsOfFewerThanThreeCornersAreSkipped) {
    renderer_->BeginFrame(nullptr);
    renderer_->DrawScreenPolygon(2, polygon_, nullptr, nullptr);
    renderer_->DrawScreenPolygon(0, polygon_, nullptr, nullptr);
    renderer_->EndFrame();
    EXPECT_TRUE(fake::LogLines("Draw").empty());
    // Fewer than three corners send neither a draw nor a buffer creation.
    EXPECT_TRUE(fake::LogLines("CreateVertexBuffer(").empty());
}

TEST_F(SgDX8SceneTest, LargeParticleSystemsAreDrawnInChunksThatSixteenBitIndicesReach) {
    // One particle more than a chunk forces a second draw call.
    const std::uint16_t count = SgDX8DrawPaths::kParticleChunk + 1;
    SgPointer<SgParticlesData> data(new SgParticlesData(count, std::make_unique<SgVector3[]>(count), nullptr, nullptr));
    renderer_->BeginFrame(nullptr);
    renderer_->DrawParticles(data.Get(), nullptr, SgXform(), SgSphereBound());
    data->SetActiveVertexCount(0);
    renderer_->DrawParticles(data.Get(), nullptr, SgXform(), SgSphereBound());
    renderer_->EndFrame();
    // A full chunk draws 65536 vertices, four per particle, which is as far as 16-bit indices 0 to
    // 65535 reach. The one particle left over gets 4 vertices and 2 triangles. The second
    // DrawParticles, with no active particles, draws nothing.
    EXPECT_EQ(fake::LogLines("DrawIndexedPrimitive("),
              (std::vector<std::string>{"DrawIndexedPrimitive(4, 0, 65536, 0, 32768)",
                                        "DrawIndexedPrimitive(4, 0, 4, 0, 2)"}));
}

// A particle system node in a scene, seen by a camera looking along +x (right +z, up +y).
TEST_F(SgDX8DrawPathTest, AParticlesNodeInASceneIsDrawnAsColouredCameraFacingQuads) {
    auto centres = std::make_unique<SgVector3[]>(3);
    centres[0] = SgVector3(5, 0, 0), centres[1] = SgVector3(5, 1, 0), centres[2] = SgVector3(5, 2, 0);
    auto colors = std::make_unique<SgRGBA[]>(3);
    colors[0] = colors[1] = colors[2] = SgRGBA(1, 0, 1, 1);
    auto* data = new SgParticlesData(3, std::move(centres), nullptr, std::move(colors));
    data->SetRadius(0.5f);
    // Only 2 of the 3 particles are active, so the draw below has 8 vertices and 4 triangles.
    data->SetActiveVertexCount(2);
    SgPointer<SgNode> root(new SgNode);
    root->AttachChild(new SgParticles(data));
    // Transforms, properties and effects are all brought up to date before the camera renders the
    // scene.
    root->Update(0.0f, false);
    root->UpdateProperties();
    root->UpdateEffects();
    SgPointer<SgCamera> camera(new SgCamera);
    SgViewFrustum frustum;
    frustum.farDistance = 100.0f;
    camera->SetFrustum(frustum);
    camera->SetScene(root.Get());
    camera->Update(0.0f, false);
    camera->SetRenderer(renderer_.Get());
    fake::Log().clear();
    // RenderFrame runs the whole path from the camera: the particles are drawn once, in format
    // 322.
    camera->RenderFrame();
    camera->SetRenderer(nullptr);

    EXPECT_EQ(fake::LogLines("DrawIndexedPrimitive("), std::vector<std::string>{"DrawIndexedPrimitive(4, 0, 8, 0, 4)"});
    EXPECT_EQ(fake::LogLines("SetVertexShader("), std::vector<std::string>{"SetVertexShader(322)"});
    SgDX8VertexBufferManager& m = *renderer_->GetVertexBufferManager();
    IDirect3DVertexBuffer8* quads = nullptr;
    for (int i = 0; i < 5; ++i)
        quads = m.GetDynamicBuffer(192, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0x142, D3DPOOL_DEFAULT);
    // Particle 0: half size 0.5 along a = right - up = (0, -1, 1) and b = right + up = (0, 1, 1).
    std::vector<std::uint8_t> quad;
    // The half size is the radius 0.5, so corner 0 = centre - 0.5 a = (5, 0.5, -0.5), and so on
    // round the quad. The colour (1, 0, 1, 1) packs to 0xFFFF00FF.
    const float corners[4][5] = {
        {5, 0.5f, -0.5f, 0, 0}, {5, -0.5f, -0.5f, 1, 0}, {5, -0.5f, 0.5f, 1, 1}, {5, 0.5f, 0.5f, 0, 1}};
    for (const auto& c : corners) {
        Append(quad, Bytes({c[0], c[1], c[2]}));
        AppendWord(quad, 0xFFFF00FFu);
        Append(quad, Bytes({c[3], c[4]}));
    }
    const std::vector<std::uint8_t> bytes = Contents(quads);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 96), quad);
}

// The engine's own geometry objects, one of them skinned: the device layer has no vertex blending,
// so the skinned shape is deformed while packed, at every draw.
TEST_F(SgDX8DrawPathTest, EngineShapesDrawAndASkinnedShapeIsPackedAtEveryDraw) {
    // The GL layer's capabilities: no vertex blending.
    renderer_ = nullptr;
    // The adapter's capabilities are read when the renderer is created. That is why the old
    // renderer is dropped first and a new one made after the script is changed.
    fake::Script().adapters[0].halCaps.MaxVertexBlendMatrices = 0;
    renderer_ = SgDX8Renderer::Create({.width = 800, .height = 600}).renderer;
    ASSERT_NE(renderer_.Get(), nullptr);
    ASSERT_EQ(renderer_->GetMaxVertexBlendMatrices(), 0u);
    auto vertices = std::make_unique<SgVector3[]>(3);
    vertices[0] = SgVector3(0, 0, 0), vertices[1] = SgVector3(1, 0, 0), vertices[2] = SgVector3(0, 1, 0);
    auto list = std::make_unique<std::uint16_t[]>(3);
    list[0] = 0, list[1] = 1, list[2] = 2;
    SgPointer<SgTriShapeData> shape(
        new SgTriShapeData(3, std::move(vertices), nullptr, nullptr, nullptr, 1, std::move(list)));

    auto stripVertices = std::make_unique<SgVector3[]>(9);
    auto lengths = std::make_unique<std::uint16_t[]>(2);
    lengths[0] = 5, lengths[1] = 4;
    auto lists = std::make_unique<std::uint16_t[]>(9);
    for (std::uint16_t i = 0; i < 9; ++i)
        lists[i] = i;
    SgPointer<SgTriStripsData> strips(new SgTriStripsData(9, std::move(stripVertices), nullptr, nullptr, nullptr, 5, 2,
                                                          std::move(lengths), std::move(lists)));

    // One bone moved by (0, 0, 5): every vertex lands 5 further along z.
    SgPointer<SgNode> root(new SgNode);
    SgNode* bone = new SgNode;
    bone->SetLocalTranslation({0, 0, 5});
    root->AttachChild(bone);
    root->Update(0.0f, false);
    SgPointer<SgSkinData> skinData(new SgSkinData);
    SgSkinData::BoneData record;
    // Vertices 0, 1 and 2 each hang fully on bone 0, so all three follow its (0, 0, 5) move.
    record.weights = {{0, 1.0f}, {1, 1.0f}, {2, 1.0f}};
    skinData->Bones().push_back(record);
    SgPointer<SgSkinInstance> skin(new SgSkinInstance(skinData.Get(), root.Get(), {bone}));

    const SgSphereBound bound;
    for (int frame = 0; frame < 2; ++frame) {
        fake::Log().clear();
        renderer_->BeginFrame(nullptr);
        renderer_->DrawTriShape(shape.Get(), skin.Get(), SgXform(), bound);
        renderer_->DrawTriStrips(strips.Get(), nullptr, SgXform(), bound);
        renderer_->EndFrame();
        const SgDX8GeometryBufferData* skinned = renderer_->FindGeometryRecord(shape.Get());
        ASSERT_NE(skinned, nullptr);
        // Without vertex blending, the skinned shape's buffer is locked and refilled on every
        // frame, including the second, unchanged one.
        EXPECT_EQ(fake::LogLines("Lock(" + Tag(skinned->vertexBuffer) + ")").size(), 1u) << "frame " << frame;
        // Each vertex is its position plus 5 in z, followed by the spare texture set as zeros: 20
        // bytes a vertex.
        EXPECT_EQ(Contents(skinned->vertexBuffer), Bytes({0, 0, 5, 0, 0, 1, 0, 5, 0, 0, 0, 1, 5, 0, 0}));
        EXPECT_EQ(
            fake::LogLines("DrawIndexedPrimitive("),
            (std::vector<std::string>{"DrawIndexedPrimitive(4, 0, 3, 0, 1)", "DrawIndexedPrimitive(5, 0, 9, 0, 3)",
                                      "DrawIndexedPrimitive(5, 0, 9, 5, 2)"}));
    }
    // The data going away takes its record (and buffers) with it.
    const void* key = shape.Get();
    // Dropping the last reference destroys the data, and its record goes with it.
    shape = nullptr;
    EXPECT_EQ(renderer_->FindGeometryRecord(key), nullptr);
}

// The recording fake offers 4 vertex blend matrices: a skinned mesh is split into partitions and
// blended by the device. A strip of one quad skinned by two bones, the second moved by (0, 0, 5).
TEST_F(SgDX8DrawPathTest, WithVertexBlendingASkinnedShapeIsPackedOncePerPartitionWithItsWeights) {
    // The fake's default adapter offers 4 blend matrices, so this renderer blends on the device.
    ASSERT_EQ(renderer_->GetMaxVertexBlendMatrices(), 4u);
    SgTriShape* shape = nullptr;
    SgPointer<SgNode> root(halvorn::samples::BuildSkinnedStrip(1, 2, shape));
    SgSkinInstance* skin = shape->GetSkinInstance();
    skin->GetBones()[1]->SetLocalTranslation({1, 0, 5});
    root->Update(0.0f, false);
    SgTriShapeData* data = shape->GetShapeData();

    for (int frame = 0; frame < 2; ++frame) {
        fake::Log().clear();
        renderer_->BeginFrame(nullptr);
        renderer_->DrawTriShape(data, skin, shape->GetWorldTransform(), SgSphereBound());
        renderer_->EndFrame();
        const SgDX8GeometryPacker::PartitionSet* set = renderer_->FindPartitionSet(data);
        ASSERT_NE(set, nullptr);
        ASSERT_EQ(set->records.size(), 1u) << "two bones fit one partition";
        // The partition built for the device is kept on the skin data, and the renderer's set
        // refers to that same partition.
        EXPECT_EQ(skin->GetSkinData()->GetPartition(), set->partitions.Get()) << "built for the device, kept";
        const SgSkinPartition::Partition& partition = set->partitions->GetPartitions()[0];
        ASSERT_EQ(partition.bonesPerVertex, 2u);
        ASSERT_EQ(partition.vertexCount, 4u);
        const SgDX8GeometryBufferData& record = *set->records[0];
        // Position, one weight, normal, a spare texture set: 0x116, 12 + 4 + 12 + 8 = 36 bytes.
        EXPECT_EQ(record.vertexFormat, 0x116u);
        EXPECT_EQ(record.vertexStride, 36u);
        // Blending between two matrices; the shadowed state is not sent again.
        EXPECT_EQ(fake::LogLines("SetRenderState(151, "),
                  frame == 0 ? std::vector<std::string>{"SetRenderState(151, 1)"} : std::vector<std::string>{});
        // Bone 0 at its bind place: identity; bone 1 moved by (0, 0, 5) from it.
        const std::vector<std::string> bones = fake::LogLines("SetTransform(25");
        ASSERT_EQ(bones.size(), 2u);
        // World matrices 256 and 257 get the two bones' matrices. Bone 1's carries the translation
        // (0, 0, 5) in its last row.
        EXPECT_EQ(bones[0], "SetTransform(256, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)");
        EXPECT_EQ(bones[1], "SetTransform(257, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1)");
        EXPECT_EQ(fake::LogLines("DrawIndexedPrimitive("),
                  std::vector<std::string>{"DrawIndexedPrimitive(4, 0, 4, 0, 2)"});
        if (frame == 0) {
            // Vertex i is mesh vertex map[i] with the first of its two weights.
            std::vector<std::uint8_t> expected;
            for (std::uint32_t i = 0; i < 4; ++i) {
                const SgVector3& p = data->GetVertices()[partition.vertexMap[i]];
                // Each packed vertex is the position of its mesh vertex, the first weight, the
                // normal (0, 0, 1) and the zeroed spare set.
                Append(expected, Bytes({p.x, p.y, p.z, partition.weights[2 * i], 0, 0, 1, 0, 0}));
            }
            EXPECT_EQ(Contents(record.vertexBuffer), expected);
        } else {
            EXPECT_TRUE(fake::LogLines("CreateVertexBuffer(").empty()) << "unchanged data is not packed again";
            EXPECT_TRUE(fake::LogLines("Lock(").empty());
        }
    }
    // Batched, the shape queues one entry per partition and draws the same call.
    fake::Log().clear();
    renderer_->BeginFrame(nullptr);
    renderer_->BatchTriShape(data, skin, shape->GetWorldTransform(), SgSphereBound());
    // One queued entry per partition.
    EXPECT_EQ(renderer_->GetBatchSize(), 1u);
    renderer_->DrawBatch();
    // A bone without its node: the partition is not drawn.
    skin->SetBone(1, nullptr);
    // A bone set to null leaves the partition undrawn, so the only indexed draw in the log is the
    // one from the batch.
    renderer_->DrawTriShape(data, skin, shape->GetWorldTransform(), SgSphereBound());
    renderer_->EndFrame();
    EXPECT_EQ(fake::LogLines("DrawIndexedPrimitive("), std::vector<std::string>{"DrawIndexedPrimitive(4, 0, 4, 0, 2)"});
}

TEST_F(SgDX8DrawPathTest, PartitionWeightsThatDoNotSumToOneAreReportedAndPackedAsTheyAre) {
    SgTriShape* shape = nullptr;
    SgPointer<SgNode> root(halvorn::samples::BuildSkinnedStrip(1, 2, shape));
    SgSkinPartition partitions;
    // The partitions are built directly with at most 4 bones per partition and 2 per vertex, apart
    // from the renderer.
    ASSERT_TRUE(partitions.BuildPartitions(*shape->GetShapeData(), *shape->GetSkinInstance()->GetSkinData(), 4, 2));
    SgSkinPartition::Partition partition = partitions.GetPartitions()[0];
    partition.weights[0] = 0.5f;
    // 0.5 + 0.49 = 0.99, so 0.01 is missing from vertex 0's sum.
    partition.weights[1] = 0.49f;
    SgDX8ShapeInput input = SgDX8ShapeInput::Of(shape->GetShapeData(), nullptr);
    std::uint32_t size = 0, stride = 0, fvf = 0;
    std::string debugger;
    IDirect3DVertexBuffer8* buffer = nullptr;
    {
        // The sink collects debugger output only while this scope is open, so just the packing's
        // warning is caught.
        const halvorn::test::ScopedDebugOutput sink([&debugger](std::string_view text) { debugger.append(text); });
        buffer = renderer_->GetVertexBufferManager()->PackPartition(input.source, partition, size, D3DPOOL_MANAGED, 0,
                                                                    &stride, &fvf);
    }
    // The vertex, the sum and the rest to 1 go to the debugger output, as the renderer's warnings do.
    EXPECT_EQ(debugger, "ILLEGAL WEIGHTS! Vertex    0 - Weight Sum  0.99000  ( 0.01000)\n");
    ASSERT_NE(buffer, nullptr);
    float weight = 0;
    // The weight follows the 12 bytes of position and keeps the 0.5 it was given: the sum is
    // reported but not corrected.
    std::memcpy(&weight, buffer->Data() + 12, 4);
    EXPECT_EQ(weight, 0.5f);
    buffer->Release();
    // A map past the mesh's vertices packs nothing.
    partition.vertexMap[0] = 99;
    // A vertex map entry past the mesh's vertices makes the packer return no buffer.
    EXPECT_EQ(renderer_->GetVertexBufferManager()->PackPartition(input.source, partition, size, D3DPOOL_MANAGED, 0,
                                                                 nullptr, nullptr),
              nullptr);
}

// The batch path: queued shapes draw only at DrawBatch, under one application of the batch state.
TEST_F(SgDX8DrawPathTest, BatchedShapesDrawTogetherUnderOneStateAndTheQueueEmpties) {
    auto vertices = std::make_unique<SgVector3[]>(3);
    vertices[0] = SgVector3(0, 0, 5), vertices[1] = SgVector3(1, 0, 5), vertices[2] = SgVector3(0, 1, 5);
    auto list = std::make_unique<std::uint16_t[]>(3);
    list[0] = 0, list[1] = 1, list[2] = 2;
    SgPointer<SgTriShapeData> tri(
        new SgTriShapeData(3, std::move(vertices), nullptr, nullptr, nullptr, 1, std::move(list)));
    auto lengths = std::make_unique<std::uint16_t[]>(2);
    lengths[0] = 5, lengths[1] = 4;
    auto lists = std::make_unique<std::uint16_t[]>(9);
    for (std::uint16_t i = 0; i < 9; ++i)
        lists[i] = i;
    SgPointer<SgTriStripsData> strips(new SgTriStripsData(9, std::make_unique<SgVector3[]>(9), nullptr, nullptr,
                                                          nullptr, 5, 2, std::move(lengths), std::move(lists)));
    SgPointer<SgPropertyBundle> bundle(new SgPropertyBundle);
    auto* alpha = new SgAlphaProperty;
    alpha->SetAlphaBlending(true);
    bundle->ApplyProperty(alpha);

    const SgSphereBound bound;
    // Outside a frame the queue refuses entries.
    renderer_->BatchTriShape(tri.Get(), nullptr, SgXform(), bound);
    EXPECT_EQ(renderer_->GetBatchSize(), 0u) << "outside a frame nothing is queued";
    renderer_->BeginFrame(nullptr);
    renderer_->SetRenderState(bundle.Get(), nullptr);
    renderer_->BatchTriShape(tri.Get(), nullptr, SgXform(), bound);
    renderer_->BatchTriStrips(strips.Get(), nullptr, SgXform(SgMatrix3x3(), SgVector3(0, 0, 1), 1.0f), bound);
    EXPECT_EQ(renderer_->GetBatchSize(), 2u);
    // Queued shapes send nothing until DrawBatch.
    EXPECT_TRUE(fake::LogLines("Draw").empty());
    renderer_->SetRenderState(nullptr, nullptr);
    // The state is cleared and set again before DrawBatch, so the batch draws under the bundle in
    // force at that point.
    renderer_->SetRenderState(bundle.Get(), nullptr);
    renderer_->DrawBatch();
    EXPECT_EQ(fake::LogLines("DrawIndexedPrimitive("),
              (std::vector<std::string>{"DrawIndexedPrimitive(4, 0, 3, 0, 1)", "DrawIndexedPrimitive(5, 0, 9, 0, 3)",
                                        "DrawIndexedPrimitive(5, 0, 9, 5, 2)"}));
    // The log has not been cleared since SetUp, so blending being sent exactly once shows the
    // batch applied its state a single time for both entries.
    EXPECT_EQ(fake::LogLines("SetRenderState(27, "), std::vector<std::string>{"SetRenderState(27, 1)"});
    // Each entry draws under its own world transform.
    const std::vector<std::string> worlds = fake::LogLines("SetTransform(256, ");
    ASSERT_EQ(worlds.size(), 2u);
    // The strips' world matrix ends with the translation (0, 0, 1) and 1 in its last row.
    EXPECT_EQ(worlds[1].substr(worlds[1].size() - 13), ", 0, 0, 1, 1)");
    EXPECT_EQ(renderer_->GetBatchSize(), 0u);
    fake::Log().clear();
    // Draining empties the queue, so a second DrawBatch draws nothing.
    renderer_->DrawBatch();
    EXPECT_TRUE(fake::LogLines("Draw").empty());
    // A queue the frame's end finds undrawn is dropped.
    renderer_->BatchTriShape(tri.Get(), nullptr, SgXform(), bound);
    renderer_->EndFrame();
    // EndFrame drops entries that were queued but never drawn.
    EXPECT_EQ(renderer_->GetBatchSize(), 0u);
}

}  // namespace

}  // namespace sg_dx8_draw_path_test
