// Frames and sequences stepped by hand: frames of no time, the queue's modes, sequences in order,
// frames started from callbacks, the fall-back on "BASEFRAME", ZOrders, run-time captures, and
// frames that name each other as bases.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/EngineTest.h"
#include "tests/support/UILayoutFixture.h"
#include "ui/TGScene.h"
#include "ui/UIChangeRecord.h"
#include "ui/UIFrame.h"
#include "ui/UIFrameSequence.h"
#include "ui/UIPage.h"
#include "ui/UITransitionList.h"

namespace ui_frame_test {

namespace {

using halvorn::test::LoadLayoutXml;

// Two panels and frames that move them; "Only" carries a position alone.
constexpr const char* kLayout =
    "<UILayout><MajorVersion>2</MajorVersion><ScreenWidth>640</ScreenWidth><ScreenHeight>480</ScreenHeight>"
    "<Controls>"
    "<Control><Type>PAGE</Type><Name>Panel</Name><Width>100</Width><Height>50</Height></Control>"
    "<Control><Type>PAGE</Type><Name>Other</Name><Position><x>300</x><y>300</y></Position>"
    "<Width>20</Width><Height>20</Height></Control>"
    "</Controls><Frames>"
    "<Frame><FrameName>Away</FrameName><BaseFrameName>BASEFRAME</BaseFrameName>"
    "<UseBaseAnimations>true</UseBaseAnimations>"
    "<Transition><ObjectName>Panel</ObjectName><ObjectChangeFlags>11</ObjectChangeFlags>"
    "<Position><x>200</x><y>0</y></Position><Visible>false</Visible><Width>10</Width><Height>10</Height>"
    "</Transition>"
    "<Transition><ObjectName>Other</ObjectName><ObjectChangeFlags>1</ObjectChangeFlags>"
    "<Position><x>0</x><y>0</y></Position></Transition>"
    "<Transition><ObjectName>Nobody</ObjectName><ObjectChangeFlags>1</ObjectChangeFlags></Transition>"
    "</Frame>"
    "<Frame><FrameName>Only</FrameName><BaseFrameName>BASEFRAME</BaseFrameName>"
    "<Transition><ObjectName>Panel</ObjectName><ObjectChangeFlags>1</ObjectChangeFlags>"
    "<Position><x>50</x><y>0</y></Position></Transition></Frame>"
    "<Frame><FrameName>OnlyWithoutBase</FrameName><BaseFrameName>BASEFRAME</BaseFrameName>"
    "<UseBaseAnimations>false</UseBaseAnimations>"
    "<Transition><ObjectName>Panel</ObjectName><ObjectChangeFlags>1</ObjectChangeFlags>"
    "<Position><x>60</x><y>0</y></Position></Transition></Frame>"
    "<Frame><FrameName>Right</FrameName><UseBaseAnimations>false</UseBaseAnimations>"
    "<Transition><ObjectName>Panel</ObjectName><ObjectChangeFlags>1</ObjectChangeFlags>"
    "<Position><x>10</x><y>0</y></Position></Transition></Frame>"
    "<Frame><FrameName>Down</FrameName><UseBaseAnimations>false</UseBaseAnimations>"
    "<Transition><ObjectName>Panel</ObjectName><ObjectChangeFlags>1</ObjectChangeFlags>"
    "<Position><x>10</x><y>20</y></Position></Transition></Frame>"
    "<Frame><FrameName>Home</FrameName><UseBaseAnimations>false</UseBaseAnimations>"
    "<Transition><ObjectName>Panel</ObjectName><ObjectChangeFlags>1</ObjectChangeFlags>"
    "<Position><x>0</x><y>0</y></Position></Transition></Frame>"
    "<Frame><FrameName>OnTop</FrameName><UseBaseAnimations>false</UseBaseAnimations>"
    "<Transition><ObjectName>Panel</ObjectName><ObjectChangeFlags>4</ObjectChangeFlags><ZOrder>5</ZOrder>"
    "</Transition></Frame>"
    "</Frames><FrameSequences>"
    "<FrameSequence><FrameSequenceName>Tour</FrameSequenceName>"
    "<Frame><FrameName>Right</FrameName><Time>1</Time></Frame>"
    "<Frame><FrameName>Missing</FrameName><Time>1</Time></Frame>"
    "<Frame><FrameName>Down</FrameName><Time>1</Time></Frame>"
    "<Frame><FrameName>Home</FrameName></Frame>"
    "</FrameSequence></FrameSequences></UILayout>";

// Each test starts from the same loaded layout, with Panel at (0, 0) and 100 by 50, and Other at
// (300, 300). These starting values are what a frame's missing fields fall back to through
// BASEFRAME.
class UIFrameTest : public halvorn::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // An ASSERT in SetUp stops the test before its body runs, so every test body can count on
        // the layout having loaded and both controls having been found.
        ASSERT_TRUE(LoadLayoutXml(scene_, kLayout));
        panel_ = scene_.FindControl("Panel");
        other_ = scene_.FindControl("Other");
        ASSERT_NE(panel_, nullptr);
        ASSERT_NE(other_, nullptr);
    }
    void TearDown() override {
        scene_.DestroyAll();
        EngineTest::TearDown();
    }

    // Looks a frame up by its layout name and marks the test failed, with that name, when none
    // exists.
    UIFrame* Frame(const char* name) {
        UIFrame* frame = scene_.FindFrame(name);
        EXPECT_NE(frame, nullptr) << name;
        return frame;
    }
    // Advances the scene's frames and sequences by `seconds` in one call. The tests pick steps
    // that add up exactly to frame ends, such as two 0.5 s steps for a 1 s frame.
    void Step(float seconds) { scene_.Update(seconds); }

    // Declared before scene_, so it is constructed before the scene and destroyed after it.
    halvorn::test::ScopedUIState ui_;
    TGScene scene_;
    UIControl* panel_ = nullptr;
    UIControl* other_ = nullptr;
};

// Of the four frames listed in Tour, "Missing" is dropped, leaving Right, Down and Home at indexes
// 0 to 2. Home has no Time, so index 2 reads 0. Away's record for Panel is chained to BASEFRAME's
// record for Panel, while OnlyWithoutBase, which turns base animations off, keeps a record with no
// parent.
TEST_F(UIFrameTest, LoadingLinksFramesToTheBaseFrameAndSkipsUnknownNames) {
    const TGScene::LoadReport& report = scene_.GetLoadReport();
    EXPECT_EQ(report.skippedTransitions, 1u) << "\"Nobody\" is no control of the layout";
    EXPECT_EQ(report.skippedSequenceFrames, 1u) << "\"Missing\" is no frame of the layout";
    EXPECT_EQ(Frame("Away")->GetBaseFrame(), scene_.GetBaseFrame());
    EXPECT_TRUE(Frame("Only")->UsesBaseAnimations()) << "a frame without the value uses base animations";
    EXPECT_EQ(Frame("Right")->GetBaseFrame(), nullptr);
    EXPECT_EQ(Frame("Away")->FindOwnRecord(panel_)->GetParent(), scene_.GetBaseFrame()->FindOwnRecord(panel_));
    EXPECT_EQ(Frame("OnlyWithoutBase")->FindOwnRecord(panel_)->GetParent(), nullptr);
    const UIFrameSequence* tour = scene_.FindFrameSequence("Tour");
    ASSERT_NE(tour, nullptr);
    ASSERT_EQ(tour->GetFrameCount(), 3u);
    EXPECT_EQ(tour->GetTime(2), 0.0f) << "a missing time is 0";
}

// Trace: Away sets Panel to x 200, hidden and width 10, and sets Other to x 0. Only uses base
// animations, so it sets x 50, takes visibility and width 100 back from BASEFRAME, and also
// returns Other, which it does not name, to 300. After Away runs again, OnlyWithoutBase sets only
// x 60 and leaves the hidden state, width 10 and Other's x 0 as they were.
TEST_F(UIFrameTest, ARecordWithOnlyAPositionTakesTheRestFromTheBaseFrameWhenItUsesIt) {
    Frame("Away")->Activate(0.0f, false, UIFrame::NOW);
    EXPECT_EQ(panel_->GetX(), 200);
    EXPECT_TRUE(panel_->IsHidden());
    EXPECT_EQ(panel_->GetWidth(), 10);
    EXPECT_EQ(other_->GetX(), 0);

    Frame("Only")->Activate(0.0f, false, UIFrame::NOW);
    EXPECT_EQ(panel_->GetX(), 50);
    EXPECT_FALSE(panel_->IsHidden()) << "visibility from BASEFRAME";
    EXPECT_EQ(panel_->GetWidth(), 100) << "size from BASEFRAME";
    EXPECT_EQ(other_->GetX(), 300) << "controls the frame does not name return to BASEFRAME";

    Frame("Away")->Activate(0.0f, false, UIFrame::NOW);
    Frame("OnlyWithoutBase")->Activate(0.0f, false, UIFrame::NOW);
    EXPECT_EQ(panel_->GetX(), 60);
    EXPECT_TRUE(panel_->IsHidden()) << "left as it was";
    EXPECT_EQ(panel_->GetWidth(), 10);
    EXPECT_EQ(other_->GetX(), 0);
}

// Right (1 s, blocking) starts running, while Down (no time, blocking) and Home (1 s, not
// blocking) wait behind it. That makes three in the queue, and the scene reports busy.
TEST_F(UIFrameTest, AFrameOfNoTimeFinishesAndStartsTheNextQueuedOneInTheSameCall) {
    std::vector<std::string> finished;
    const auto note = [](UIFrame* frame, void* list) {
        static_cast<std::vector<std::string>*>(list)->push_back(frame->GetName());
    };
    UIFrame* right = Frame("Right");
    UIFrame* down = Frame("Down");
    UIFrame* home = Frame("Home");
    for (UIFrame* frame : {right, down, home}) {
        frame->SetFinishedCallback(note, &finished);
    }
    right->Activate(1.0f, true, UIFrame::QUEUE);
    down->Activate(0.0f, true, UIFrame::QUEUE);
    home->Activate(1.0f, false, UIFrame::QUEUE);
    EXPECT_TRUE(right->IsRunning());
    EXPECT_TRUE(scene_.IsBusy()) << "a blocking frame holds the scene";
    EXPECT_EQ(scene_.GetFrameQueueLength(), 3u);

    Step(1.0f);
    // The queue moves on before a frame's own callback runs, so Down (no time) reports first.
    EXPECT_EQ(finished, (std::vector<std::string>{"Down", "Right"}));
    // After this one step, Right has ended at x 10, Down has applied y 20 at once, and Home has
    // started but not yet moved Panel.
    EXPECT_EQ(panel_->GetX(), 10);
    EXPECT_EQ(panel_->GetY(), 20) << "Down's values are in place at once";
    EXPECT_TRUE(home->IsRunning());
    EXPECT_FALSE(scene_.IsBusy()) << "Home does not block";
    EXPECT_EQ(scene_.GetQueuedFrame(0), home);
    // Home moves x from 10 to 0 over 1 s, so half a second gives 5.
    Step(0.5f);
    EXPECT_EQ(panel_->GetX(), 5);
    Step(0.5f);
    EXPECT_EQ(finished.back(), "Home");
    EXPECT_EQ(scene_.GetFrameQueueLength(), 0u);
}

// The second activation of Down is dropped because Down already ends the queue. The later Right is
// accepted because Home ends the queue by then, which gives Right, Down, Home, Right.
TEST_F(UIFrameTest, QueuingModesKeepTheRunningFrameAndReplaceOrIgnoreTheWaitingOnes) {
    UIFrame* right = Frame("Right");
    UIFrame* down = Frame("Down");
    UIFrame* home = Frame("Home");
    right->Activate(1.0f, false, UIFrame::QUEUE);
    down->Activate(1.0f, false, UIFrame::QUEUE);
    down->Activate(1.0f, false, UIFrame::QUEUE);
    EXPECT_EQ(scene_.GetFrameQueueLength(), 2u) << "the frame that ends the queue is not queued again";
    home->Activate(1.0f, false, UIFrame::QUEUE);
    right->Activate(1.0f, false, UIFrame::QUEUE);
    EXPECT_EQ(scene_.GetFrameQueueLength(), 4u);

    // QUEUE_REPLACING keeps only the running Right and puts Home after it, dropping the three
    // waiting entries.
    home->Activate(2.0f, false, UIFrame::QUEUE_REPLACING);
    ASSERT_EQ(scene_.GetFrameQueueLength(), 2u);
    EXPECT_EQ(scene_.GetQueuedFrame(0), right) << "the running frame stays";
    EXPECT_EQ(scene_.GetQueuedFrame(1), home);
    EXPECT_TRUE(right->IsRunning());
    // Right's 1 s ends in this step and Home starts. Home's own 2 s then move x from 10 toward 0,
    // reaching halfway, 5, after the next 1 s step.
    Step(1.0f);
    EXPECT_TRUE(home->IsRunning());
    Step(1.0f);
    EXPECT_EQ(panel_->GetX(), 5) << "Home runs with its own time of 2 s";
}

// Tour runs Right, Down, then Home, each for its Time. The callback counts how often the whole
// sequence finishes.
TEST_F(UIFrameTest, ASequencePlaysItsFramesInOrder) {
    UIFrameSequence* tour = scene_.FindFrameSequence("Tour");
    int done = 0;
    tour->SetFinishedCallback([](UIFrameSequence*, void* count) { ++*static_cast<int*>(count); }, &done);
    tour->Play(false, UIFrame::NOW);
    EXPECT_EQ(tour->GetCurrentIndex(), 0u);
    // Right moves x from 0 to 10 over 1 s, so 0.5 s gives 5 while y stays 0.
    Step(0.5f);
    EXPECT_EQ(panel_->GetX(), 5);
    EXPECT_EQ(panel_->GetY(), 0);
    Step(0.5f);
    // After 1 s Right is done and index 1, Down, is current. The y of 10 at the next half step is
    // half of Down's move from 0 to 20.
    EXPECT_EQ(tour->GetCurrentIndex(), 1u);
    EXPECT_EQ(panel_->GetX(), 10);
    Step(0.5f);
    EXPECT_EQ(panel_->GetY(), 10) << "Down is on its way";
    EXPECT_EQ(done, 0);
    Step(0.5f);
    // Down ended; Home has no time, so it is in place and the sequence is over in the same call.
    EXPECT_EQ(panel_->GetX(), 0);
    EXPECT_EQ(panel_->GetY(), 0);
    EXPECT_EQ(done, 1);
    // Right's running flag is cleared once the sequence is over.
    EXPECT_EQ(Frame("Right")->GetFlags() & UIFrame::FLAG_RUNNING, 0);
}

// Right lasts 0.5 s, so the 1 s step leaves 0.5 s over. The test expects none of that time to go
// to Down, which the callback starts during the step.
TEST_F(UIFrameTest, AFrameStartedFromACallbackDuringAStepFirstMovesInTheNextStep) {
    UIFrame* right = Frame("Right");
    right->SetFinishedCallback(
        [](UIFrame* frame, void*) { frame->GetScene()->FindFrame("Down")->Activate(1.0f, false, 0); }, nullptr);
    right->Activate(0.5f, false, UIFrame::NOW);
    Step(1.0f);
    EXPECT_EQ(panel_->GetX(), 10);
    EXPECT_EQ(panel_->GetY(), 0) << "Down has begun but not advanced by the step that started it";
    EXPECT_TRUE(Frame("Down")->IsRunning());
    // Down's 1 s then moves y from 0 toward 20, reaching 10 after 0.5 s.
    Step(0.5f);
    EXPECT_EQ(panel_->GetY(), 10);
}

// Second is built in code with one frame, Away for 1 s, and registered under "Second". Both
// sequences are played with the same mode value and wait together in the sequence queue.
TEST_F(UIFrameTest, QueuedSequencesPlayOneAfterTheOther) {
    UIFrameSequence* tour = scene_.FindFrameSequence("Tour");
    auto empty = std::make_unique<UIFrameSequence>(&scene_);
    UIFrameSequence* second = empty.get();
    second->AddFrame(Frame("Away"), 1.0f);
    scene_.AddFrameSequence("Second", std::move(empty));
    tour->Play(false, 1);
    second->Play(false, 1);
    EXPECT_EQ(scene_.GetSequenceQueueLength(), 2u);
    // Tour needs two 1 s steps, one for Right and one for Down, since Home takes no time. After
    // that, Second starts Away.
    Step(1.0f);
    Step(1.0f);
    EXPECT_EQ(scene_.GetSequenceQueueLength(), 1u) << "the tour is over, the second one plays";
    EXPECT_TRUE(Frame("Away")->IsRunning());
    // Away's 1 s ends here, leaving Panel at x 200 and the sequence queue empty.
    Step(1.0f);
    EXPECT_EQ(panel_->GetX(), 200);
    EXPECT_EQ(scene_.GetSequenceQueueLength(), 0u);
}

// OnTop asks for ZOrder 5, but with only the two controls of the layout, Panel ends at 1, the top.
// Activating BASEFRAME puts it back at 0.
TEST_F(UIFrameTest, ZOrdersComeFromTheRecords) {
    ASSERT_EQ(panel_->GetZOrder(), 0);
    Frame("OnTop")->Activate(0.0f, false, UIFrame::NOW);
    EXPECT_EQ(panel_->GetZOrder(), 1) << "past the end: the top";
    scene_.GetBaseFrame()->Activate(0.0f, false, UIFrame::NOW);
    EXPECT_EQ(panel_->GetZOrder(), 0);
}

// The capture writes Panel's current position (33, 44) into the frames that hold a record of
// Panel. Because Panel is disabled at that moment, it also writes a hidden state. Enabling Panel
// afterwards does not change what was stored, so Away later restores x 33 and hidden.
TEST_F(UIFrameTest, ARunTimeCaptureCountsADisabledControlAsHidden) {
    UIFrame* away = Frame("Away");
    panel_->SetPosition(33, 44);
    panel_->SetDisabled(true);
    scene_.CaptureInFrames(panel_, UIControl::CHANGE_POSITION | UIControl::CHANGE_VISIBILITY);
    panel_->SetDisabled(false);
    away->Activate(0.0f, false, UIFrame::NOW);
    EXPECT_EQ(panel_->GetX(), 33);
    EXPECT_TRUE(panel_->IsHidden());
    // Frames without a record of the control are left alone.
    EXPECT_EQ(Frame("Right")->FindOwnRecord(other_), nullptr);
}

// X and Y name each other as bases, and Self names itself. Loading must still succeed and the
// frames must still work, with Self placing P at x 7 through its Left value.
TEST_F(UIFrameTest, FramesThatNameEachOtherAsBasesStillComeIn) {
    TGScene scene;
    ASSERT_TRUE(LoadLayoutXml(scene,
                              "<UILayout><Controls><Control><Type>PAGE</Type><Name>P</Name></Control></Controls>"
                              "<Frames><Frame><FrameName>X</FrameName><BaseFrameName>Y</BaseFrameName></Frame>"
                              "<Frame><FrameName>Y</FrameName><BaseFrameName>X</BaseFrameName>"
                              "<Transition><ObjectName>P</ObjectName><ObjectChangeFlags>4</ObjectChangeFlags>"
                              "</Transition></Frame>"
                              "<Frame><FrameName>Self</FrameName><BaseFrameName>Self</BaseFrameName>"
                              "<Transition><ObjectName>P</ObjectName><ObjectChangeFlags>1</ObjectChangeFlags>"
                              "<Left>7</Left></Transition></Frame></Frames></UILayout>"));
    scene.FindFrame("X")->Activate(0.0f, false, UIFrame::NOW);
    scene.FindFrame("Self")->Activate(0.0f, false, UIFrame::NOW);
    EXPECT_EQ(scene.FindControl("P")->GetX(), 7);
}

}  // namespace

}  // namespace ui_frame_test
