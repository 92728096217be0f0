/*
 * Checks rendered cube maps. Creation accepts only a power-of-two edge and then asks the renderer
 * for a cube, failing if the renderer refuses. The current face may be set only within the six
 * faces. Refusals write trace lines, caught here through TraceCapture.
 */
#include "engine/geometry/image/SgRenderedCubeMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/EngineTest.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"

namespace sg_rendered_cube_map_test {

namespace {

using halvorn::test::EngineTest;
using halvorn::test::RecordingRenderer;
using Calls = std::vector<std::string>;

// Trace lines written while it lives (the trace's defaults send them to the debugger output).
class TraceCapture {
public:
    // Members build in declaration order. The working directory moves into the temporary folder
    // first, and the trace state is saved before the sink starts appending. text_ comes before
    // sink_ so that the sink, destroyed first, never writes into a destroyed string.
    TraceCapture() : cwd_(folder_.Path()), sink_([this](std::string_view text) { text_.append(text); }) {}
    const std::string& Text() const { return text_; }

private:
    halvorn::test::TempDir folder_;
    halvorn::test::ScopedWorkingDir cwd_;
    halvorn::test::ScopedTraceState trace_;
    std::string text_;
    halvorn::test::ScopedDebugOutput sink_;
};

class SgRenderedCubeMapTest : public EngineTest {};

// The class records must run from the cube map up through the rendered texture and texture to the
// base object, in that order.
TEST_F(SgRenderedCubeMapTest, IsARenderedTextureWhoseRecordChainEndsAtTheObject) {
    std::vector<std::string> chain;
    for (const SgClassInfo* info = &SgRenderedCubeMap::kClassInfo; info != nullptr; info = info->GetBase()) {
        chain.emplace_back(info->GetName());
    }
    EXPECT_EQ(chain, (std::vector<std::string>{"SgRenderedCubeMap", "SgRenderedTexture", "SgTexture", "SgObjectNET",
                                               "SgObject"}));
}

TEST_F(SgRenderedCubeMapTest, ASquareOfAPowerOfTwoIsAskedForOthersAreRefusedAndTraced) {
    const SgPointer<RecordingRenderer> renderer = new RecordingRenderer("r");
    // A 128 edge is a power of two, so the renderer receives one cube request whose subject is
    // this cube map.
    const SgPointer<SgRenderedCubeMap> cubeMap = SgRenderedCubeMap::Create(128, renderer, {2, 0, 1});
    ASSERT_TRUE(cubeMap);
    EXPECT_EQ(cubeMap->GetWidth(), 128u);
    EXPECT_EQ(cubeMap->GetHeight(), 128u);
    EXPECT_EQ(cubeMap->GetCurrentFace(), 0u);
    EXPECT_NE(SgDynamicCast<SgRenderedTexture>(cubeMap.Get()), nullptr);
    EXPECT_EQ(renderer->GetCalls(), (Calls{"r cube"}));
    EXPECT_EQ(renderer->GetSubjects().back(), cubeMap.Get());

    renderer->ClearCalls();
    TraceCapture trace;
    // Edges 0, 96 and 100 are refused before the renderer is asked. The two nonzero ones name
    // themselves in the trace.
    for (const std::uint32_t edge : {0u, 96u, 100u}) {
        EXPECT_FALSE(SgRenderedCubeMap::Create(edge, renderer, {})) << edge;
    }
    EXPECT_TRUE(renderer->GetCalls().empty());
    EXPECT_NE(trace.Text().find("edge of 96 is not a power of two"), std::string::npos) << trace.Text();
    EXPECT_NE(trace.Text().find("edge of 100 is not a power of two"), std::string::npos) << trace.Text();

    // This renderer records the cube request but refuses it, so Create fails after the call is
    // made.
    const SgPointer<RecordingRenderer> refusing = new RecordingRenderer("n", {.renderedCubeMaps = false});
    EXPECT_FALSE(SgRenderedCubeMap::Create(64, refusing, {}));
    EXPECT_EQ(refusing->GetCalls(), (Calls{"n cube"}));
}

TEST_F(SgRenderedCubeMapTest, FacesOutsideTheSixAreRefusedAndTheCurrentFaceStays) {
    const SgPointer<RecordingRenderer> renderer = new RecordingRenderer("r");
    const SgPointer<SgRenderedCubeMap> cubeMap = SgRenderedCubeMap::Create(32, renderer, {});
    ASSERT_TRUE(cubeMap);
    ASSERT_TRUE(cubeMap->SetCurrentFace(5));
    EXPECT_EQ(cubeMap->GetCurrentFace(), 5u);
    TraceCapture trace;
    // Faces run 0 to 5, so 6 and the largest 32-bit value are refused and face 5 stays current.
    EXPECT_FALSE(cubeMap->SetCurrentFace(6));
    EXPECT_FALSE(cubeMap->SetCurrentFace(0xFFFFFFFFu));
    EXPECT_EQ(cubeMap->GetCurrentFace(), 5u);
    EXPECT_NE(trace.Text().find("no face 6"), std::string::npos) << trace.Text();
}

}  // namespace

}  // namespace sg_rendered_cube_map_test
