// The scene cache: one read per file while it holds the scene, a new copy for every request,
// a fresh read after emptying, and nothing kept from files that give no scene.

#include "game/world/library/SceneCache.h"

#include <gtest/gtest.h>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgObjectNET.h"
#include "engine/core/object/SgStream.h"
#include "engine/core/properties/SgMaterialProperty.h"
#include "engine/core/scene/SgNode.h"
#include "tests/support/EngineTest.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestWorld.h"

namespace scene_cache_test {

namespace {

// Each test gets a fresh temporary folder that stands as the installation folder. folder_ must
// stay declared before here_, because here_'s initializer reads folder_.Path(); members are built
// in declaration order and torn down in reverse, so the folder outlives the install-folder
// setting.
class SceneCacheTest : public halvorn::test::EngineTest {
protected:
    // Registers the engine classes once for the whole suite, before any test saves or reads a
    // scene through a stream.
    static void SetUpTestSuite() { RegisterEngineClasses(); }
    void SetUp() override {
        EngineTest::SetUp();
        // Save writes under scenes/, so the folder must exist first; create_directories also
        // succeeds when it is already there.
        std::filesystem::create_directories(folder_.Path() / "scenes");
    }
    // Writes top as the single top object of a scene file inside the temporary folder. A failing
    // ASSERT_TRUE here leaves only this helper, not the calling test.
    void Save(const char* name, SgObject* top) {
        SgStream stream;
        stream.InsertTopObject(top);
        ASSERT_TRUE(stream.Save(folder_.File(name).c_str()));
    }

    halvorn::test::TempDir folder_;
    halvorn::test::ScopedInstallFolder here_{folder_.Path()};
    halvorn::test::ScopedGameCloneNaming naming_;
};

// Two requests for one file give a read count of 1 and one kept entry, yet two distinct objects
// carrying the saved name and child. After RemoveAll, a third request must read the file again, so
// the read count goes from 1 to 2.
TEST_F(SceneCacheTest, TwoRequestsReadTheFileOnceAndGetTwoCopies) {
    auto* root = new SgNode;
    root->SetName("canyon");
    root->AttachChild(new SgNode);
    Save("scenes/canyon.scn", root);

    SceneCache cache;
    SgPointer<SgNode> first = cache.GetScene("scenes/canyon.scn");
    SgPointer<SgNode> second = cache.GetScene("scenes/canyon.scn");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Raw addresses differ, so each request hands out its own object rather than the kept one.
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_STREQ(first->GetName(), "canyon");
    EXPECT_EQ(second->GetChildCount(), 1u);
    EXPECT_EQ(cache.GetReadCount(), 1u);
    EXPECT_EQ(cache.GetCount(), 1u);

    cache.RemoveAll();
    EXPECT_EQ(cache.GetCount(), 0u);
    SgPointer<SgNode> third = cache.GetScene("scenes/canyon.scn");
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(cache.GetReadCount(), 2u);
}

// The material file saves a top object that is not a node, garbage.scn has a header line followed
// by junk, and missing.scn is never written. Each name is asked for twice and nothing is kept, so
// 3 names times 2 requests give 6 reads.
TEST_F(SceneCacheTest, FilesThatGiveNoSceneAreNotKeptAndAreTriedAgain) {
    Save("scenes/material.scn", new SgMaterialProperty);
    folder_.Write("scenes/garbage.scn", "Scenegraph File Format, Version 4.0.0.2\nbroken");
    SceneCache cache;
    for (const char* name : {"scenes/material.scn", "scenes/garbage.scn", "scenes/missing.scn"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(cache.GetScene(name), nullptr);
        EXPECT_EQ(cache.GetScene(name), nullptr);
        EXPECT_EQ(cache.GetCount(), 0u);
    }
    EXPECT_EQ(cache.GetReadCount(), 6u);
    // A name that leads out of the installation is not read at all.
    EXPECT_EQ(cache.GetScene("../scenes/material.scn"), nullptr);
    // An absolute path is refused in the same way as one that climbs out with "..".
    EXPECT_EQ(cache.GetScene("/etc/passwd"), nullptr);
    EXPECT_EQ(cache.GetScene(nullptr), nullptr);
    // Still 6: the two refused paths and the null name are turned away before any read.
    EXPECT_EQ(cache.GetReadCount(), 6u);
}

}  // namespace

}  // namespace scene_cache_test
