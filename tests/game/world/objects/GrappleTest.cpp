// The grapple between a craft and a pick-up in a small world: the wire reaches its target in the
// set time at any frame rate, refuses a second shot, lets go of a target someone else holds, pulls a
// villain in slowly, lies along the line to its hook, and the craft collects what it pulled in.

#include "game/world/objects/Grapple.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/scene/SgNode.h"
#include "game/world/Globals.h"
#include "game/world/library/Model.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/library/ObjStats.h"
#include "game/world/objects/ComponentObj.h"
#include "game/world/objects/GrabbableObj.h"
#include "game/world/objects/PlayerObj.h"
#include "tests/support/EngineTest.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TestWorld.h"

namespace grapple_test {

namespace {

SgNode* Scene(const char* name) {
    auto* node = new SgNode;
    node->SetName(name);
    return node;
}

// Lets go of what the objects left under the world's node.
void DetachAll(SgNode& node) {
    for (std::uint32_t i = node.GetArrayCount(); i > 0; --i) {
        if (SgAVObject* child = node.GetAt(i - 1)) {
            node.DetachChild(child);
        }
    }
}

float Distance(const SgVector3& a, const SgVector3& b) {
    const SgVector3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

class GrappleTest : public halvorn::test::EngineTest {
protected:
    static void SetUpTestSuite() { RegisterEngineClasses(); }
    void SetUp() override {
        EngineTest::SetUp();
        Build();
    }
    void TearDown() override {
        Clear();
        EngineTest::TearDown();
    }
    // A craft, a cell 130 units away and the craft's grapple.
    void Build() {
        library_ = std::make_unique<ModelLibrary>();
        library_->AddScene("Thing", Scene("thing"));
        globals_.grappleTime = 0.5f;
        playerType_.name = "Craft";
        cellType_.name = "EnergyCell";
        cellType_.points = 100;
        owner_ = Make<PlayerObj>(&playerType_);
        owner_->SetStatistics(record_);
        target_ = Make<GrabbableObj>(&cellType_);
        Place(*target_, {120.0f, 0.0f, 50.0f});
        grapple_ = Make<Grapple>(nullptr);
        grapple_->Attach(owner_.get());
        grapple_->SetActive(false);
    }
    void Clear() {
        grapple_.reset();
        target_.reset();
        owner_.reset();
        DetachAll(*world_.dynamicRoot);
        world_.objects.clear();
        world_.broadPhase.clear();
        world_.awards.clear();
        library_.reset();
    }
    template <class T>
    std::unique_ptr<T> Make(ObjStats* type) {
        auto object = type != nullptr ? std::make_unique<T>(type) : std::make_unique<T>();
        object->SetModel(library_->CreateModel("Thing"), 1);
        world_.Add(*object);
        return object;
    }
    static void Place(BaseObj& object, const SgVector3& at) {
        object.GetRootNode()->SetLocalTranslation(at);
        object.GetRootNode()->Update(0.0f, true);
    }
    // A frame of the world at `time`: the pick-up, then the grapple, as their owner runs them.
    void Frame(float time, float dt) {
        world_.time = time;
        world_.frameTime = dt;
        target_->Update(time);
        grapple_->Update(time);
    }
    SgVector3 Hook() const { return grapple_->GetRootNode()->GetLocalTranslation(); }

    halvorn::test::ScopedGameCloneNaming naming_;
    Globals& globals_ = Globals::Instance();
    halvorn::test::ScopeExit restore_{[this, time = globals_.grappleTime] { globals_.grappleTime = time; }};
    std::unique_ptr<ModelLibrary> library_;
    halvorn::test::TestWorld world_;
    ObjStats playerType_;
    ObjStats cellType_;
    std::int32_t record_[13] = {};
    std::unique_ptr<PlayerObj> owner_;
    std::unique_ptr<GrabbableObj> target_;
    std::unique_ptr<Grapple> grapple_;
};

TEST_F(GrappleTest, TheHookReachesItsTargetInTheGrappleTimeAtAnyFrameRate) {
    for (const int rate : {30, 60, 144}) {
        SCOPED_TRACE(testing::Message() << rate << " frames a second");
        Clear();
        Build();
        const float dt = 1.0f / static_cast<float>(rate);
        world_.time = 2.0f;
        ASSERT_TRUE(grapple_->Fire(true, target_.get(), nullptr));
        EXPECT_TRUE(grapple_->IsExtending());
        EXPECT_TRUE(grapple_->ShowsCurveTexture() || grapple_->GetWireNode() != nullptr);
        const float reach = Distance(target_->GetRootNode()->GetWorldTranslation(), {});
        int frame = 1;
        float time = 2.0f;
        for (; frame < rate * 2 && grapple_->IsExtending(); ++frame) {
            time = 2.0f + static_cast<float>(frame) * dt;
            Frame(time, dt);
            if (grapple_->IsExtending()) {
                // On the way the hook covers the share of the way the time says.
                EXPECT_NEAR(Distance(Hook(), {}), reach * (time - 2.0f) / 0.5f, 1e-2f);
                EXPECT_EQ(target_->GetGrabberId(), 0u);
            }
        }
        EXPECT_GE(time, 2.5f - 1e-4f);
        EXPECT_LT(time - dt, 2.5f - 1e-4f) << "caught a frame late";
        EXPECT_EQ(target_->GetGrabberId(), grapple_->GetObjectId());
        EXPECT_FALSE(grapple_->ShowsCurveTexture());
        EXPECT_EQ(grapple_->GetRetractionTime(), 0.5f);
    }
}

TEST_F(GrappleTest, AGrabIsToldToTheServerWhenTheHookArrivesUnlessTheServerOrderedIt) {
    // Where the server decides: this client's own grab is told once its hook holds the pick-up;
    // a grab the server ordered is not told back.
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "the server's grab" : "this client's grab");
        Clear();
        Build();
        world_.localSpawnAllowed = false;
        world_.sent.clear();
        target_->SetNetworkId(77);
        world_.time = 1.0f;
        ASSERT_TRUE(grapple_->Fire(true, target_.get(), nullptr, quiet));
        EXPECT_TRUE(world_.sent.empty()) << "told before the hook arrived";
        for (float time = 1.05f; time < 1.7f; time += 0.05f) {
            Frame(time, 0.05f);
        }
        EXPECT_EQ(target_->GetGrabberId(), grapple_->GetObjectId());
        if (quiet) {
            EXPECT_TRUE(world_.sent.empty());
        } else {
            ASSERT_EQ(world_.sent.size(), 1u);
            EXPECT_EQ(world_.sent[0], (std::pair<std::int32_t, std::int32_t>{ComponentObj::EVENT_OBJECT_GRABBED, 77}));
        }
    }
}

TEST_F(GrappleTest, ASecondShotWhileActiveIsRefused) {
    world_.time = 1.0f;
    ASSERT_TRUE(grapple_->Fire(true, target_.get(), nullptr));
    const float started = grapple_->GetStartTime();
    world_.time = 1.2f;
    EXPECT_FALSE(grapple_->Fire(true, owner_.get(), nullptr));
    EXPECT_EQ(grapple_->GetGrabbedId(), target_->GetObjectId());
    EXPECT_EQ(grapple_->GetStartTime(), started);
    // Without a target or a point there is nothing to shoot at.
    Grapple idle;
    EXPECT_FALSE(idle.Fire(true, nullptr, nullptr));
}

TEST_F(GrappleTest, ATargetHeldByAnotherIsDroppedAndTheWireRetractsFromTheHook) {
    world_.time = 1.0f;
    ASSERT_TRUE(grapple_->Fire(true, target_.get(), nullptr));
    Frame(1.1f, 0.1f);
    const SgVector3 hook = Hook();
    target_->SetGrabberId(owner_->GetObjectId());  // caught by someone else meanwhile
    Frame(1.2f, 0.1f);
    EXPECT_EQ(grapple_->GetGrabbedId(), 0u);
    EXPECT_FALSE(grapple_->IsExtending());
    EXPECT_EQ(target_->GetGrabberId(), owner_->GetObjectId());
    // The hook comes back along the line from where it was.
    const float back = Distance(Hook(), {});
    EXPECT_LT(back, Distance(hook, {}));
    EXPECT_NEAR(Hook().x / back, hook.x / Distance(hook, {}), 1e-3f);
    for (float time = 1.3f; time < 3.0f; time += 0.1f) {
        Frame(time, 0.1f);
    }
    EXPECT_FALSE(grapple_->IsActive());
}

TEST_F(GrappleTest, AVillainIsPulledInOverThreeSecondsAndWinsTheMission) {
    target_->SetKind(GrabbableObj::VILLAIN);
    world_.time = 0.0f;
    ASSERT_TRUE(grapple_->Fire(true, target_.get(), nullptr));
    float time = 0.0f;
    while (grapple_->IsExtending()) {
        time += 0.05f;
        Frame(time, 0.05f);
    }
    EXPECT_EQ(grapple_->GetRetractionTime(), 3.0f);
    EXPECT_TRUE(grapple_->IsActive());
    // The villain is carried at its place relative to the craft while the wire shortens.
    while (grapple_->IsActive() && time < 10.0f) {
        time += 0.05f;
        Frame(time, 0.05f);
    }
    EXPECT_NEAR(time, 0.5f + 3.0f, 0.06f);
    EXPECT_TRUE(target_->IsRemoved());
    ASSERT_EQ(world_.awards.size(), 1u);
    EXPECT_EQ(world_.awards[0].kind, 1);
}

TEST_F(GrappleTest, TheWireRunsFromTheCraftToTheHook) {
    world_.time = 0.0f;
    ASSERT_TRUE(grapple_->Fire(true, target_.get(), nullptr));
    Frame(0.25f, 0.25f);
    const SgVector3* corners = grapple_->GetWireCorners();
    ASSERT_NE(corners, nullptr);
    SgNode* wire = grapple_->GetWireNode();
    wire->Update(0.25f, true);
    const SgVector3 far = wire->GetWorldTranslation() + wire->GetWorldRotation() * (corners[2] + corners[3]) * 0.5f;
    EXPECT_NEAR(Distance(far, Hook()), 0.0f, 1e-2f);
    EXPECT_NEAR(Distance(corners[0], corners[1]), 10.0f, 1e-5f);
    // The hook points along the wire.
    const SgVector3 pointing = grapple_->GetRootNode()->GetLocalRotation() * SgVector3{0.0f, 0.0f, 1.0f};
    EXPECT_NEAR(pointing.x, 120.0f / 130.0f, 1e-4f);
    EXPECT_NEAR(pointing.y, 0.0f, 1e-4f);
    EXPECT_NEAR(pointing.z, 50.0f / 130.0f, 1e-4f);
}

TEST_F(GrappleTest, ACellPulledInIsCollectedForItsPoints) {
    world_.time = 0.0f;
    ASSERT_TRUE(grapple_->Fire(true, target_.get(), nullptr));
    for (float time = 0.05f; time < 1.5f && grapple_->IsActive(); time += 0.05f) {
        Frame(time, 0.05f);
    }
    EXPECT_FALSE(grapple_->IsActive());
    EXPECT_EQ(grapple_->GetGrabbedId(), 0u);
    EXPECT_TRUE(target_->IsRemoved());
    ASSERT_EQ(world_.awards.size(), 1u);
    EXPECT_EQ(world_.awards[0].kind, 2);
    EXPECT_EQ(world_.awards[0].baseScore, 100);
    EXPECT_EQ(owner_->GetScore(), 100);
    EXPECT_EQ(record_[1 + GrabbableObj::CELL], 1);
}

}  // namespace

}  // namespace grapple_test
