// The texture effect: world projections and clipping planes against values worked out by hand for
// model and world projections, the record built byte by byte and saved back to the same bytes,
// refusal of malformed records, clones, equality, filing by texture mode, viewer lines and the
// notice to renderers when an effect goes away.

#include "engine/core/properties/SgTextureEffect.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/properties/SgEffectState.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "tests/support/EngineTest.h"
#include "tests/support/RecordingRenderer.h"
#include "tests/support/SceneBytes.h"
#include "tests/support/SceneRoundTrip.h"

namespace sg_texture_effect_test {

namespace {

using halvorn::test::EngineTest;
using halvorn::test::OneObjectFile;
using halvorn::test::SaveOne;
using halvorn::test::SceneBytes;

// Fixture for the texture effect tests. SetUpTestSuite runs once before the suite's first test, so
// the engine classes are registered a single time for every test below, including the ones that
// load records from bytes.
class SgTextureEffectTest : public EngineTest {
protected:
    static void SetUpTestSuite() { RegisterEngineClasses(); }
};

// Compares all nine entries with EXPECT_FLOAT_EQ, which allows a few units in the last place,
// because world projections come out of float arithmetic. The streamed row and column name the
// entry that failed; exact matches elsewhere use EXPECT_EQ on the whole matrix.
void ExpectMatrix(const SgMatrix3x3& actual, const SgMatrix3x3& expected) {
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            EXPECT_FLOAT_EQ(actual.GetEntry(row, column), expected.GetEntry(row, column)) << row << "," << column;
        }
    }
}

// Vector counterpart of ExpectMatrix, with one tolerant check per component.
void ExpectVector(const SgVector3& actual, const SgVector3& expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

// The rotation that turns the x axis into the y axis: columns (0, 1, 0), (-1, 0, 0), (0, 0, 1).
SgMatrix3x3 QuarterTurnAboutZ() {
    SgMatrix3x3 r;
    // Read as rows, this matrix is (0, -1, 0), (1, 0, 0), (0, 0, 1), the form of R that the
    // hand-worked values in ProjectionCases use.
    r.SetColumns({0.0f, 1.0f, 0.0f}, {-1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f});
    return r;
}

// One row of the table. The rotation, translation and scale go on the parent, and the three model
// fields go into the effect's setters. The three world fields are what the effect must report
// after the parent's update.
struct ProjectionCase {
    const char* label;
    // The parent's world transform; the effect sits below it with an identity local transform.
    SgMatrix3x3 rotation;
    SgVector3 translation;
    float scale;
    SgTextureEffect::CoordGenMode mode;
    SgMatrix3x3 modelMatrix;
    SgVector3 modelTranslation;
    SgPlaneEq modelPlane;
    SgMatrix3x3 worldMatrix;
    SgVector3 worldTranslation;
    SgPlaneEq worldPlane;
};

// Each expected value is W = M R^T / s, W's translation t - W T, plane normal R n and constant
// c s + (R n) . T, worked out by hand.
std::vector<ProjectionCase> ProjectionCases() {
    // Shared model projection with rows (1, 2, 0), (0, 1, 0), (0, 0, 3). The constructor takes its
    // nine arguments row by row, as the worked product in the third case shows.
    const SgMatrix3x3 m(1, 2, 0, 0, 1, 0, 0, 0, 3);
    // Second case worked: W = I / 2, its translation 0 - W (4, 0, 0) = (-2, 0, 0), plane constant
    // 1 x 2 + (1, 0, 0) . (4, 0, 0) = 6. In the sphere map cases the world matrix and translation
    // stay the same whatever the scale, translation or model projection, while the plane still
    // follows the formula: 2 x 3 + 9 = 15. Cube map: W = M / 0.5 = 2M, translation (1, 0, 0) - (0,
    // 0, 12).
    return {
        {"identity at the root",
         SgMatrix3x3::IDENTITY,
         {0, 0, 0},
         1.0f,
         SgTextureEffect::WORLD_PARALLEL,
         SgMatrix3x3::IDENTITY,
         {0, 0, 0},
         {{1, 0, 0}, 0},
         SgMatrix3x3::IDENTITY,
         {0, 0, 0},
         {{1, 0, 0}, 0}},
        {"scale 2 and translation (4, 0, 0)",
         SgMatrix3x3::IDENTITY,
         {4, 0, 0},
         2.0f,
         SgTextureEffect::WORLD_PARALLEL,
         SgMatrix3x3::IDENTITY,
         {0, 0, 0},
         {{1, 0, 0}, 1},
         SgMatrix3x3(0.5f, 0, 0, 0, 0.5f, 0, 0, 0, 0.5f),
         {-2, 0, 0},
         {{1, 0, 0}, 6}},
        // M R^T = rows (-2, 1, 0), (-1, 0, 0), (0, 0, 3); halved; W T = (0, -0.5, 4.5).
        {"quarter turn, scale 2, translation (1, 2, 3)",
         QuarterTurnAboutZ(),
         {1, 2, 3},
         2.0f,
         SgTextureEffect::WORLD_PERSPECTIVE,
         m,
         {0.5f, 0.25f, 0},
         {{0, 1, 0}, 0.5f},
         SgMatrix3x3(-1, 0.5f, 0, -0.5f, 0, 0, 0, 0, 1.5f),
         {0.5f, 0.75f, -4.5f},
         {{-1, 0, 0}, 0}},
        {"sphere map ignores the model projection",
         SgMatrix3x3::IDENTITY,
         {7, 8, 9},
         3.0f,
         SgTextureEffect::SPHERE_MAP,
         m,
         {5, 5, 5},
         {{0, 0, 1}, 2},
         SgMatrix3x3(0, 0, 0.5f, 0, -0.5f, 0, 0, 0, 0),
         {0.5f, 0.5f, 0},
         {{0, 0, 1}, 15}},
        // Rows 0.5 x (R column 2) = (0, 0, 0.5) and -0.5 x (R column 1) = (0.5, 0, 0).
        {"sphere map turned a quarter",
         QuarterTurnAboutZ(),
         {0, 0, 0},
         1.0f,
         SgTextureEffect::SPHERE_MAP,
         m,
         {0, 0, 0},
         {{1, 0, 0}, 0},
         SgMatrix3x3(0, 0, 0.5f, 0.5f, 0, 0, 0, 0, 0),
         {0.5f, 0.5f, 0},
         {{0, 1, 0}, 0}},
        {"cube map",
         SgMatrix3x3::IDENTITY,
         {0, 0, 2},
         0.5f,
         SgTextureEffect::DIFFUSE_CUBE_MAP,
         m,
         {1, 0, 0},
         {{0, 0, 1}, 4},
         SgMatrix3x3(2, 4, 0, 0, 2, 0, 0, 0, 6),
         {1, 0, -12},
         {{0, 0, 1}, 4}},
        // A world scale of 0 gives a zero projection, never an infinite one.
        {"scale 0",
         QuarterTurnAboutZ(),
         {1, 2, 3},
         0.0f,
         SgTextureEffect::WORLD_PARALLEL,
         m,
         {0.5f, 0.25f, 0},
         {{1, 0, 0}, 5},
         SgMatrix3x3::ZERO,
         {0.5f, 0.25f, 0},
         {{0, 1, 0}, 2}},
    };
}

// For each case the effect hangs under a parent that has the case's transform, and the effect's
// own local transform is the identity, so after the update its world transform is the parent's.
// The world forms must then match the table, while the model forms read back exactly as set.
TEST_F(SgTextureEffectTest, WorldProjectionAndPlaneMatchHandWorkedValues) {
    for (const ProjectionCase& c : ProjectionCases()) {
        SCOPED_TRACE(c.label);
        // A new parent and effect for each case, so no transform or revision carries over from an
        // earlier row.
        const SgPointer<SgNode> parent = new SgNode;
        parent->SetLocalRotation(c.rotation);
        parent->SetLocalTranslation(c.translation);
        parent->SetLocalScale(c.scale);
        const SgPointer<SgTextureEffect> effect = new SgTextureEffect;
        effect->SetTextureCoordGen(c.mode);
        effect->SetModelProjectionMatrix(c.modelMatrix);
        effect->SetModelProjectionTranslation(c.modelTranslation);
        effect->SetModelClippingPlane(c.modelPlane);
        // Attached before the update, so the parent's update reaches the effect and its world
        // values come from the parent's transform.
        parent->AttachChild(effect.Get());
        parent->Update(0.0f, false);
        ExpectMatrix(effect->GetWorldProjectionMatrix(), c.worldMatrix);
        ExpectVector(effect->GetWorldProjectionTranslation(), c.worldTranslation);
        ExpectVector(effect->GetWorldClippingPlane().normal, c.worldPlane.normal);
        EXPECT_FLOAT_EQ(effect->GetWorldClippingPlane().constant, c.worldPlane.constant);
        // The model forms stay as they were set.
        EXPECT_EQ(effect->GetModelProjectionMatrix(), c.modelMatrix);
        EXPECT_EQ(effect->GetModelClippingPlane(), c.modelPlane);
    }
}

// Checks the formulas behind the table on a general rotation. For a model point p with world point
// x = R p s + T, W x + t' = (M R^T / s)(R p s + T) + t - W T = M p + t, because R^T R = I. The
// world plane distance of x must also be s times the model distance of p.
TEST_F(SgTextureEffectTest, WorldProjectionOfAWorldPointEqualsModelProjectionOfItsModelPoint) {
    const SgPointer<SgNode> parent = new SgNode;
    SgMatrix3x3 rotation;
    rotation.MakeRotationAboutAxis(0.7f, 0.48f, 0.6f, 0.64f);
    parent->SetLocalRotation(rotation);
    parent->SetLocalTranslation({-3.0f, 1.5f, 2.0f});
    parent->SetLocalScale(1.75f);
    const SgPointer<SgTextureEffect> effect = new SgTextureEffect;
    effect->SetModelProjectionMatrix(SgMatrix3x3(0.5f, -1.0f, 0.25f, 2.0f, 0.0f, 1.0f, -0.5f, 0.75f, 1.5f));
    effect->SetModelProjectionTranslation({0.5f, -0.25f, 1.0f});
    effect->SetModelClippingPlane({{0.0f, 0.6f, 0.8f}, 1.25f});
    parent->AttachChild(effect.Get());
    parent->Update(0.0f, false);
    // s, and the rotation and translation used below, are the effect's own world transform, which
    // here equals the parent's.
    const float s = effect->GetWorldScale();
    // Three points, the origin among them, so the translation terms are checked both on their own
    // and together with the matrix part.
    for (const SgVector3 p : {SgVector3{0, 0, 0}, SgVector3{1, 2, 3}, SgVector3{-4, 0.5f, 2}}) {
        const SgVector3 x = effect->GetWorldRotation() * p * s + effect->GetWorldTranslation();
        const SgVector3 fromWorld = effect->GetWorldProjectionMatrix() * x + effect->GetWorldProjectionTranslation();
        const SgVector3 fromModel = effect->GetModelProjectionMatrix() * p + effect->GetModelProjectionTranslation();
        // A tolerance of 1e-4 rather than float equality, since a general rotation and a scale of
        // 1.75 leave rounding in the products.
        EXPECT_NEAR(fromWorld.x, fromModel.x, 1e-4f);
        EXPECT_NEAR(fromWorld.y, fromModel.y, 1e-4f);
        EXPECT_NEAR(fromWorld.z, fromModel.z, 1e-4f);
        EXPECT_NEAR(effect->GetWorldClippingPlane().Distance(x), s * effect->GetModelClippingPlane().Distance(p),
                    1e-4f);
    }
}

// A new effect reports revision 1 and each Update adds exactly one. The revision is read only
// after updates, so the setter call in between is not checked on its own.
TEST_F(SgTextureEffectTest, EachWorldUpdateRaisesTheRevisionByOne) {
    const SgPointer<SgTextureEffect> effect = new SgTextureEffect;
    EXPECT_EQ(effect->GetRevision(), 1u);
    effect->Update(0.0f, false);
    EXPECT_EQ(effect->GetRevision(), 2u);
    effect->SetTextureCoordGen(SgTextureEffect::SPHERE_MAP);
    effect->Update(0.0f, false);
    EXPECT_EQ(effect->GetRevision(), 3u);
}

// Defaults before any update. The world projection and world plane already hold the identity and
// (1, 0, 0), 0, the same as the model forms. K starts at -75 while L starts at 0.
TEST_F(SgTextureEffectTest, NewEffectHoldsItsDefaults) {
    const SgPointer<SgTextureEffect> effect = new SgTextureEffect;
    EXPECT_EQ(effect->GetEffectType(), SgDynamicEffect::TEXTURE_EFFECT);
    EXPECT_EQ(effect->GetModelProjectionMatrix(), SgMatrix3x3::IDENTITY);
    EXPECT_EQ(effect->GetModelProjectionTranslation(), SgVector3(0, 0, 0));
    EXPECT_EQ(effect->GetWorldProjectionMatrix(), SgMatrix3x3::IDENTITY);
    EXPECT_EQ(effect->GetTexture(), nullptr);
    EXPECT_EQ(effect->GetTextureFilter(), SgTexturingProperty::FILTER_NEAREST);
    EXPECT_EQ(effect->GetTextureClamp(), SgTexturingProperty::WRAP_S_WRAP_T);
    EXPECT_EQ(effect->GetTextureMode(), SgTextureEffect::PROJECTED_LIGHT);
    EXPECT_EQ(effect->GetTextureCoordGen(), SgTextureEffect::WORLD_PARALLEL);
    EXPECT_EQ(effect->GetClippingPlaneEnable(), 0);
    EXPECT_EQ(effect->GetModelClippingPlane(), SgPlaneEq({1, 0, 0}, 0));
    EXPECT_EQ(effect->GetWorldClippingPlane(), SgPlaneEq({1, 0, 0}, 0));
    EXPECT_EQ(effect->GetL(), 0);
    EXPECT_EQ(effect->GetK(), -75);
    EXPECT_FALSE(effect->GetFirstFlag());
    EXPECT_FALSE(effect->GetSecondFlag());
}

// The start of an effect record: class name, the SgObjectNET part, the SgAVObject part (flags,
// translation, identity rotation, scale, velocity, no properties, no volume) and no affected nodes.
SceneBytes& EffectHead(SceneBytes& b) {
    // Class name and object name "shadow" from ObjectHead, then the 16-bit flags word. The
    // translation (1, 2, 3) written next is what GetLocalTranslation reads back.
    b.ObjectHead("SgTextureEffect", "shadow").U16(0x0004);
    b.F32(1).F32(2).F32(3);
    // Nine rotation floats forming the identity; scale 1 and the three velocity components follow
    // on the next line.
    b.F32(1).F32(0).F32(0).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1);
    b.F32(1).F32(0).F32(0).F32(0);
    // The last of these three words is the affected-node count, which GetAffectedNodeCount reads
    // back as 0.
    return b.U32(0).U32(0).U32(0);
}

// The effect's own fields with the given modes and texture id.
SceneBytes& EffectFields(SceneBytes& b, std::uint32_t filter, std::uint32_t clamp, std::uint32_t textureMode,
                         std::uint32_t coordGen, std::uint32_t texture) {
    // Model projection matrix, row by row; it loads as SgMatrix3x3(1, ..., 9), and the three
    // floats after it load as the projection translation.
    b.F32(1).F32(2).F32(3).F32(4).F32(5).F32(6).F32(7).F32(8).F32(9);
    b.F32(-1).F32(-2).F32(-3);
    // On disk the order is filter, clamp, texture mode, coordinate mode, then the texture's object
    // id. For example, 5, 1, 1, 4 load as FILTER_BILERP_MIPNEAREST, CLAMP_S_WRAP_T,
    // PROJECTED_SHADOW and DIFFUSE_CUBE_MAP.
    b.U32(filter).U32(clamp).U32(textureMode).U32(coordGen).U32(texture);
    // One byte for the plane switch, then the plane normal (0, 0, 1) and its constant 2.5.
    b.U8(1).F32(0).F32(0).F32(1).F32(2.5f);
    // L and K are 16-bit words, so -3 is written as 0xFFFD and loads back as -3. The first and
    // second flag bytes follow.
    return b.U16(12).U16(static_cast<std::uint16_t>(-3)).U8(1).U8(0);
}

// Two objects: the effect as id 0, whose texture id 1 names the texture record that follows it.
// The closing U32(1).U32(0) lists one top object, id 0.
TEST_F(SgTextureEffectTest, HandBuiltRecordLoadsItsFieldsAndSavesToTheSameBytes) {
    SceneBytes file;
    file.Header(2);
    EffectFields(EffectHead(file), 5, 1, 1, 4, 1);
    file.ObjectHead("SgSourceTexture").U8(1).String("textures/shadow.tga").U32(5).U32(2).U32(3).U8(1);
    file.U32(1).U32(0);
    SgStream stream;
    ASSERT_TRUE(stream.LoadFromMemory(file.Span())) << stream.GetLastResult().detail;
    // GetTopObject(0) is the object listed at the end of the file, cast to the effect; a null
    // result fails the assert.
    const SgPointer<SgTextureEffect> effect = SgDynamicCast<SgTextureEffect>(stream.GetTopObject(0));
    ASSERT_TRUE(effect);
    EXPECT_STREQ(effect->GetName(), "shadow");
    EXPECT_EQ(effect->GetLocalTranslation(), SgVector3(1, 2, 3));
    EXPECT_EQ(effect->GetModelProjectionMatrix(), SgMatrix3x3(1, 2, 3, 4, 5, 6, 7, 8, 9));
    EXPECT_EQ(effect->GetModelProjectionTranslation(), SgVector3(-1, -2, -3));
    EXPECT_EQ(effect->GetTextureFilter(), SgTexturingProperty::FILTER_BILERP_MIPNEAREST);
    EXPECT_EQ(effect->GetTextureClamp(), SgTexturingProperty::CLAMP_S_WRAP_T);
    EXPECT_EQ(effect->GetTextureMode(), SgTextureEffect::PROJECTED_SHADOW);
    EXPECT_EQ(effect->GetTextureCoordGen(), SgTextureEffect::DIFFUSE_CUBE_MAP);
    const auto* texture = SgDynamicCast<SgSourceTexture>(effect->GetTexture());
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetFileName(), "textures/shadow.tga");
    EXPECT_EQ(effect->GetClippingPlaneEnable(), 1);
    EXPECT_EQ(effect->GetModelClippingPlane(), SgPlaneEq({0, 0, 1}, 2.5f));
    EXPECT_EQ(effect->GetL(), 12);
    EXPECT_EQ(effect->GetK(), -3);
    EXPECT_TRUE(effect->GetFirstFlag());
    EXPECT_FALSE(effect->GetSecondFlag());
    EXPECT_EQ(effect->GetAffectedNodeCount(), 0u);
    // Saving must give back every byte, so the field order, the 16-bit L and K, and the texture
    // record after the effect all survive the round trip.
    EXPECT_EQ(SaveOne(effect.Get()), file.Bytes());
}

// Each mode word is checked against its own table. Filter 6, clamp 4 and coordinate modes 5 and
// 0xFFFFFFFF fail with a detail naming the field. A texture id past the object table, or one
// naming the effect itself, also fails. Texture mode 7 loads and saves back unchanged. Clamp 3 and
// zero for the other modes are the in-range baseline that each case departs from.
TEST_F(SgTextureEffectTest, ModesOutsideTheirTablesFailTheLoadButUnfiledTextureModesLoad) {
    struct Case {
        const char* label;
        std::uint32_t filter, clamp, textureMode, coordGen, texture;
        const char* detail;  // null: loads
    };
    const Case cases[] = {
        {"filter 6", 6, 3, 0, 0, SceneBytes::kNone, "filter mode"},
        {"clamp 4", 0, 4, 0, 0, SceneBytes::kNone, "clamp mode"},
        {"coordinate mode 5", 0, 3, 0, 5, SceneBytes::kNone, "coordinate mode"},
        {"coordinate mode 0xFFFFFFFF", 0, 3, 0, 0xFFFFFFFFu, SceneBytes::kNone, "coordinate mode"},
        {"texture id beyond the table", 0, 3, 0, 0, 3, "beyond"},
        {"texture id naming the effect", 0, 3, 0, 0, 0, "names a"},
        {"texture mode 7", 0, 3, 7, 0, SceneBytes::kNone, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // OneObjectFile builds the whole file around the record the lambda writes.
        const SceneBytes file = OneObjectFile([&](SceneBytes& b) {
            EffectFields(EffectHead(b), c.filter, c.clamp, c.textureMode, c.coordGen, c.texture);
        });
        SgStream stream;
        const SgLoadResult result = stream.LoadFromMemory(file.Span());
        if (c.detail == nullptr) {
            ASSERT_TRUE(result.ok) << result.detail;
            // An unfiled texture mode is kept as its number, so the saved bytes equal the loaded
            // ones.
            EXPECT_EQ(SaveOne(stream.GetTopObject(0)), file.Bytes());
            continue;
        }
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.code, SgStream::kErrorCannotLoad);
        // Only a substring of the detail is matched, so the wording around it can change.
        EXPECT_NE(result.detail.find(c.detail), std::string::npos) << result.detail;
    }
    const SceneBytes whole =
        OneObjectFile([](SceneBytes& b) { EffectFields(EffectHead(b), 0, 3, 0, 0, SceneBytes::kNone); });
    // Every prefix of a valid file, from zero bytes up to one byte short, must fail to load.
    for (std::size_t size = 0; size < whole.Size(); ++size) {
        const std::vector<std::uint8_t> prefix = whole.Prefix(size);
        SgStream stream;
        EXPECT_FALSE(stream.LoadFromMemory(prefix)) << size;
    }
}

// Moves every stored field away from the defaults checked in NewEffectHoldsItsDefaults, so each
// equality case can undo one field and show a difference.
SgPointer<SgTextureEffect> FullEffect(SgTexture* texture) {
    SgPointer<SgTextureEffect> e = new SgTextureEffect;
    e->SetTexture(texture);
    e->SetModelProjectionMatrix(SgMatrix3x3(1, 2, 3, 4, 5, 6, 7, 8, 9));
    e->SetModelProjectionTranslation({1, 1, 1});
    e->SetTextureFilter(SgTexturingProperty::FILTER_TRILERP);
    e->SetTextureClamp(SgTexturingProperty::CLAMP_S_CLAMP_T);
    e->SetTextureMode(SgTextureEffect::FOG_MAP);
    e->SetTextureCoordGen(SgTextureEffect::WORLD_PERSPECTIVE);
    e->SetClippingPlaneEnable(1);
    e->SetModelClippingPlane({{0, 1, 0}, 3});
    e->SetL(4);
    e->SetK(5);
    e->SetFirstFlag(true);
    e->SetSecondFlag(true);
    return e;
}

// A clone shares the texture object and gets its own index. It copies no affected nodes, but it
// does copy the revision and the world plane. Its world projection matrix stays the identity until
// its own update.
TEST_F(SgTextureEffectTest, CloneSharesTheTextureAndComputesItsOwnWorldProjection) {
    const SgPointer<SgTexture> texture = SgSourceTexture::CreateFromFile("textures/a.tga", {});
    const SgPointer<SgNode> node = new SgNode;
    const SgPointer<SgTextureEffect> effect = FullEffect(texture.Get());
    effect->SetLocalScale(2.0f);
    // At the root with scale 2, this update gives the original a world plane of (0, 1, 0), 3 x 2 =
    // 6 and a world projection of M / 2. A copied plane and an uncopied matrix can therefore be
    // told apart.
    effect->Update(0.0f, false);
    effect->AttachAffectedNode(node.Get());
    const SgPointer<SgObject> copy = effect->Clone();
    const auto* c = SgDynamicCast<SgTextureEffect>(copy.Get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetTexture(), texture.Get());
    EXPECT_NE(c->GetIndex(), effect->GetIndex());
    EXPECT_EQ(c->GetAffectedNodeCount(), 0u);
    EXPECT_EQ(c->GetRevision(), effect->GetRevision());
    EXPECT_EQ(c->GetWorldClippingPlane(), effect->GetWorldClippingPlane());
    EXPECT_EQ(c->GetWorldProjectionMatrix(), SgMatrix3x3::IDENTITY) << "computed at the copy's next update";
    // With the node detached, neither effect has affected nodes when IsEqualTo compares them.
    effect->DetachAffectedNode(node.Get());
    EXPECT_TRUE(c->IsEqualTo(effect.Get()));
}

// Every stored field except the texture affects IsEqualTo, checked in both directions. The texture
// case is equal even though y then holds another texture.
TEST_F(SgTextureEffectTest, EqualityIgnoresTheTextureAndComparesEveryStoredField) {
    const SgPointer<SgTexture> a = SgSourceTexture::CreateFromFile("textures/a.tga", {});
    const SgPointer<SgTexture> b = SgSourceTexture::CreateFromFile("textures/b.tga", {});
    using E = SgTextureEffect;
    struct Case {
        const char* label;
        std::function<void(E*)> change;
        bool equal;
    };
    const Case cases[] = {
        {"texture", [&](E* e) { e->SetTexture(b.Get()); }, true},
        {"projection matrix", [](E* e) { e->SetModelProjectionMatrix(SgMatrix3x3::IDENTITY); }, false},
        {"projection translation",
         [](E* e) {
             e->SetModelProjectionTranslation({1, 1, 2});
         },
         false},
        {"filter", [](E* e) { e->SetTextureFilter(SgTexturingProperty::FILTER_NEAREST); }, false},
        {"clamp", [](E* e) { e->SetTextureClamp(SgTexturingProperty::WRAP_S_WRAP_T); }, false},
        {"texture mode", [](E* e) { e->SetTextureMode(E::ENVIRONMENT_MAP); }, false},
        {"coordinate mode", [](E* e) { e->SetTextureCoordGen(E::SPHERE_MAP); }, false},
        {"plane switch", [](E* e) { e->SetClippingPlaneEnable(2); }, false},
        {"model plane",
         [](E* e) {
             e->SetModelClippingPlane({{0, 1, 0}, 4});
         },
         false},
        {"L", [](E* e) { e->SetL(0); }, false},
        {"K", [](E* e) { e->SetK(0); }, false},
        {"first flag", [](E* e) { e->SetFirstFlag(false); }, false},
        {"second flag", [](E* e) { e->SetSecondFlag(false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Both start from FullEffect with the same texture, so they are equal until the case
        // changes y.
        const SgPointer<E> x = FullEffect(a.Get());
        const SgPointer<E> y = FullEffect(a.Get());
        c.change(y.Get());
        EXPECT_EQ(x->IsEqualTo(y.Get()), c.equal);
        EXPECT_EQ(y->IsEqualTo(x.Get()), c.equal);
    }
}

// Four effects go into one state. The default mode is filed with the projected lights, and the
// later of the two fog maps becomes the fog map. Mode 4 shows up in none of the lists or slots
// checked.
TEST_F(SgTextureEffectTest, EffectStatesFileTextureEffectsByTheirMode) {
    const SgPointer<SgTextureEffect> light = new SgTextureEffect;
    const SgPointer<SgTextureEffect> fog = new SgTextureEffect;
    fog->SetTextureMode(SgTextureEffect::FOG_MAP);
    const SgPointer<SgTextureEffect> laterFog = new SgTextureEffect;
    laterFog->SetTextureMode(SgTextureEffect::FOG_MAP);
    const SgPointer<SgTextureEffect> unfiled = new SgTextureEffect;
    unfiled->SetTextureMode(4);
    const SgPointer<SgEffectState> state = new SgEffectState;
    for (SgTextureEffect* e : {light.Get(), fog.Get(), laterFog.Get(), unfiled.Get()}) {
        state->AddEffect(e);
    }
    ASSERT_EQ(state->GetProjectedLights().size(), 1u);
    EXPECT_EQ(state->GetProjectedLights()[0].Get(), light.Get());
    EXPECT_TRUE(state->GetProjectedShadows().empty());
    EXPECT_TRUE(state->GetLights().empty());
    // The second fog map replaces the first rather than being added to a list.
    EXPECT_EQ(state->GetFogMap(), laterFog.Get());
    EXPECT_EQ(state->GetEnvironmentMap(), nullptr);
}

// Texture mode 9 has no name, so its line reads UNKNOWN(9). Lines before the class header belong
// to base classes and are skipped. The texture and the two flags have no line of their own in the
// expected list.
TEST_F(SgTextureEffectTest, ViewerLinesNameEveryStoredField) {
    const SgPointer<SgTextureEffect> effect = FullEffect(nullptr);
    effect->SetTextureMode(9);
    SgViewerStrings lines;
    effect->AddViewerStrings(lines);
    const auto header = std::find(lines.begin(), lines.end(), "--- SgTextureEffect ---");
    ASSERT_NE(header, lines.end());
    const std::vector<std::string> own(header + 1, lines.end());
    EXPECT_EQ(own, (std::vector<std::string>{
                       "m_kModelProjMat = ((1,2,3),(4,5,6),(7,8,9))",
                       "m_kModelProjTrans = (1,1,1)",
                       "m_eTextureMode = UNKNOWN(9)",
                       "m_eFilter = FILTER_TRILERP",
                       "m_eClamp = CLAMP_S_CLAMP_T",
                       "m_eCoordMode = WORLD_PERSPECTIVE",
                       "m_bPlaneEnable = 1",
                       "m_kModelPlane = (0,1,0), 3",
                       "m_sL = 4",
                       "m_sK = 5",
                   }));
}

// Renderer that logs, on each purge call, its own name and whether the effect is a texture effect
// that still holds a texture.
class EffectPurgeLog : public halvorn::test::RecordingRenderer {
public:
    explicit EffectPurgeLog(std::vector<std::string>* log, std::string name) : log_(log), name_(std::move(name)) {}
    void PurgeEffectData(SgDynamicEffect* effect) override {
        // The effect still holds its texture while renderers are told.
        const auto* e = SgDynamicCast<SgTextureEffect>(effect);
        log_->push_back(name_ + (e != nullptr && e->GetTexture() != nullptr ? " textured" : " other"));
    }

private:
    std::vector<std::string>* log_;
    std::string name_;
};

// Two renderers are told of the purge, and the log shows a before b. The test drops its own
// reference to the texture first, so "textured" shows the effect kept its texture until the
// renderers were told.
TEST_F(SgTextureEffectTest, DestroyingAnEffectTellsEveryRendererFromTheHead) {
    std::vector<std::string> log;
    const SgPointer<SgRenderer> a = new EffectPurgeLog(&log, "a");
    const SgPointer<SgRenderer> b = new EffectPurgeLog(&log, "b");
    SgPointer<SgTexture> texture = SgSourceTexture::CreateFromFile("textures/a.tga", {});
    SgPointer<SgTextureEffect> effect = FullEffect(texture.Get());
    // From here on, the effect holds the texture's only reference in this test.
    texture = nullptr;
    // Clearing drops anything logged while the renderers and the effect were built.
    log.clear();
    // Releasing the test's only reference destroys the effect, and the purge calls happen during
    // that.
    effect = nullptr;
    EXPECT_EQ(log, (std::vector<std::string>{"a textured", "b textured"}));
}

}  // namespace

}  // namespace sg_texture_effect_test
