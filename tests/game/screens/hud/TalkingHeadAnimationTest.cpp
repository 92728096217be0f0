// A voice line's animation on the talking head, over the generated training mission: the voice
// file names an animation file for each line, the mission flow loads it into its animation library
// under the line's text key, the line lasts as long as it, and the HUD's popup set playing it by
// that key moves the head; once the mission is torn down the library holds it no more.

#include <gtest/gtest.h>

#include <string>

#include "audio/voice/VoiceLine.h"
#include "audio/voice/VoiceManager.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/scene/SgNode.h"
#include "game/screens/hud/PopupManager.h"
#include "game/world/GameClasses.h"
#include "game/world/Globals.h"
#include "game/world/flow/MissionFlow.h"
#include "game/world/flow/StandInScreens.h"
#include "game/world/library/Animation.h"
#include "game/world/library/AnimationLibrary.h"
#include "game/world/library/SceneCache.h"
#include "samples/game/GameContent.h"
#include "tests/support/EngineTest.h"
#include "tests/support/FakeFlowHost.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestWorld.h"

namespace talking_head_animation_test {

namespace {

class TalkingHeadAnimationTest : public halvorn::test::EngineTest {
protected:
    static void SetUpTestSuite() {
        RegisterEngineClasses();
        RegisterWorldClasses();
        VoiceLine::RegisterHandlers();
        VoiceManager::RegisterHandlers();
    }
    void SetUp() override {
        EngineTest::SetUp();
        halvorn::samples::WriteGameContent(folder_.Path().string());
        screens_.SetMissionFlow(&flow_);
        flow_.LoadData();
        popups_.SetAnimations(&flow_.GetAnimationLibrary());
    }
    void TearDown() override {
        popups_.Clear();
        flow_.UnloadData();
        SceneCache::Instance().RemoveAll();
        EngineTest::TearDown();
    }
    void Frame() {
        host_.Step(1.0f / 30.0f);
        flow_.Update();
    }

    halvorn::test::TempDir folder_;
    halvorn::test::ScopedInstallFolder here_{folder_.Path()};
    halvorn::test::ScopedGameCloneNaming naming_;
    halvorn::test::FakeFlowHost host_;
    StandInScreens screens_;
    PopupManager popups_;
    MissionFlow flow_{host_, screens_, Globals::Instance(), nullptr, &popups_};
};

TEST_F(TalkingHeadAnimationTest, ALinesAnimationFileMovesTheHeadForTheLinesLength) {
    flow_.Enter();
    for (int frame = 0; frame < 3 && !flow_.IsFlightStarted(); ++frame) {
        Frame();
    }
    ASSERT_TRUE(flow_.IsFlightStarted());
    // The mission's first line speaks at once.
    Frame();
    const VoiceLine* line = flow_.GetVoiceManager().GetCurrentLine();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->GetAnimation(), "sequences/voice/train_welcome.scn");
    ASSERT_EQ(line->GetAnimationKey(), line->GetTextKey());
    const Animation* talk = flow_.GetAnimationLibrary().Find(line->GetTextKey().c_str());
    ASSERT_NE(talk, nullptr);
    EXPECT_GT(talk->GetDuration(), 1.0f);
    EXPECT_FLOAT_EQ(line->GetLength(), talk->GetDuration());

    // The HUD shows the line's popup and plays the animation of its key on the head.
    const float start = flow_.GetMissionTime();
    popups_.Show(start, line->GetPopup(), nullptr, line->GetAnimationKey());
    ASSERT_NE(popups_.GetCurrent(), nullptr);
    SgNode* root = popups_.GetCurrent()->head.GetRoot();
    ASSERT_NE(root, nullptr);
    SgAVObject* head = root->GetObjectByName("Head");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(talk->GetCloneCount(), 1);
    float lowest = head->GetLocalTranslation().y;
    float highest = lowest;
    for (int frame = 0; frame < 30; ++frame) {
        Frame();
        lowest = std::min(lowest, head->GetLocalTranslation().y);
        highest = std::max(highest, head->GetLocalTranslation().y);
    }
    EXPECT_GT(highest - lowest, 0.02f) << "the head does not nod";
    popups_.StopCurrent();
    EXPECT_EQ(talk->GetCloneCount(), 0);

    // Torn down, the lines are gone and their animations with them.
    const std::string key = line->GetTextKey();
    flow_.Leave();
    EXPECT_EQ(flow_.GetAnimationLibrary().Find(key.c_str()), nullptr);
    EXPECT_NE(flow_.GetAnimationLibrary().Find("HeadTalk"), nullptr) << "the library's own stay";
}

}  // namespace

}  // namespace talking_head_animation_test
