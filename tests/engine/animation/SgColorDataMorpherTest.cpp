// Colour key data, text keys and the morpher controller base.

#include <gtest/gtest.h>

#include <vector>

#include "engine/animation/SgColorData.h"
#include "engine/animation/SgMorpherController.h"
#include "engine/animation/SgTextKeyExtraData.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "tests/support/EngineTest.h"
#include "tests/support/SceneBytes.h"

namespace sg_color_data_morpher_test {

namespace {

using halvorn::test::EngineTest;
using halvorn::test::SceneBytes;

// Tests colour key data and text key extra data, which must load from hand-built scene bytes, save
// back byte for byte and clone into equal objects, and the morpher controller base, which blends
// relative targets into a vertex array. TestMorpher supplies that array itself and counts
// DataChanged calls, so a test can read the blended vertices and see when the controller takes on
// new data. LinearWeights and TwoTargets build the morph data: target 0 is the base, and target 1
// is an offset whose weight rises linearly from 0 at time 0 to 1 at time 2.
class SgColorDataMorpherTest : public EngineTest {
protected:
    static void SetUpTestSuite() { RegisterEngineClasses(); }
};

// A morpher whose output is an array of its own.
class TestMorpher : public SgMorpherController {
    SG_DECLARE_CLASS(TestMorpher, SgMorpherController)

public:
    explicit TestMorpher(SgMorphData* data = nullptr, std::size_t outputSize = 0)
        : SgMorpherController(data), output(outputSize) {}
    bool TargetIsRequiredType() const override { return true; }
    // The copy starts without data but with an output of the same size; CopyMembersTo hands over
    // the rest, including the morph data that the clone test expects to be shared.
    SgObject* CreateClone() override {
        auto* copy = new TestMorpher(nullptr, output.size());
        CopyMembersTo(copy);
        return copy;
    }

    std::vector<SgVector3> output;
    int dataChanges = 0;

protected:
    // BlendTargets writes into this span, so its size caps how many vertices a blend touches.
    std::span<SgVector3> GetOutputVertices() override { return output; }
    void DataChanged() override { ++dataChanges; }
};

SgKeyArray LinearWeights(std::vector<std::pair<float, float>> keys) {
    SgKeyArray array(FLOAT_KEY);
    for (const auto& [time, value] : keys) {
        auto key = std::make_unique<FloatKey>();
        key->time = time;
        key->value = value;
        array.Append(std::move(key));
    }
    // The keys are appended first and the array is then marked linear, which is the interpolation
    // the weight examples below assume.
    array.SetType(LINKEY);
    return array;
}

SgMorphData* TwoTargets(std::vector<SgVector3> base, std::vector<SgVector3> offset, std::uint32_t perTarget) {
    auto* data = new SgMorphData;
    data->SetNumTargets(2);
    data->SetNumVertsPerTarget(perTarget);
    data->SetRelativeTargets(true);
    data->ReplaceTargetVertices(0, std::move(base));
    data->ReplaceTargetVertices(1, std::move(offset));
    data->ReplaceTargetKeys(1, LinearWeights({{0, 0}, {2, 1}}));
    return data;
}

TEST_F(SgColorDataMorpherTest, ColorDataAndTextKeysLoadAndSaveTheirBytes) {
    SceneBytes colors;
    colors.Header(1).String("SgColorData").U32(2).U32(1);
    // Two colour keys: at time 0 the colour (1, 0, 0, 1), and at time 2 the colour (0, 0, 1, 0.5).
    colors.F32(0).F32(1).F32(0).F32(0).F32(1).F32(2).F32(0).F32(0).F32(1).F32(0.5f);
    colors.U32(1).U32(0);
    SceneBytes texts;
    texts.Header(1).String("SgTextKeyExtraData").U32(SceneBytes::kNone).U32(0).U32(3);
    // Three keys: "start" at 0, a text of length 0 at 1.5, and "end" at 2.
    texts.F32(0).String("start").F32(1.5f).U32(0).F32(2).String("end");
    texts.U32(1).U32(0);
    for (const SceneBytes* file : {&colors, &texts}) {
        SgStream stream;
        ASSERT_TRUE(stream.LoadFromMemory(file->Span())) << stream.GetLastResult().detail;
        std::vector<std::uint8_t> saved;
        ASSERT_TRUE(stream.SaveToMemory(saved));
        // The saved bytes must match the built file exactly, not just reload to an equal object.
        EXPECT_EQ(saved, file->Bytes());
        SgPointer<SgObject> clone = stream.GetTopObject(0)->Clone();
        EXPECT_TRUE(clone->IsEqualTo(stream.GetTopObject(0)));
    }
    SgStream stream;
    ASSERT_TRUE(stream.LoadFromMemory(colors.Span()));
    const auto* data = static_cast<SgColorData*>(stream.GetTopObject(0));
    SgRGBA color;
    std::uint32_t last = 0;
    // Time 1 lies half-way between the keys: r = (1 + 0) / 2 = 0.5, b = (0 + 1) / 2 = 0.5, a = (1
    // + 0.5) / 2 = 0.75.
    InterpolateColorKeys(color, 1, data->GetKeys(), last);
    EXPECT_FLOAT_EQ(color.r, 0.5f);
    EXPECT_FLOAT_EQ(color.b, 0.5f);
    EXPECT_FLOAT_EQ(color.a, 0.75f);

    ASSERT_TRUE(stream.LoadFromMemory(texts.Span()));
    const auto* keys = static_cast<SgTextKeyExtraData*>(stream.GetTopObject(0));
    ASSERT_EQ(keys->GetNumKeys(), 3u);
    EXPECT_EQ(keys->GetKeys()[1].GetText(), nullptr);  // length 0: no text
    EXPECT_STREQ(keys->GetKeys()[2].GetText(), "end");
}

TEST_F(SgColorDataMorpherTest, ColorDataRefusesKeyTypesBeyondLinear) {
    SceneBytes b;
    // A single key whose key type word is 2, which the load must reject.
    b.Header(1).String("SgColorData").U32(1).U32(2).F32(0).F32(1).F32(1).F32(1).F32(1).F32(0).F32(0);
    b.U32(1).U32(0);
    SgStream stream;
    EXPECT_FALSE(stream.LoadFromMemory(b.Span()));
}

TEST_F(SgColorDataMorpherTest, RelativeTargetsBlendOntoTheBase) {
    SgPointer<TestMorpher> morpher = new TestMorpher(TwoTargets({{1, 1, 1}, {2, 0, 0}}, {{0, 2, 0}, {4, 0, 0}}, 2), 2);
    EXPECT_EQ(morpher->GetLoKeyTime(), 0.0f);
    EXPECT_EQ(morpher->GetHiKeyTime(), 2.0f);
    // Vertex 0 becomes (1, 1, 1) + 0.5 * (0, 2, 0) = (1, 2, 1), and vertex 1 becomes (2, 0, 0) +
    // 0.5 * (4, 0, 0) = (4, 0, 0).
    morpher->BlendTargets(1.0f);  // weight 0.5
    EXPECT_EQ(morpher->output[0], SgVector3(1, 2, 1));
    EXPECT_EQ(morpher->output[1], SgVector3(4, 0, 0));
    // Accumulating: nothing cleared and the base weighs 0.
    morpher->SetAccumulate(true);
    // At time 2 the weight is 1, so (4, 0, 0) is added to the previous (4, 0, 0), giving (8, 0,
    // 0).
    morpher->BlendTargets(2.0f);
    EXPECT_EQ(morpher->output[1], SgVector3(8, 0, 0));
}

TEST_F(SgColorDataMorpherTest, BlendStaysInsideTheShortestVertexArray) {
    // The output has 3 vertices, the data claims 4 per target, target 1 holds only 1 and target 2
    // none at all.
    auto* data = TwoTargets({{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}, {{0, 2, 0}}, 4);
    SgPointer<TestMorpher> morpher = new TestMorpher(data, 3);
    // The third target gets a weight key but never any vertices, so the blend must skip it.
    data->SetNumTargets(3);
    data->ReplaceTargetVertices(0, {{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}});
    data->ReplaceTargetVertices(1, {{0, 2, 0}});
    data->ReplaceTargetKeys(1, LinearWeights({{0, 1}}));
    data->ReplaceTargetKeys(2, LinearWeights({{0, 1}}));
    morpher->BlendTargets(0.0f);
    // Only vertex 0 has a target 1 offset: (1, 0, 0) + 1 * (0, 2, 0) = (1, 2, 0). The fourth base
    // vertex is dropped because the output holds three.
    EXPECT_EQ(morpher->output, (std::vector<SgVector3>{{1, 2, 0}, {1, 0, 0}, {1, 0, 0}}));
}

TEST_F(SgColorDataMorpherTest, UpdateRecordsWhetherABlendIsDue) {
    SgPointer<TestMorpher> morpher = new TestMorpher(TwoTargets({{0, 0, 0}}, {{1, 0, 0}}, 1), 1);
    morpher->Update(1.0f);
    EXPECT_TRUE(morpher->NeedsUpdate());
    EXPECT_EQ(morpher->GetUpdateTime(), 1.0f);
    SgPointer<TestMorpher> idle = new TestMorpher;
    idle->Update(3.0f);  // without data nothing is recorded
    EXPECT_EQ(idle->GetUpdateTime(), 0.0f);
    // After Stop an update no longer marks a blend as due, unless SetAlwaysUpdate overrides it.
    morpher->Stop();
    morpher->Update(2.0f);
    EXPECT_FALSE(morpher->NeedsUpdate());
    morpher->SetAlwaysUpdate(true);
    morpher->Update(2.0f);
    EXPECT_TRUE(morpher->NeedsUpdate());
}

TEST_F(SgColorDataMorpherTest, MorphersWithoutDataCompareWithoutCrashing) {
    SgPointer<TestMorpher> empty = new TestMorpher, otherEmpty = new TestMorpher;
    SgPointer<TestMorpher> full = new TestMorpher(TwoTargets({{0, 0, 0}}, {{1, 0, 0}}, 1), 1);
    EXPECT_TRUE(empty->IsEqualTo(otherEmpty));
    EXPECT_FALSE(empty->IsEqualTo(full));
    EXPECT_FALSE(full->IsEqualTo(empty));
    // A clone shares the data and prepares itself for it.
    SgPointer<SgObject> clone = full->Clone();
    auto* copy = static_cast<TestMorpher*>(clone.Get());
    EXPECT_EQ(copy->GetMorphData(), full->GetMorphData());
    // A single DataChanged on the copy, from taking on the shared data during the clone.
    EXPECT_EQ(copy->dataChanges, 1);
    EXPECT_TRUE(copy->IsEqualTo(full));
}

}  // namespace

}  // namespace sg_color_data_morpher_test
