// Models: scenes stored under model names (wrapped), instances as private deep copies, proxy
// volumes found in either letter case or built as a box, ray picks against the proxies, and the
// models file with its failures.

#include "game/world/library/ModelLibrary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "engine/core/math/SgMatrix3x3.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/properties/SgDirectionalLight.h"
#include "engine/core/properties/SgMaterialProperty.h"
#include "engine/core/properties/SgVertexColorProperty.h"
#include "engine/core/properties/SgWireframeProperty.h"
#include "engine/core/scene/SgNode.h"
#include "engine/geometry/shape/SgTriShape.h"
#include "game/world/library/Model.h"
#include "tests/support/EngineTest.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestWorld.h"

namespace model_library_test {

namespace {

// A closed box of half extent `half` around `centre`, its faces wound outwards.
SgTriShape* Box(const char* name, const SgVector3& centre, float half) {
    // Corner k lies at the centre plus these signs times half. The first four corners have z = -1
    // and the last four have z = +1, and both sets go round in the same order.
    static constexpr float kSigns[8][3] = {{1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, -1},
                                           {1, -1, 1},  {1, 1, 1},  {-1, 1, 1},  {-1, -1, 1}};
    // Twelve triangles, two per face, given as indices into the eight corners. The built-proxy
    // test expects this exact list.
    static constexpr std::uint16_t kFaces[36] = {3, 2, 1, 3, 1, 0, 0, 1, 5, 0, 5, 4, 4, 5, 6, 4, 6, 7,
                                                 7, 6, 2, 7, 2, 3, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3};
    auto vertices = std::make_unique<SgVector3[]>(8);
    for (int k = 0; k < 8; ++k) {
        vertices[k] = {centre.x + kSigns[k][0] * half, centre.y + kSigns[k][1] * half, centre.z + kSigns[k][2] * half};
    }
    auto list = std::make_unique<std::uint16_t[]>(36);
    std::memcpy(list.get(), kFaces, sizeof kFaces);
    // Eight vertices and twelve triangles, with the vertex and index arrays moved into the shape.
    auto* shape = new SgTriShape(8, std::move(vertices), nullptr, nullptr, nullptr, 12, std::move(list));
    shape->SetName(name);
    return shape;
}

SgNode* Node(const char* name) {
    auto* node = new SgNode;
    node->SetName(name);
    return node;
}

// True when the object is hidden by the application cull flag, which ShowProxies and SetVisible
// toggle in these tests.
bool Culled(const SgAVObject* object) { return object->GetAppCulled(); }

// Registers the engine classes once per suite and keeps clone naming scoped to each test.
class ModelLibraryTest : public halvorn::test::EngineTest {
protected:
    static void SetUpTestSuite() { RegisterEngineClasses(); }

    halvorn::test::ScopedGameCloneNaming naming_;
};

// Children whose names begin with "proxy_" in any letter case become proxies, including one level
// down: "proxy_Tail" sits under the "tail" node.
TEST_F(ModelLibraryTest, ProxiesInBothLetterCasesAreFoundInAnyCaseAndStartHidden) {
    ModelLibrary library;
    SgNode* ship = Node("ship");
    ship->AttachChild(Box("hull", {0, 0, 0}, 2.0f));
    ship->AttachChild(Box("PROXY_Wing", {0, 3, 0}, 1.0f));
    SgNode* tail = Node("tail");
    tail->AttachChild(Box("proxy_Tail", {-3, 0, 0}, 1.0f));
    ship->AttachChild(tail);
    library.AddScene("Ship", ship);

    std::unique_ptr<Model> model = library.CreateModel("Ship");
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->GetProxyCount(), 2u);
    // FindProxy takes the name after the prefix and matches it in any case. "hull" has no prefix,
    // so it is not a proxy.
    Model::ProxyEntry* tailProxy = model->FindProxy("tail");
    ASSERT_NE(tailProxy, nullptr);
    EXPECT_STREQ(tailProxy->node->GetName(), "proxy_Tail");
    EXPECT_EQ(model->FindProxy("TAIL"), tailProxy);
    ASSERT_NE(model->FindProxy("wInG"), nullptr);
    EXPECT_STREQ(model->FindProxy("wInG")->node->GetName(), "PROXY_Wing");
    EXPECT_EQ(model->FindProxy("hull"), nullptr);
    // The proxies belong to the copy, not to the stored scene.
    EXPECT_NE(tailProxy->node, library.FindScene("Ship")->GetObjectByName("proxy_Tail"));

    // Proxies start culled. ShowProxies(true) shows only the enabled ones, so a disabled proxy
    // stays hidden.
    EXPECT_TRUE(Culled(tailProxy->node));
    model->ShowProxies(true);
    EXPECT_FALSE(Culled(tailProxy->node));
    tailProxy->enabled = false;
    model->ShowProxies(true);
    EXPECT_TRUE(Culled(tailProxy->node));
    // Turns enabled back on for every proxy, including the one disabled above.
    model->EnableAllProxies();
    EXPECT_TRUE(tailProxy->enabled);
}

TEST_F(ModelLibraryTest, AModelWithoutProxiesAskedForAVolumeGetsAHiddenGreenWireBoxOfSideItsRadius) {
    ModelLibrary library;
    SgNode* rock = Node("rock");
    rock->AttachChild(Box("body", {0, 0, 0}, 1.0f));
    library.AddScene("Rock", rock);
    std::unique_ptr<Model> model = library.CreateModel("Rock");
    ASSERT_NE(model, nullptr);
    // No child carries the proxy prefix, so the copy has no proxies yet.
    EXPECT_EQ(model->GetProxyCount(), 0u);
    // Called with true, true on a model without proxies, SetScene adds one built volume under a
    // "BuiltProxyNode" beneath the model's root.
    model->SetScene(model->GetRoot(), true, true);

    ASSERT_EQ(model->GetProxyCount(), 1u);
    auto* shape = SgDynamicCast<SgTriShape>(model->GetProxy(0)->node.Get());
    ASSERT_NE(shape, nullptr);
    EXPECT_STREQ(shape->GetName(), "BuiltProxyVolume");
    ASSERT_NE(shape->GetParent(), nullptr);
    EXPECT_STREQ(shape->GetParent()->GetName(), "BuiltProxyNode");
    EXPECT_EQ(shape->GetParent()->GetParent(), model->GetRoot());
    EXPECT_TRUE(Culled(shape));

    // The body's half extent is 1, so the radius is the corner distance √3 ≈ 1.732. The built
    // box's half extent e is therefore about 0.866, making a cube whose side equals the radius.
    const float e = model->GetRadius() * 0.5f;
    EXPECT_FLOAT_EQ(model->GetRadius(), std::sqrt(3.0f));
    const SgTriShapeData* data = shape->GetShapeData();
    ASSERT_EQ(data->GetVertexCount(), 8u);
    ASSERT_EQ(data->GetTriangleCount(), 12u);
    // Same corner order and winding as the Box helper above.
    const SgVector3 corners[8] = {{e, -e, -e}, {e, e, -e}, {-e, e, -e}, {-e, -e, -e},
                                  {e, -e, e},  {e, e, e},  {-e, e, e},  {-e, -e, e}};
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(data->GetVertices()[k], corners[k]) << "corner " << k;
    }
    const std::uint16_t faces[36] = {3, 2, 1, 3, 1, 0, 0, 1, 5, 0, 5, 4, 4, 5, 6, 4, 6, 7,
                                     7, 6, 2, 7, 2, 3, 1, 2, 6, 1, 6, 5, 0, 4, 7, 0, 7, 3};
    for (std::uint16_t t = 0; t < 12; ++t) {
        std::uint16_t i0 = 0, i1 = 0, i2 = 0;
        data->GetTriangleIndices(t, i0, i1, i2);
        EXPECT_EQ(i0, faces[3 * t]);
        EXPECT_EQ(i1, faces[3 * t + 1]);
        EXPECT_EQ(i2, faces[3 * t + 2]);
    }
    // The built shape carries neither normals nor vertex colours.
    EXPECT_EQ(data->GetNormals(), nullptr);
    EXPECT_EQ(data->GetColors(), nullptr);

    const SgWireframeProperty* wire = nullptr;
    const SgVertexColorProperty* colors = nullptr;
    const SgMaterialProperty* material = nullptr;
    // Keeps the first property of each kind that is found.
    for (SgProperty* property : shape->GetProperties()) {
        wire = wire != nullptr ? wire : SgDynamicCast<SgWireframeProperty>(property);
        colors = colors != nullptr ? colors : SgDynamicCast<SgVertexColorProperty>(property);
        material = material != nullptr ? material : SgDynamicCast<SgMaterialProperty>(property);
    }
    ASSERT_NE(wire, nullptr);
    EXPECT_TRUE(wire->GetWireframe());
    ASSERT_NE(colors, nullptr);
    // Vertex colours are ignored with lighting mode LIGHTING_E. The material sets a green
    // emittance of (0, 1, 0) and leaves the diffuse colour at a default-constructed material's
    // value.
    EXPECT_EQ(colors->GetSourceMode(), SgVertexColorProperty::SOURCE_IGNORE);
    EXPECT_EQ(colors->GetLightingMode(), SgVertexColorProperty::LIGHTING_E);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetEmittance(), SgRGB(0, 1, 0));
    EXPECT_EQ(material->GetDiffuseColor(), SgMaterialProperty().GetDiffuseColor());
}

TEST_F(ModelLibraryTest, RayPicksFindTheNearestProxyAndReportAMissAsMinusOne) {
    ModelLibrary library;
    SgNode* target = Node("target");
    target->AttachChild(Box("Proxy_Far", {20, 0, 0}, 0.5f));
    target->AttachChild(Box("Proxy_Near", {10, 0, 0}, 0.5f));
    library.AddScene("Target", target);
    std::unique_ptr<Model> model = library.CreateModel("Target");
    ASSERT_NE(model, nullptr);

    // The near box spans x from 9.5 to 10.5, so a ray from the origin along +x meets it at 9.5.
    // That is before the far box, which starts at 19.5.
    EXPECT_FLOAT_EQ(model->PickDistance({0, 0, 0}, {1, 0, 0}), 9.5f);
    SgVector3 point;
    // PickProxy returns the nearest proxy hit and writes the hit point into its last argument.
    SgAVObject* hit = model->PickProxy({0, 0, 0}, {1, 0, 0}, point);
    ASSERT_NE(hit, nullptr);
    EXPECT_STREQ(hit->GetName(), "Proxy_Near");
    EXPECT_NEAR(point.x, 9.5f, 1e-5f);
    EXPECT_NEAR(point.y, 0.0f, 1e-5f);

    // A ray along +y misses both boxes, which gives -1.
    EXPECT_EQ(model->PickDistance({0, 0, 0}, {0, 1, 0}), -1.0f);
    point = {7, 7, 7};
    // On a miss, PickProxy returns null and resets the point to zero, overwriting the (7, 7, 7)
    // set just before.
    EXPECT_EQ(model->PickProxy({0, 5, 0}, {1, 0, 0}, point), nullptr);
    EXPECT_EQ(point, SgVector3(0, 0, 0));
}

TEST_F(ModelLibraryTest, InstancesAreSeparateCopiesSoHidingOneLeavesAnotherShown) {
    ModelLibrary library;
    SgNode* cell = Node("cell");
    cell->AttachChild(Box("Proxy_Cell", {0, 0, 0}, 1.0f));
    library.AddScene("Cell", cell);
    std::unique_ptr<Model> first = library.CreateModel("Cell");
    std::unique_ptr<Model> second = library.CreateModel("Cell");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Each CreateModel makes its own copy, and each copy's root takes the model's name.
    EXPECT_NE(first->GetRoot(), second->GetRoot());
    EXPECT_STREQ(first->GetRoot()->GetName(), "Cell");

    // Hiding one instance culls only that instance's root. The other instance and the stored scene
    // stay shown.
    first->SetVisible(false);
    EXPECT_FALSE(first->IsVisible());
    EXPECT_TRUE(Culled(first->GetRoot()));
    EXPECT_TRUE(second->IsVisible());
    EXPECT_FALSE(Culled(second->GetRoot()));
    EXPECT_FALSE(Culled(library.FindScene("Cell")));
    library.DestroyModel(std::move(first));
    // An unknown model name gives null.
    EXPECT_EQ(library.CreateModel("Unknown"), nullptr);
}

TEST_F(ModelLibraryTest, StoringWrapsTheSceneNamesBothNodesAndMovesItsLights) {
    ModelLibrary library;
    // The loaded root's own name is replaced when the scene is stored.
    SgNode* loaded = Node("whatever");
    loaded->SetLocalRotation(SgMatrix3x3::IDENTITY);
    auto* body = Box("body", {0, 0, 0}, 1.0f);
    SgMatrix3x3 turn;
    turn.MakeZRotation(0.5f);
    body->SetLocalRotation(turn);
    loaded->AttachChild(body);
    auto* lamp = new SgDirectionalLight;
    loaded->AttachChild(lamp);
    // The light is both a child of the loaded node and one of its effects.
    loaded->AttachEffect(lamp);
    library.AddScene("Lit", loaded);

    // AddScene stores a new wrapper node named after the model, with the loaded node, renamed to
    // match, as its first child.
    SgNode* wrapper = library.FindScene("Lit");
    ASSERT_NE(wrapper, nullptr);
    EXPECT_STREQ(wrapper->GetName(), "Lit");
    ASSERT_EQ(wrapper->GetAt(0), loaded);
    EXPECT_STREQ(loaded->GetName(), "Lit");
    // The light effect moves from the loaded node to the wrapper.
    EXPECT_EQ(loaded->GetEffectCount(), 0u);
    ASSERT_EQ(wrapper->GetEffectCount(), 1u);
    EXPECT_EQ(wrapper->GetEffects()[0], lamp);
    // Storing leaves the loaded node's rotation equal to the inverse of the body's turn, so their
    // product is the identity within 1e-6.
    const SgMatrix3x3 product = loaded->GetLocalRotation() * turn;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(product.m[r][c], r == c ? 1.0f : 0.0f, 1e-6f);
        }
    }
}

TEST_F(ModelLibraryTest, AModelsFileLoadsItsScenesSkipsBadOnesAndKeepsTheLastOfAName) {
    halvorn::test::TempDir folder;
    halvorn::test::ScopedInstallFolder here(folder.Path());
    std::filesystem::create_directories(folder.Path() / "models");
    // Two scenes of one box each, with half extents 1 and 4, so their radii are √3 and 4√3.
    for (const auto& [file, size] : {std::pair{"small.scn", 1.0f}, std::pair{"large.scn", 4.0f}}) {
        SgStream stream;
        SgNode* root = Node("root");
        root->AttachChild(Box("body", {0, 0, 0}, size));
        stream.InsertTopObject(root);
        ASSERT_TRUE(stream.Save(folder.File(std::string("models/") + file).c_str()));
    }
    folder.Write("data/broken.scn", "not a scene");
    // Two entries are kept, both named "Rock": "Models/Small.scn", whose letter case differs from
    // the file written, and "models\\large.scn", which uses a backslash. The rest fail: a missing
    // file, a file that is not a scene, a path climbing out with "..", and an entry with no file.
    folder.Write("data/models.xml",
                 "<Models>"
                 "<Model><Name>Rock</Name><File>Models/Small.scn</File></Model>"
                 "<Model><Name>Gone</Name><File>models/missing.scn</File></Model>"
                 "<Model><Name>Broken</Name><File>data/broken.scn</File></Model>"
                 "<Model><Name>Outside</Name><File>../models/small.scn</File></Model>"
                 "<Model><Name>NoFile</Name></Model>"
                 "<Model><Name>Rock</Name><File>models\\large.scn</File></Model>"
                 "</Models>");
    ModelLibrary library;
    // Load still reports success even though several entries failed.
    EXPECT_TRUE(library.Load("Data/models.xml"));
    // Both kept entries share the name "Rock", so only one model remains.
    EXPECT_EQ(library.GetModelCount(), 1u);
    std::unique_ptr<Model> rock = library.CreateModel("Rock");
    ASSERT_NE(rock, nullptr);
    // 4√3 ≈ 6.93 is the large box's radius, so the later "Rock" entry is the one kept.
    EXPECT_FLOAT_EQ(rock->GetRadius(), 4.0f * std::sqrt(3.0f));
    EXPECT_FALSE(library.LoadModel("models/missing.scn", "Gone"));
    // A models file that does not exist is not treated as a failure by Load.
    EXPECT_TRUE(library.Load("Data/nothing.xml"));
    library.RemoveAll();
    EXPECT_EQ(library.GetModelCount(), 0u);
}

}  // namespace

}  // namespace model_library_test
