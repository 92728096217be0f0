// The screens' camera: its frustum from "Data/camera.xml", the defaults for what is missing, and
// the near plane held away from the eye.

#include "game/world/library/GameCamera.h"

#include <gtest/gtest.h>

#include "engine/core/scene/SgCamera.h"
#include "tests/support/EngineTest.h"
#include "tests/support/ScopedState.h"
#include "tests/support/TempDir.h"

namespace game_camera_test {

namespace {

using GameCameraTest = halvorn::test::EngineTest;

// Pass 0 reads a camera file with no frustum element. Pass 1 runs after that file is removed. Both
// give the same defaults, with a viewport spanning the whole unit square.
TEST_F(GameCameraTest, WithoutTheFileTheDefaultFrustumIsUsed) {
    halvorn::test::TempDir folder;
    halvorn::test::ScopedInstallFolder here(folder.Path());
    folder.Write("data/camera.xml", "<Camera><Other/></Camera>");
    for (int pass = 0; pass < 2; ++pass) {
        SgPointer<SgCamera> camera = CreateGameCamera();
        const SgViewFrustum& f = camera->GetFrustum();
        // The defaults are a half-width of 0.25, a half-height of 0.185, a near distance of 20 and
        // a far distance of 1000.
        EXPECT_EQ(f.left, -0.25f);
        EXPECT_EQ(f.right, 0.25f);
        EXPECT_EQ(f.top, 0.185f);
        EXPECT_EQ(f.bottom, -0.185f);
        EXPECT_EQ(f.nearDistance, 20.0f);
        EXPECT_EQ(f.farDistance, 1000.0f);
        EXPECT_EQ(camera->GetViewPort().left, 0.0f);
        EXPECT_EQ(camera->GetViewPort().right, 1.0f);
        EXPECT_EQ(camera->GetViewPort().top, 1.0f);
        EXPECT_EQ(camera->GetViewPort().bottom, 0.0f);
        std::filesystem::remove(folder.Path() / "data" / "camera.xml");
    }
}

// Width and Height give the right and top edges, mirrored for the left and bottom edges.
TEST_F(GameCameraTest, TheFilesValuesSetTheFrustumAndNearIsHeldToFarOverTenThousand) {
    halvorn::test::TempDir folder;
    halvorn::test::ScopedInstallFolder here(folder.Path());
    folder.Write("data/camera.xml",
                 "<Camera><Frustrum><Width>0.5</Width><Height>0.375</Height><Near>0.01</Near>"
                 "<Far>5000</Far></Frustrum></Camera>");
    SgPointer<SgCamera> camera = CreateGameCamera();
    const SgViewFrustum& f = camera->GetFrustum();
    EXPECT_EQ(f.left, -0.5f);
    EXPECT_EQ(f.right, 0.5f);
    EXPECT_EQ(f.top, 0.375f);
    EXPECT_EQ(f.bottom, -0.375f);
    // The near value 0.01 is raised to far / 10000 = 5000 / 10000 = 0.5.
    EXPECT_EQ(f.nearDistance, 0.5f);
    EXPECT_EQ(f.farDistance, 5000.0f);
}

}  // namespace

}  // namespace game_camera_test
