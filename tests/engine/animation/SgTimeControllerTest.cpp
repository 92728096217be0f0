/*
 * Checks how a time controller turns application time into key time, and how it joins and leaves
 * controller chains. The tests use SgTestController and read its keyTimes as one recorded key time
 * for each update that gets through. The Controller helper builds a test controller with the anim
 * type, cycle type, key range and frequency each case needs. The cases cover scaling by frequency
 * and phase, clamping, looping and reversing, restarting with Stop and Start, repeated times and
 * forced updates, defaults and equality, target moves, viewer lines, chains linked from scene
 * bytes, and StartSubtree.
 */
#include "engine/animation/SgTimeController.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <vector>

#include "engine/core/object/SgStream.h"
#include "engine/core/properties/SgMaterialProperty.h"
#include "engine/core/scene/SgNode.h"
#include "tests/support/EngineTest.h"
#include "tests/support/SceneBytes.h"
#include "tests/support/SgTestObjects.h"

namespace sg_time_controller_test {

namespace {

using halvorn::test::EngineTest;
using halvorn::test::SceneBytes;
using halvorn::test::SgTestController;
using halvorn::test::SgTestNamedObject;

class SgTimeControllerTest : public EngineTest {};

SgPointer<SgTestController> Controller(SgTimeController::AnimType anim, SgTimeController::CycleType cycle, float lo,
                                       float hi, float frequency = 1.0f) {
    SgPointer<SgTestController> c = new SgTestController;
    c->SetAnimType(anim);
    c->SetCycleType(cycle);
    c->SetKeyTimes(lo, hi);
    c->SetFrequency(frequency);
    return c;
}

TEST_F(SgTimeControllerTest, ScaledTimeFollowsFrequencyPhaseAndCycleType) {
    struct Case {
        const char* what;
        SgTimeController::AnimType anim;
        SgTimeController::CycleType cycle;
        float lo, hi, frequency, phase;
        std::vector<float> times;
        std::vector<float> expected;
    };
    using C = SgTimeController;
    // Worked values: 3 × 2 = 6, and 7 × 2 = 14 clamped to 10. APP_INIT counts from its first
    // update, so 100 gives 0, and 105 gives 5, looped over 4 to 1. REVERSE over 0..2 runs back
    // after 2, so 3 gives 1, while 4.5 begins the next round trip at 0.5. -1 looped over 4 gives
    // 3. Phase 2.5 plus time 1 gives 3.5. Equal key times give that key time under either cycle
    // type.
    const Case cases[] = {
        {"app time, clamped", C::APP_TIME, C::CLAMP, 0, 10, 2, 0, {3, 7}, {6, 10}},
        {"app init, loop", C::APP_INIT, C::LOOP, 0, 4, 1, 0, {100, 105}, {0, 1}},
        {"reverse going back", C::APP_TIME, C::REVERSE, 0, 2, 1, 0, {3, 4.5f}, {1, 0.5f}},
        {"negative time loops into the range", C::APP_TIME, C::LOOP, 0, 4, 1, 0, {-1}, {3}},
        {"phase is added", C::APP_TIME, C::CLAMP, 0, 10, 1, 2.5f, {1}, {3.5f}},
        {"equal key times", C::APP_TIME, C::LOOP, 2, 2, 1, 0, {7}, {2}},
        {"equal key times reversed", C::APP_TIME, C::REVERSE, 2, 2, 1, 0, {7}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SgPointer<SgTestController> controller = Controller(c.anim, c.cycle, c.lo, c.hi, c.frequency);
        controller->SetPhase(c.phase);
        for (const float t : c.times) {
            controller->Update(t);
        }
        ASSERT_EQ(controller->keyTimes.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_FLOAT_EQ(controller->keyTimes[i], c.expected[i]);
        }
    }
}

// init records 10 and 15 as 0 and 5 from its first update, and after Start(30) it counts from 30
// again. app keeps the raw times. The update at 20 comes while stopped and is recorded by neither.
TEST_F(SgTimeControllerTest, StopAndStartRestartAppInitButNotAppTime) {
    SgPointer<SgTestController> init = Controller(SgTimeController::APP_INIT, SgTimeController::CLAMP, 0, 100);
    SgPointer<SgTestController> app = Controller(SgTimeController::APP_TIME, SgTimeController::CLAMP, 0, 100);
    for (SgTestController* c : {init.Get(), app.Get()}) {
        c->Update(10);
        c->Update(15);
        c->Stop();
        EXPECT_FALSE(c->IsActive());
        c->Update(20);  // inactive: nothing
        c->Start(30);
        c->Update(30);
    }
    EXPECT_EQ(init->keyTimes, (std::vector<float>{0, 5, 0}));
    EXPECT_EQ(app->keyTimes, (std::vector<float>{10, 15, 30}));
    EXPECT_EQ(init->GetStartTime(), 30.0f);
}

// A repeated time is dropped. ForceUpdate lets exactly one repeat through and then clears itself.
TEST_F(SgTimeControllerTest, SameTimeIsSkippedUnlessForced) {
    SgPointer<SgTestController> c = Controller(SgTimeController::APP_TIME, SgTimeController::CLAMP, 0, 10);
    c->Update(1);
    c->Update(1);
    EXPECT_EQ(c->keyTimes.size(), 1u);
    c->ForceUpdate();
    c->Update(1);
    EXPECT_EQ(c->keyTimes.size(), 2u);
    EXPECT_FALSE(c->IsUpdateForced());
}

TEST_F(SgTimeControllerTest, DefaultsAndEquality) {
    SgPointer<SgTestController> a = new SgTestController, b = new SgTestController;
    EXPECT_EQ(a->GetFlags(), 12);
    EXPECT_EQ(a->GetCycleType(), SgTimeController::CLAMP);
    // The key range starts empty, with lo above hi, until key times are set.
    EXPECT_EQ(a->GetLoKeyTime(), FLT_MAX);
    EXPECT_EQ(a->GetHiKeyTime(), -FLT_MAX);
    EXPECT_TRUE(a->IsEqualTo(b));
    b->Stop();  // the active bit and times are not compared
    b->Update(3);
    EXPECT_TRUE(a->IsEqualTo(b));
    b->SetCycleType(SgTimeController::LOOP);
    EXPECT_FALSE(a->IsEqualTo(b));
    b->SetCycleType(SgTimeController::CLAMP);
    SgPointer<SgTestNamedObject> target = new SgTestNamedObject;
    b->SetTarget(target);
    EXPECT_FALSE(a->IsEqualTo(b));  // a target on one side only
    b->SetTarget(nullptr);
}

TEST_F(SgTimeControllerTest, SetTargetMovesTheControllerBetweenChains) {
    SgPointer<SgTestNamedObject> first = new SgTestNamedObject, second = new SgTestNamedObject;
    auto* c = new SgTestController;
    c->SetTarget(first);
    EXPECT_EQ(first->GetControllers(), c);
    c->SetTarget(first);  // unchanged: not inserted twice
    EXPECT_EQ(SgTimeController::CountChain(first->GetControllers()), 1u);
    // Moving the controller takes it off the first chain and leaves that chain empty.
    c->SetTarget(second);
    EXPECT_EQ(first->GetControllers(), nullptr);
    EXPECT_EQ(second->GetControllers(), c);
    EXPECT_EQ(c->GetTarget(), second.Get());
    // Only second's chain holds the controller, since c came from a raw new.
    EXPECT_EQ(c->GetRefCount(), 1u);
    // A controller that outlives its target forgets it.
    SgPointer<SgTestController> held = c;
    // Releasing second ends the target. The controller, kept alive by held, then reads a null
    // target.
    second = nullptr;
    EXPECT_EQ(held->GetTarget(), nullptr);
}

TEST_F(SgTimeControllerTest, ViewerLinesNameTheTypes) {
    SgPointer<SgTestController> c = Controller(SgTimeController::APP_INIT, SgTimeController::REVERSE, 0, 1);
    SgViewerStrings lines;
    c->AddViewerStrings(lines);
    // Ten lines: the header, the frequency, the other fields, and the anim and cycle type names
    // last.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "--- SgTimeController ---");
    EXPECT_EQ(lines[1], "m_fFrequency = 1");
    EXPECT_EQ(lines[8], "anim type = APP_INIT");
    EXPECT_EQ(lines[9], "cycle type = REVERSE");
    c->SetFlags(0x0E);  // cycle bits 3: no name of its own
    lines.clear();
    c->AddViewerStrings(lines);
    EXPECT_EQ(lines[9], "cycle type = UNKNOWN(3)");
}

TEST_F(SgTimeControllerTest, ControllerChainsLinkFromAFileAndRefuseCycles) {
    // The fixture registers nothing itself, so the test classes must be registered before the
    // stream can build them by name.
    halvorn::test::RegisterTestClasses();
    // Links are object indices in write order. The named object is 0, and its controller chain
    // starts at 1. Controller 1 links to 2, controller 2 links to secondNext, and target link 0
    // points both controllers back at the named object.
    const auto file = [](std::uint32_t secondNext) {
        SceneBytes b;
        b.Header(3);
        b.String("SgTestNamedObject").String("o").U32(SceneBytes::kNone).U32(1);
        b.String("SgTestController").U32(2).U16(12).F32(1).F32(0).F32(0).F32(1).U32(0);
        b.String("SgTestController").U32(secondNext).U16(12).F32(1).F32(0).F32(0).F32(1).U32(0);
        b.U32(1).U32(0);
        return b;
    };
    SgStream stream;
    ASSERT_TRUE(stream.LoadFromMemory(file(SceneBytes::kNone).Span())) << stream.GetLastResult().detail;
    const auto* owner = static_cast<SgTestNamedObject*>(stream.GetTopObject(0));
    EXPECT_EQ(SgTimeController::CountChain(owner->GetControllers()), 2u);
    EXPECT_EQ(owner->GetControllers()->GetNext()->GetTarget(), owner);

    // Passing 1 makes controller 2 link back to controller 1, which forms a cycle, and the load
    // fails with result code 1.
    EXPECT_FALSE(stream.LoadFromMemory(file(1).Span()));  // the second links back to the first
    EXPECT_EQ(stream.GetLastResult().code, 1u);
}

TEST_F(SgTimeControllerTest, StartSubtreeStartsTheChainsOfObjectsPropertiesAndChildren) {
    SgPointer<SgNode> root = new SgNode;
    auto* child = new SgNode;
    auto* leaf = new SgNode;
    auto* material = new SgMaterialProperty;
    root->AttachChild(child);
    child->AttachChild(leaf);
    leaf->AttachProperty(material);
    std::vector<SgPointer<SgTestController>> controllers;
    for (SgObjectNET* object : std::initializer_list<SgObjectNET*>{root, child, leaf, material}) {
        SgPointer<SgTestController> c = Controller(SgTimeController::APP_INIT, SgTimeController::CLAMP, 0, 100);
        c->SetTarget(object);
        c->Stop();
        controllers.push_back(c);
    }
    // Reaches the controllers on the root, on each descendant node and on the leaf's material
    // property, and starts each one at time 5.
    SgTimeController::StartSubtree(root, 5);
    for (const auto& c : controllers) {
        EXPECT_TRUE(c->IsActive());
        EXPECT_EQ(c->GetStartTime(), 5.0f);
    }
    SgTimeController::StartSubtree(nullptr, 1);  // nothing
    for (const auto& c : controllers) {
        // Each controller is detached before the vector and the scene go out of scope.
        c->SetTarget(nullptr);
    }
}

}  // namespace

}  // namespace sg_time_controller_test
