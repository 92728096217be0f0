/*
 * Tests the SgABV dispatch tables, which choose a pairwise test, intersection finder, creator or
 * loader by volume kind. With the tables empty, every query answers false or null. An entry stored
 * only for kinds (0,2) is also used for a (2,0) query, with the operands exchanged. A volume in a
 * scene file loads only when a loader is installed for its kind. The two recording functions put
 * the operand addresses they receive into the shared g_call, and TearDown clears the tables so
 * entries never carry over into the next test.
 */
#include "engine/core/scene/SgABV.h"

#include <gtest/gtest.h>

#include "engine/core/math/SgVector3.h"
#include "engine/core/math/SgXform.h"
#include "engine/core/object/SgStream.h"
#include "tests/support/EngineTest.h"
#include "tests/support/SceneBytes.h"

namespace sg_abv_test {

namespace {

using halvorn::test::EngineTest;
using halvorn::test::SceneBytes;

// A volume whose kind is fixed at construction; the dispatch tables use only that kind.
class Volume : public SgABV {
public:
    explicit Volume(std::uint32_t kind) : kind_(kind) {}
    std::uint32_t GetKind() const override { return kind_; }

private:
    std::uint32_t kind_;
};

// The addresses a recorder received, compared by identity to show which operand was passed first.
struct Call {
    const SgABV* first = nullptr;
    const SgABV* second = nullptr;
    const SgVector3* firstVelocity = nullptr;
    const SgVector3* firstNormal = nullptr;
};
// Shared by both recorders and overwritten on every call, so each check must read it right after
// its call.
Call g_call;

bool RecordTest(float, const SgABV& first, const SgVector3& v1, const SgABV& second, const SgVector3&) {
    // Test entries take no normals, so firstNormal stays null.
    g_call = {&first, &second, &v1, nullptr};
    return true;
}

bool RecordFind(float, const SgABV& first, const SgVector3& v1, const SgABV& second, const SgVector3&, float&,
                SgVector3&, bool, SgVector3& n1, SgVector3&) {
    g_call = {&first, &second, &v1, &n1};
    return true;
}

// Reads one word of volume data.
SgABV* LoadKind3(SgStream& stream) {
    std::uint32_t word = 0;
    // The word's value is ignored. A failed read returns null, which makes the load fail.
    return stream.ReadUInt32(word) ? new Volume(3) : nullptr;
}

class SgABVTest : public EngineTest {
protected:
    // Clearing here keeps the entries one test sets from reaching the next; the empty-table test
    // depends on that.
    void TearDown() override {
        SgABV::ClearDispatch();
        EngineTest::TearDown();
    }
};

TEST_F(SgABVTest, EmptyTablesGiveNoContactAndNoVolume) {
    const Volume a(0), b(5);
    SgVector3 v, p, n1, n2;
    float t = 0;
    EXPECT_FALSE(SgABV::TestVolumes(0.1f, a, v, b, v));
    EXPECT_FALSE(SgABV::FindVolumeIntersection(0.1f, a, v, b, v, t, p, true, n1, n2));
    EXPECT_FALSE(SgABV::TestTriangle(0.1f, a, v, p, p, p, v));
    EXPECT_FALSE(SgABV::FindTriangleIntersection(0.1f, a, v, p, p, p, v, t, p, true, n1, n2));
    EXPECT_EQ(SgABV::CreateFromVertices(3, &p), nullptr);
    EXPECT_EQ(SgABV::CreateWorldVolume(a, SgXform{}), nullptr);
    const Volume odd(9);  // a kind outside the tables
    EXPECT_FALSE(SgABV::TestVolumes(0.1f, odd, v, odd, v));
}

TEST_F(SgABVTest, AMissingPairEntryIsCalledWithTheOperandsExchanged) {
    // Only the (0,2) entries exist, so a (2,0) query has to find them by exchanging its operands.
    SgABV::SetTestVolumes(0, 2, &RecordTest);
    SgABV::SetFindVolumes(0, 2, &RecordFind);
    const Volume kind2(2), kind0(0);
    SgVector3 v2, v0, p, n2, n0;
    float t = 0;
    EXPECT_TRUE(SgABV::TestVolumes(0.5f, kind2, v2, kind0, v0));
    EXPECT_EQ(g_call.first, &kind0);
    EXPECT_EQ(g_call.second, &kind2);
    // The velocities travel with their volumes: the first velocity passed on is v0, which belongs
    // to kind0.
    EXPECT_EQ(g_call.firstVelocity, &v0);
    EXPECT_TRUE(SgABV::FindVolumeIntersection(0.5f, kind2, v2, kind0, v0, t, p, true, n2, n0));
    EXPECT_EQ(g_call.first, &kind0);
    EXPECT_EQ(g_call.firstNormal, &n0);  // the normals are exchanged with their volumes
    // The direct entry is used as it is.
    EXPECT_TRUE(SgABV::TestVolumes(0.5f, kind0, v0, kind2, v2));
    EXPECT_EQ(g_call.first, &kind0);
}

TEST_F(SgABVTest, AVolumeInAFileLoadsOnlyThroughAnInstalledLoader) {
    struct Case {
        std::uint32_t kind;
        bool loaderInstalled;
        bool loads;
    };
    // Cases: kind 3 without a loader, kind 6, kind 0xFFFFFFFF, and kind 3 with LoadKind3
    // installed, which reads 0x1234 as its one word.
    const Case cases[] = {{3, false, false}, {6, false, false}, {0xFFFFFFFFu, false, false}, {3, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Passing nullptr removes the kind-3 loader, so only the last case has one installed.
        SgABV::SetLoader(3, c.loaderInstalled ? &LoadKind3 : nullptr);
        SceneBytes bytes;
        bytes.U32(c.kind).U32(0x1234);
        // Volumes are read inside object records; a test object stands in for the scene-graph object.
        struct Holder : SgObject {
            void LoadFromStream(SgStream& stream) override {
                SgObject::LoadFromStream(stream);
                volume.reset(SgABV::LoadFromStream(stream));
            }
            std::unique_ptr<SgABV> volume;
        };
        // A function-local static is initialised only once, so the class is registered on the
        // first loop pass only.
        static bool registered = (SgClassRegistry::RegisterLoader("VolumeHolder", &SgCreateObject<Holder>), true);
        (void)registered;
        SceneBytes file;
        // The file holds one object: its class name, then the volume's kind word and data word,
        // then a zero word.
        file.Header(1).String("VolumeHolder").Raw(std::string(bytes.Bytes().begin(), bytes.Bytes().end())).U32(0);
        SgStream stream;
        EXPECT_EQ(static_cast<bool>(stream.LoadFromMemory(file.Span())), c.loads);
        if (!c.loads) {
            // Each failing case reports code 1.
            EXPECT_EQ(stream.GetLastResult().code, 1u);
        }
    }
}

}  // namespace

}  // namespace sg_abv_test
