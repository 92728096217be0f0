// Geometry pre-caching through the recording device: a shape's buffers are made and filled before
// the frame, and its first draw then packs nothing; a shape that was not pre-cached is packed by its
// first draw.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math/SgRGBA.h"
#include "engine/core/math/SgSphereBound.h"
#include "engine/core/math/SgXform.h"
#include "engine/core/properties/SgPropertyBundle.h"
#include "engine/dx8/SgDX8Renderer.h"
#include "engine/geometry/shape/SgTriShapeData.h"
#include "platform/d3d8/fake/FakeD3D8.h"
#include "tests/support/EngineTest.h"

namespace sg_dx8_precache_geometry_test {

namespace {

using namespace platform::d3d8;
namespace fake = platform::d3d8::fake;

// A coloured quad of two indexed triangles at depth 5.
SgPointer<SgTriShapeData> Quad() {
    // The vertices at depth 5 get a single colour and no normals or texture coordinates.
    auto v = std::make_unique<SgVector3[]>(4);
    v[0] = SgVector3(-1, -1, 5), v[1] = SgVector3(1, -1, 5), v[2] = SgVector3(1, 1, 5), v[3] = SgVector3(-1, 1, 5);
    auto c = std::make_unique<SgRGBA[]>(4);
    std::fill(c.get(), c.get() + 4, SgRGBA(1, 0, 0, 1));
    auto list = std::make_unique<std::uint16_t[]>(6);
    const std::uint16_t order[6] = {0, 1, 2, 0, 2, 3};
    std::copy(order, order + 6, list.get());
    // Four vertices and two triangles are passed; nullptr stands for the missing normals and
    // texture coordinates.
    return SgPointer<SgTriShapeData>(
        new SgTriShapeData(4, std::move(v), nullptr, std::move(c), nullptr, 2, std::move(list)));
}

// The log lines from `first` up to (not including) `last`, and from there on.
struct LogSplit {
    std::vector<std::string> before;
    std::vector<std::string> inside;
};

// rfind at position 0 is a prefix test, so only lines that begin with one of the names match.
bool StartsWithAny(const std::string& line, std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return line.rfind(name, 0) == 0; });
}

// The buffer creations and locks of the log, before the frame and inside it.
LogSplit PackingCalls() {
    LogSplit split;
    bool inFrame = false;
    for (const std::string& line : fake::Log()) {
        // The flag is never cleared, so every line from the first BeginScene() on, including those
        // after the frame ends, counts as inside.
        if (line == "BeginScene()") {
            inFrame = true;
        }
        // The "Lock(" entry includes the parenthesis so that only Lock calls match, not other
        // names that start with "Lock".
        if (StartsWithAny(line, {"CreateVertexBuffer", "CreateIndexBuffer", "Lock("})) {
            (inFrame ? split.inside : split.before).push_back(line);
        }
    }
    return split;
}

class SgDX8PrecacheGeometryTest : public halvorn::test::EngineTest {
protected:
    void SetUp() override {
        // Property defaults are created before the base setup and the renderer.
        SgProperty::CreateDefaults();
        EngineTest::SetUp();
        fake::ResetFake();
        platform::d3d8::SelectBackend(&fake::FakeBackend());
        SgDX8Renderer::CreateResult made = SgDX8Renderer::Create({.width = 800, .height = 600});
        ASSERT_TRUE(made) << made.failure;
        renderer_ = made.renderer;
        // Clearing here keeps the renderer's own creation calls out of the counts.
        fake::Log().clear();
    }
    void TearDown() override {
        // The renderer is dropped before the backend goes, so the count check sees whether it
        // released everything.
        renderer_ = nullptr;
        platform::d3d8::SelectBackend(nullptr);
        EXPECT_EQ(fake::LiveObjectCount(), 0) << "device-layer objects left alive";
        EngineTest::TearDown();
    }

    void DrawOneFrame(SgTriShapeData* shape) {
        SgPointer<SgPropertyBundle> bundle(new SgPropertyBundle);
        renderer_->BeginFrame(nullptr);
        renderer_->SetRenderState(bundle.Get(), nullptr);
        renderer_->DrawTriShape(shape, nullptr, SgXform(), SgSphereBound());
        renderer_->EndFrame();
        // Clearing the state releases the frame's bundle, which is local to this call.
        renderer_->SetRenderState(nullptr, nullptr);
    }

    SgPointer<SgDX8Renderer> renderer_;
};

TEST_F(SgDX8PrecacheGeometryTest, BuffersAreBuiltBeforeTheFrameAndTheFirstDrawPacksNothing) {
    SgPointer<SgTriShapeData> shape = Quad();
    ASSERT_TRUE(renderer_->PrecacheGeometry(shape.Get(), nullptr));
    const SgDX8GeometryBufferData* record = renderer_->FindGeometryRecord(shape.Get());
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->vertexBuffer, nullptr);
    EXPECT_NE(record->indexBuffer, nullptr);

    DrawOneFrame(shape.Get());
    const LogSplit calls = PackingCalls();
    // Exactly two buffer creations before the frame: the vertex buffer and the index buffer.
    EXPECT_EQ(std::count_if(calls.before.begin(), calls.before.end(),
                            [](const std::string& line) { return line.rfind("Create", 0) == 0; }),
              2);
    // The streamed front() is evaluated only on failure, when the list is non-empty.
    EXPECT_TRUE(calls.inside.empty()) << calls.inside.front();
    // A single indexed draw over the four vertices and two triangles.
    EXPECT_EQ(fake::LogLines("DrawIndexedPrimitive"),
              (std::vector<std::string>{"DrawIndexedPrimitive(4, 0, 4, 0, 2)"}));

    // Pre-caching again changes nothing: the buffers stand.
    fake::Log().clear();
    // A second pre-cache still succeeds but neither creates nor locks anything.
    EXPECT_TRUE(renderer_->PrecacheGeometry(shape.Get(), nullptr));
    EXPECT_TRUE(PackingCalls().before.empty());
}

TEST_F(SgDX8PrecacheGeometryTest, WithoutPrecachingTheFirstDrawPacksInsideTheFrame) {
    SgPointer<SgTriShapeData> shape = Quad();
    DrawOneFrame(shape.Get());
    const LogSplit calls = PackingCalls();
    EXPECT_TRUE(calls.before.empty());
    EXPECT_FALSE(calls.inside.empty());
}

TEST_F(SgDX8PrecacheGeometryTest, NothingIsBuiltForNoData) {
    // Null data fails without any device call.
    EXPECT_FALSE(renderer_->PrecacheGeometry(nullptr, nullptr));
    EXPECT_TRUE(fake::Log().empty());
}

}  // namespace

}  // namespace sg_dx8_precache_geometry_test
