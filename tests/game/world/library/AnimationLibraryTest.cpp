// Animations: the animations file, the duration of a sequence, playing on a node from the time it
// is played (one clone per node), on the world's clocks, stopping, and the removal of finished
// clones oldest first.

#include "game/world/library/AnimationLibrary.h"

#include <gtest/gtest.h>

#include "engine/animation/SgKeyframeManager.h"
#include "engine/animation/SgKeyframeSequence.h"
#include "engine/animation/SgSequenceStreamHelper.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/scene/SgNode.h"
#include "game/world/library/Animation.h"
#include "game/world/library/Model.h"
#include "game/world/library/ModelLibrary.h"
#include "game/world/objects/StaticObj.h"
#include "samples/game/SceneKit.h"
#include "tests/support/EngineTest.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestWorld.h"

namespace animation_library_test {

namespace {

using halvorn::samples::AddPath;
using halvorn::samples::AddText;
using halvorn::samples::AddTextKeys;
using halvorn::samples::NamedNode;

// Each test starts from a temporary install folder holding one saved sequence and an animations
// file of four entries. It also gets a library loaded from that file and a "model" node whose
// "arm" child is the node the sequence moves.
class AnimationLibraryTest : public halvorn::test::EngineTest {
protected:
    // Runs once for the whole suite, before the first SetUp, so every stream save and load in the
    // tests happens after the engine classes are registered.
    static void SetUpTestSuite() { RegisterEngineClasses(); }
    void SetUp() override {
        EngineTest::SetUp();
        // The folder must exist before the stream below can save a file into it.
        std::filesystem::create_directories(folder_.Path() / "sequences");
        // "Slide" moves "arm" from (0, 0, 0) to (2, 0, 0) over two seconds.
        auto* helper = new SgSequenceStreamHelper;
        helper->SetName("Slide");
        AddText(*helper, "arm");
        AddPath(*helper, {{0.0f, {0, 0, 0}}, {2.0f, {2, 0, 0}}}, {}, false);
        AddTextKeys(*helper, {{0.0f, "start"}, {2.0f, "end"}});
        SgStream stream;
        stream.InsertTopObject(helper);
        ASSERT_TRUE(stream.Save(folder_.File("sequences/slide.scn").c_str()));
        // Only "Slide" has a readable file. "Gone" names a file that is never written, "NoFile"
        // has no filename, and "Outside" gives a path starting at the root, so the first test
        // expects a count of one.
        folder_.Write("data/animations.xml",
                      "<Animations>"
                      "<Animation><Name>Slide</Name><Filename>sequences/slide.scn</Filename></Animation>"
                      "<Animation><Name>Gone</Name><Filename>sequences/gone.scn</Filename></Animation>"
                      "<Animation><Name>NoFile</Name></Animation>"
                      "<Animation><Name>Outside</Name><Filename>/sequences/slide.scn</Filename></Animation>"
                      "</Animations>");
        library_ = std::make_unique<AnimationLibrary>();
        // The file was written under "data" but is asked for as "Data", and the load is still
        // expected to succeed.
        ASSERT_TRUE(library_->Load("Data/animations.xml"));
        model_ = NamedNode("model");
        // The child's name matches the "arm" target given to the sequence, and that match is how
        // the playing finds the node it moves.
        model_->AttachChild(NamedNode("arm"));
    }
    // Releases in the reverse order of SetUp: first the library with its clones, then the model,
    // and the engine's state last.
    void TearDown() override {
        library_.reset();
        model_ = nullptr;
        EngineTest::TearDown();
    }
    // Updates the whole model at an absolute time and reads the arm's local position. With "Slide"
    // played at 5, Arm(6).x is halfway along 0..2, which is 1.
    SgVector3 Arm(float time) {
        model_->Update(time, true);
        return model_->GetObjectByName("arm")->GetLocalTranslation();
    }

    // Must stay declared before here_, because members are built in declaration order and here_
    // reads folder_.Path() when it is built.
    halvorn::test::TempDir folder_;
    halvorn::test::ScopedInstallFolder here_{folder_.Path()};
    std::unique_ptr<AnimationLibrary> library_;
    SgPointer<SgNode> model_;
    halvorn::test::TestWorld world_;
    halvorn::test::ScopedGameCloneNaming naming_;
};

// The duration is the time of the last key, which is 2. Find matches "slide" to "Slide" whatever
// the letter case.
TEST_F(AnimationLibraryTest, LoadsTheSequencesThatReadWithTheirDuration) {
    EXPECT_EQ(library_->GetCount(), 1u);
    const Animation* slide = library_->Find("slide");
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->GetName(), "Slide");
    EXPECT_EQ(slide->GetDuration(), 2.0f);
    // Adding an entry whose file does not exist gives null, not an empty animation.
    EXPECT_EQ(library_->AddAnimation("Gone", "sequences/gone.scn"), nullptr);
    EXPECT_TRUE(library_->RemoveAnimation("Slide"));
    // A second removal of the same name finds nothing and reports false.
    EXPECT_FALSE(library_->RemoveAnimation("Slide"));
    halvorn::test::TempDir elsewhere;
    halvorn::test::ScopedInstallFolder away(elsewhere.Path());
    // Under another install folder, the same relative path leads to no file, and Load reports the
    // failure.
    EXPECT_FALSE(library_->Load("Data/animations.xml"));
}

TEST_F(AnimationLibraryTest, APlayingStartsAtTheFirstKeyWhenPlayedAndTheSameNodeKeepsOneClone) {
    const std::uint32_t id = library_->PlayOnNode(5.0f, model_.Get(), "Slide", false);
    ASSERT_NE(id, 0u);
    // Playing again on the same node hands back the running clone's id. The three reads below show
    // that its timing still counts from 5.0, not from 5.5.
    EXPECT_EQ(library_->PlayOnNode(5.5f, model_.Get(), "Slide", false), id);
    EXPECT_NEAR(Arm(5.0f).x, 0.0f, 1e-5f);
    EXPECT_NEAR(Arm(6.0f).x, 1.0f, 1e-5f);
    EXPECT_NEAR(Arm(7.0f).x, 2.0f, 1e-5f);

    Animation* slide = library_->Find("Slide");
    EXPECT_EQ(slide->GetCloneCount(), 1);
    // At 7.0 the sequence has just reached its end (5 + 2) and the clone stays. Only a time past
    // the end, 7.01, removes the clone and deletes its object.
    library_->Update(7.0f, 0.0f);
    EXPECT_EQ(slide->GetCloneCount(), 1);
    library_->Update(7.01f, 0.0f);
    EXPECT_EQ(slide->GetCloneCount(), 0);
    EXPECT_EQ(FindObjectById(id), nullptr);
    // The node's manager keeps the sequence, now inactive, for the next playing.
    auto* manager = SgDynamicCast<SgKeyframeManager>(model_->GetControllers());
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->GetSequence("Slide"), nullptr);
    EXPECT_EQ(manager->GetSequence("Slide")->GetState(), SgKeyframeSequence::INACTIVE);
    // A new playing gets a new id and restarts the stored sequence, so at 21, one second in, the
    // arm is again at x = 1.
    const std::uint32_t again = library_->PlayOnNode(20.0f, model_.Get(), "Slide", false);
    EXPECT_NE(again, id);
    EXPECT_NEAR(Arm(21.0f).x, 1.0f, 1e-5f);
    // Stopping by name and id removes the clone at once, with no Update needed.
    library_->StopAnimation("Slide", again);
    EXPECT_EQ(FindObjectById(again), nullptr);
}

// An object plays on its model's root. The last argument of PlayAnimation chooses the world's
// second clock instead of the world's time.
TEST_F(AnimationLibraryTest, ObjectsPlayOnTheirModelRootByTheWorldsClocks) {
    ModelLibrary models;
    models.AddScene("Thing", model_.Get());
    // The object is built with no stats and serves only as a holder for the model.
    StaticObj object(static_cast<ObjStats*>(nullptr));
    object.SetModel(models.CreateModel("Thing"), 1);
    object.SetWorld(&world_);
    world_.time = 4.0f;
    world_.secondClock = 100.0f;
    Animation* slide = library_->Find("Slide");
    const std::uint32_t byWorld = library_->PlayAnimation(&object, "Slide", false);
    ASSERT_NE(byWorld, 0u);
    // The world-timed clone is stopped straight away, so only the second-clock clone is counted
    // below.
    library_->StopAnimation("Slide", byWorld);
    const std::uint32_t bySecond = library_->PlayAnimation(&object, "Slide", true);
    ASSERT_NE(bySecond, 0u);
    // The clone's clock is the second one: the world's time does not end it.
    library_->Update(50.0f, 101.0f);
    EXPECT_EQ(slide->GetCloneCount(), 1);
    // At 102.5 the clone is gone, while the world time of 50 plays no part in ending it.
    library_->Update(50.0f, 102.5f);
    EXPECT_EQ(slide->GetCloneCount(), 0);

    // A null object, an unknown name and a null name each give id 0.
    EXPECT_EQ(library_->PlayAnimation(nullptr, "Slide", false), 0u);
    EXPECT_EQ(library_->PlayAnimation(&object, "Unknown", false), 0u);
    EXPECT_EQ(library_->PlayAnimation(&object, nullptr, false), 0u);
    // Removes any clone left before TearDown runs.
    library_->DeleteAllClones();
}

}  // namespace

}  // namespace animation_library_test
