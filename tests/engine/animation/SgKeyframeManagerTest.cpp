// Sequence files, sequences and the keyframe manager: a hand-built walk clip whose root moves 2
// units along x per pass, played on a small model through the manager.

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/SgKeyframeManager.h"
#include "engine/animation/SgKeyframeSequence.h"
#include "engine/animation/SgSequenceStreamHelper.h"
#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/scene/SgNode.h"
#include "tests/support/EngineTest.h"
#include "tests/support/SceneBytes.h"
#include "tests/support/ScopedState.h"
#include "tests/support/SgTestObjects.h"
#include "tests/support/TempDir.h"

namespace sg_keyframe_manager_test {

namespace {

using halvorn::test::EngineTest;
using halvorn::test::SceneBytes;
using halvorn::test::ScopedWorkingDir;
using halvorn::test::TempDir;

// Marks an absent object link in the hand-built records, such as the end of an extra-data or
// controller chain or a controller with no target.
constexpr std::uint32_t kNone = SceneBytes::kNone;

// Every trace message sent while it lives, one entry each.
class TraceMessages {
public:
    TraceMessages() : sink_([this](std::string_view text) { messages.emplace_back(text); }) {}
    // The messages that do not end their line.
    std::vector<std::string> Unended() const {
        // An empty message also counts as unended, since it has no final newline. The tests expect
        // an empty result, so every message must finish its own line.
        std::vector<std::string> unended;
        for (const std::string& message : messages) {
            if (message.empty() || message.back() != '\n') {
                unended.push_back(message);
            }
        }
        return unended;
    }
    std::vector<std::string> messages;

private:
    halvorn::test::ScopedTraceState trace_;
    halvorn::test::ScopedDebugOutput sink_;
};
// APP_TIME, LOOP, active.
constexpr std::uint16_t kLoopFlags = 8;

// Registers the engine and test classes once for the suite, so the streams below can create
// SgSequenceStreamHelper, SgTestNamedObject and the controller classes from their names in the
// bytes.
class SgKeyframeManagerTest : public EngineTest {
protected:
    static void SetUpTestSuite() {
        RegisterEngineClasses();
        halvorn::test::RegisterTestClasses();
    }
};

// The time controller part of a controller record.
void ControllerHead(SceneBytes& b, const char* className, std::uint32_t next, std::uint16_t flags, float lo, float hi,
                    std::uint32_t target) {
    // Writes the class name, the next-controller link, the flags, two fixed values 1 and 0, the
    // key range lo..hi and the target link. Callers then append the fields of the concrete
    // controller.
    b.String(className).U32(next).U16(flags).F32(1).F32(0).F32(lo).F32(hi).U32(target);
}

// Keyframe data moving from (0,0,0) at time 0 to (2,0,0) at time 1.
void WalkerData(SceneBytes& b) {
    b.String("SgKeyframeData").U32(0);
    // After the count 2 and the 1, each key is a time followed by x, y, z. The keys give the
    // (2,0,0) loop translation the tests expect.
    b.U32(2).U32(1).F32(0).F32(0).F32(0).F32(0).F32(1).F32(2).F32(0).F32(0);
    b.U32(0);
}

// A sequence file: the helper "walk" with text keys and the entries "walker" (root motion) and
// "leg" (half a radian about x per pass), laid out in the order the stream saves them.
std::vector<std::uint8_t> WalkSequenceFile() {
    SceneBytes b;
    // Eight objects, linked by their index in write order: 0 the helper, 1 the text keys, 2 and 3
    // the entry names, 4 and 5 the controllers, 6 the leg data and 7 the walker data.
    b.Header(8);
    b.ObjectHead("SgSequenceStreamHelper", "walk", 1, 4);
    b.String("SgTextKeyExtraData").U32(2).U32(0).U32(2).F32(0).String("start").F32(1).String("end");
    b.String("SgStringExtraData").U32(3).U32(0).String("walker");
    b.String("SgStringExtraData").U32(kNone).U32(0).String("leg");
    // Object 4 pairs with the first name, "walker", and reads object 7, the walker data. Its
    // target link 0 is the helper.
    ControllerHead(b, "SgKeyframeController", 5, kLoopFlags, 0, 1, 0);
    b.U32(7);
    // Object 5 ends the controller chain, pairs with "leg" and reads object 6.
    ControllerHead(b, "SgKeyframeController", kNone, kLoopFlags, 0, 1, 0);
    b.U32(6);
    b.String("SgKeyframeData");
    // cos(0.25) and sin(0.25) form a unit rotation with half-angle 0.25, so the key at time 1
    // turns the leg 0.5 radian about x.
    b.U32(2).U32(1).F32(0).F32(1).F32(0).F32(0).F32(0).F32(1).F32(std::cos(0.25f)).F32(std::sin(0.25f)).F32(0).F32(0);
    b.U32(0).U32(0);
    WalkerData(b);
    // One top-level object: the helper at index 0.
    b.U32(1).U32(0);
    return b.Bytes();
}

// walker -> body -> leg, each leg and the walker with a keyframe controller of their own.
struct Model {
    SgPointer<SgNode> walker = new SgNode;
    SgNode* body = new SgNode;
    SgNode* leg = new SgNode;
    // The idle controllers are held by SgPointer so the tests can still read their targets after a
    // sequence takes them off their chains.
    SgPointer<SgKeyframeController> walkerIdle = new SgKeyframeController;
    SgPointer<SgKeyframeController> legIdle = new SgKeyframeController;

    Model() {
        walker->SetName("walker");
        body->SetName("body");
        leg->SetName("leg");
        walker->AttachChild(body);
        body->AttachChild(leg);
        walkerIdle->SetTarget(walker);
        legIdle->SetTarget(leg);
    }
};

// Follows GetNext from the chain head, so the result is in chain order and is empty when the
// object has no controllers.
std::vector<SgTimeController*> Chain(const SgObjectNET* object) {
    std::vector<SgTimeController*> chain;
    for (SgTimeController* c = object->GetControllers(); c != nullptr; c = c->GetNext()) {
        chain.push_back(c);
    }
    return chain;
}

// Writes the walk file into a fresh temporary directory and makes that the working directory, so
// relative names such as data/anims/walk.scn resolve into it. working_ is declared after dir_, so
// it is built after the directory exists and torn down before it.
class SequenceFiles {
public:
    SequenceFiles() : working_(dir_.Path()) {
        const std::vector<std::uint8_t> bytes = WalkSequenceFile();
        dir_.Write("data/anims/walk.scn", std::string(bytes.begin(), bytes.end()));
    }
    const TempDir& Dir() const { return dir_; }

private:
    TempDir dir_;
    ScopedWorkingDir working_;
};

TEST_F(SgKeyframeManagerTest, SequenceFileLoadsAndSavesBackToTheSameBytes) {
    // Loading and then saving must reproduce the hand-built bytes exactly, which confirms that
    // WalkSequenceFile follows the stream's own save order.
    const std::vector<std::uint8_t> bytes = WalkSequenceFile();
    SgStream stream;
    ASSERT_TRUE(stream.LoadFromMemory(bytes)) << stream.GetLastResult().detail;
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(stream.SaveToMemory(saved));
    EXPECT_EQ(saved, bytes);
}

TEST_F(SgKeyframeManagerTest, LoadFromFileMovesTheHelpersEntriesIntoTheSequence) {
    SequenceFiles files;
    // Data names: either separator, any case.
    const auto sequence = SgKeyframeSequence::LoadFromFile("Data\\Anims\\Walk.scn", "walk", 0);
    ASSERT_NE(sequence, nullptr);
    EXPECT_EQ(sequence->GetEntryCount(), 2u);
    EXPECT_STREQ(sequence->GetTargetName(0), "walker");
    EXPECT_STREQ(sequence->GetTargetName(1), "leg");
    // The name is kept as it was passed, not as it is found on disk.
    EXPECT_STREQ(sequence->GetFileName(), "Data\\Anims\\Walk.scn");
    ASSERT_NE(sequence->GetTextKeys(), nullptr);
    EXPECT_EQ(sequence->GetTextKeys()->GetNumKeys(), 2u);
    EXPECT_STREQ(sequence->GetTextKeys()->GetKeys()[1].GetText(), "end");
    for (std::uint32_t i = 0; i < 2; ++i) {
        ASSERT_NE(sequence->GetController(i), nullptr);
        // The controllers come out detached from the helper, with no target and no next link, so
        // each can later be joined to the object its entry names.
        EXPECT_EQ(sequence->GetController(i)->GetTarget(), nullptr);
        EXPECT_EQ(sequence->GetController(i)->GetNext(), nullptr);
    }
    // The walker entry's keys run from (0,0,0) to (2,0,0), which gives this loop translation.
    EXPECT_EQ(sequence->GetLoopTranslation(), SgVector3(2, 0, 0));

    // Duplicate appends "$" to the name, shares the text key object, makes equal but separate
    // controllers and leaves the copy without an owner.
    const auto copy = sequence->Duplicate(true);
    EXPECT_EQ(copy->GetName(), "walk$");
    EXPECT_EQ(copy->GetTextKeys(), sequence->GetTextKeys());
    EXPECT_NE(copy->GetController(0), sequence->GetController(0));
    EXPECT_TRUE(copy->GetController(0)->IsEqualTo(sequence->GetController(0)));
    EXPECT_EQ(copy->GetLoopTranslation(), SgVector3(2, 0, 0));
    EXPECT_EQ(copy->GetOwner(), nullptr);
}

TEST_F(SgKeyframeManagerTest, SequenceFilesOutsideTheDataTreeOrWithoutAHelperGiveNothing) {
    SequenceFiles files;
    SgPointer<SgNode> node = new SgNode;
    SgStream writer;
    writer.InsertTopObject(node);
    // A valid scene whose top object is a plain node, used by the last case.
    ASSERT_TRUE(writer.Save(files.Dir().File("data/node.scn").c_str()));
    const std::string absolute = files.Dir().File("data/anims/walk.scn");
    struct Case {
        const char* what;
        std::string file;
        std::uint32_t index;
    };
    // The absolute path and the path with a parent element both name a file that exists, so they
    // fail on the name alone. Index 1 fails because walk.scn has only one top-level object.
    const Case cases[] = {
        {"absolute path", absolute, 0},
        {"parent element", "data/../data/anims/walk.scn", 0},
        {"missing file", "data/anims/run.scn", 0},
        {"index beyond the top-level objects", "data/anims/walk.scn", 1},
        {"top object not a sequence helper", "data/node.scn", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh TraceMessages for each case, so each check sees only the messages from that one
        // load.
        TraceMessages trace;
        EXPECT_EQ(SgKeyframeSequence::LoadFromFile(c.file.c_str(), "walk", c.index), nullptr);
        // A line of its own each, so the next message does not run into it.
        EXPECT_EQ(trace.Unended(), std::vector<std::string>{});
    }
}

TEST_F(SgKeyframeManagerTest, RootMotionAdvancesTheRootByTheLoopTranslationEveryPass) {
    SequenceFiles files;
    Model model;
    // The manager heads the walker's chain, as the chain check below shows. Accumulation is
    // switched on before the sequence is loaded and activated.
    SgKeyframeManager* manager = new SgKeyframeManager(model.walker);
    manager->SetAccumulate(true);
    SgKeyframeSequence* walk = manager->LoadSequenceFromFile("data/anims/walk.scn", "walk", 0);
    ASSERT_NE(walk, nullptr);
    ASSERT_TRUE(walk->Activate());
    EXPECT_TRUE(walk->HasRootMotion());
    EXPECT_FALSE(walk->Activate());  // already active

    // The root entry sits right behind the manager; the idle controllers left their chains.
    EXPECT_EQ(Chain(model.walker), (std::vector<SgTimeController*>{manager, walk->GetController(0)}));
    EXPECT_EQ(Chain(model.leg), (std::vector<SgTimeController*>{walk->GetController(1)}));
    EXPECT_EQ(model.walkerIdle->GetTarget(), nullptr);

    for (int i = 0; i <= 30; ++i) {
        const float time = static_cast<float>(i) / 10.0f;
        model.walker->Update(time, true);
        // Within a pass the root follows the clip from where the last pass left it.
        const float pass = std::floor(time + 1e-4f);
        const float within = time - pass;
        EXPECT_NEAR(model.walker->GetLocalTranslation().x, 2 * pass + 2 * within, 1e-3f) << time;
    }
    // At time 3 the root has finished three passes: 3 × 2 = 6.
    EXPECT_NEAR(model.walker->GetLocalTranslation().x, 3 * walk->GetLoopTranslation().x, 1e-3f);
    EXPECT_NEAR(model.walker->GetLocalTranslation().y, 0, 1e-5f);
}

TEST_F(SgKeyframeManagerTest, DeactivatingAndReactivatingContinuesFromTheSameKeyTime) {
    SequenceFiles files;
    Model model;
    SgKeyframeManager* manager = new SgKeyframeManager(model.walker);
    manager->SetAccumulate(true);
    SgKeyframeSequence* walk = manager->LoadSequenceFromFile("data/anims/walk.scn", "walk", 0);
    ASSERT_TRUE(walk->Activate());
    for (int i = 0; i <= 27; ++i) {
        manager->Update(static_cast<float>(i) * 0.05f);  // up to 1.35: a third into the second pass
    }
    const SgVector3 position = model.walker->GetLocalTranslation();
    const SgMatrix3x3 legRotation = model.leg->GetLocalRotation();
    // 2 for the first pass plus 2 × 0.35.
    EXPECT_NEAR(position.x, 2.7f, 1e-3f);

    // Deactivation takes the sequence's controllers off their chains and clears their targets. The
    // leg's idle controller is not put back, so the leg's chain stays empty.
    ASSERT_TRUE(walk->Deactivate());
    EXPECT_EQ(walk->GetState(), SgKeyframeSequence::INACTIVE);
    EXPECT_FALSE(walk->Deactivate());
    EXPECT_EQ(Chain(model.leg), std::vector<SgTimeController*>{});
    EXPECT_EQ(Chain(model.walker), std::vector<SgTimeController*>{manager});
    EXPECT_EQ(walk->GetController(1)->GetTarget(), nullptr);

    // Reactivated at the same time, 1.35, the root and the leg must be where they were, not back
    // at the start of the clip.
    ASSERT_TRUE(walk->Activate());
    manager->Update(1.35f);
    EXPECT_NEAR(model.walker->GetLocalTranslation().x, position.x, 1e-4f);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(model.leg->GetLocalRotation().m[r][c], legRotation.m[r][c], 1e-5f);
        }
    }
    // 1.6 is 0.6 into the second pass: 2 + 2 × 0.6 = 3.2.
    manager->Update(1.6f);
    EXPECT_NEAR(model.walker->GetLocalTranslation().x, 3.2f, 1e-3f);
}

TEST_F(SgKeyframeManagerTest, ASequenceNamingAMissingObjectChangesNoChain) {
    Model model;
    SgKeyframeManager* manager = new SgKeyframeManager(model.walker);
    // The chains before any sequence is added. Each failed activation must leave them exactly like
    // this.
    const std::vector<SgTimeController*> walkerChain = Chain(model.walker);
    const std::vector<SgTimeController*> legChain = Chain(model.leg);
    struct Case {
        const char* what;
        std::vector<const char*> names;
    };
    const Case cases[] = {
        {"missing object", {"walker", "leg", "arm"}},
        {"entries out of the scene's order", {"leg", "walker"}},
        {"entry without a name", {"walker", nullptr}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each sequence is named after its case description, so the sequences added to the one
        // manager never share a name.
        auto sequence = std::make_unique<SgKeyframeSequence>(c.what);
        std::vector<SgPointer<SgKeyframeController>> controllers;
        for (const char* name : c.names) {
            // The vector keeps the controllers alive for the target check after the failed
            // activation.
            controllers.emplace_back(new SgKeyframeController(new SgKeyframeData));
            sequence->AddEntry(name, controllers.back());
        }
        // Adding succeeds even when a name is not in the scene. Only activation checks the names
        // against the scene.
        SgKeyframeSequence* added = manager->AddSequence(std::move(sequence));
        ASSERT_NE(added, nullptr);
        EXPECT_FALSE(added->Activate());
        EXPECT_EQ(added->GetState(), SgKeyframeSequence::INACTIVE);
        EXPECT_EQ(Chain(model.walker), walkerChain);
        EXPECT_EQ(Chain(model.leg), legChain);
        for (const auto& controller : controllers) {
            EXPECT_EQ(controller->GetTarget(), nullptr);
        }
    }
    // A sequence without owner cannot be activated.
    SgKeyframeSequence loose("loose");
    EXPECT_FALSE(loose.Activate());
}

TEST_F(SgKeyframeManagerTest, ManagerRecordWithInlineAndByReferenceSequencesSavesBackUnchanged) {
    SequenceFiles files;
    // Sequences in map order: the bucket of "walk" (h mod 37 = 12) comes before that of "run" (23).
    SceneBytes b;
    // Five objects: 0 the walker, 1 the manager, 2 the run text keys, 3 the run controller and 4
    // its data. "walk" is written with U8 1, a file name and a top-object index and is read from
    // the sequence file. "run" is written with U8 0 and its entry inline.
    b.Header(5);
    b.ObjectHead("SgTestNamedObject", "walker", kNone, 1);
    ControllerHead(b, "SgKeyframeManager", kNone, 12, FLT_MAX, -FLT_MAX, 0);
    b.U32(2);
    // The name differs from the file on disk in its separators and case. It still resolves, and
    // the byte comparison below shows it is saved back exactly as written.
    b.String("walk").U8(1).String("Data\\Anims\\walk.scn").U32(0);
    b.String("run").U8(0).U32(0).U32(2).U32(1).String("walker").U32(3);
    b.String("SgTextKeyExtraData").U32(kNone).U32(0).U32(1).F32(0.5f).String("step");
    ControllerHead(b, "SgKeyframeController", kNone, kLoopFlags, 0, 1, kNone);
    b.U32(4);
    WalkerData(b);
    b.U32(1).U32(0);

    SgStream stream;
    ASSERT_TRUE(stream.LoadFromMemory(b.Span())) << stream.GetLastResult().detail;
    auto* walker = SgDynamicCast<SgObjectNET>(stream.GetTopObject(0));
    auto* manager = SgDynamicCast<SgKeyframeManager>(walker->GetControllers());
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->GetSequenceCount(), 2u);
    SgKeyframeSequence* run = manager->GetSequence("run");
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->GetTextKeys()->GetNumKeys(), 1u);
    // run's single entry uses the walker data, so its loop translation matches the file's (2,0,0).
    EXPECT_EQ(run->GetLoopTranslation(), SgVector3(2, 0, 0));
    // Two entries, the ones read from the sequence file.
    EXPECT_EQ(manager->GetSequence("walk")->GetEntryCount(), 2u);
    std::vector<std::uint8_t> saved;
    ASSERT_TRUE(stream.SaveToMemory(saved));
    EXPECT_EQ(saved, b.Bytes());

    // Equal to a copy loaded from the saved bytes; the clone of a manager holds no sequences.
    SgStream again;
    ASSERT_TRUE(again.LoadFromMemory(saved));
    EXPECT_TRUE(walker->IsEqualTo(again.GetTopObject(0)));
    SgPointer<SgObject> clone = manager->Clone();
    EXPECT_EQ(static_cast<SgKeyframeManager*>(clone.Get())->GetSequenceCount(), 0u);
}

TEST_F(SgKeyframeManagerTest, AByReferenceSequenceWhoseFileIsMissingIsSkipped) {
    // An empty working directory, so the referenced sequence file cannot be found.
    TempDir dir;
    ScopedWorkingDir working(dir.Path());
    SceneBytes b;
    b.Header(2);
    b.ObjectHead("SgTestNamedObject", "walker", kNone, 1);
    ControllerHead(b, "SgKeyframeManager", kNone, 12, FLT_MAX, -FLT_MAX, 0);
    b.U32(1).String("walk").U8(1).String("data/anims/walk.scn").U32(0);
    b.U32(1).U32(0);
    SgStream stream;
    TraceMessages trace;
    // The stream still loads; only the sequence is dropped.
    ASSERT_TRUE(stream.LoadFromMemory(b.Span()));
    auto* manager =
        SgDynamicCast<SgKeyframeManager>(SgDynamicCast<SgObjectNET>(stream.GetTopObject(0))->GetControllers());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetSequenceCount(), 0u);
    // The file's failure and the skipped sequence, each on a line of its own.
    const auto has = [&trace](const std::string& start) {
        // Matches messages that begin with the given text, because rfind starting at position 0
        // only finds a match at the start.
        return std::any_of(trace.messages.begin(), trace.messages.end(),
                           [&start](const std::string& message) { return message.rfind(start, 0) == 0; });
    };
    EXPECT_TRUE(has("sequence file data/anims/walk.scn: ")) << ::testing::PrintToString(trace.messages);
    EXPECT_TRUE(has("sequence walk: file data/anims/walk.scn skipped")) << ::testing::PrintToString(trace.messages);
    EXPECT_EQ(trace.Unended(), std::vector<std::string>{});
}

}  // namespace

}  // namespace sg_keyframe_manager_test
