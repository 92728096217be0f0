// The UI's 2D transforms: composition applies the first map, then the second; the inverse is exact
// for every mix of scales, rotations and translations, so a point mapped there and back returns.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>

#include "ui/UITransform.h"

namespace ui_transform_test {

namespace {

struct Case {
    const char* name;
    UITransform transform;
};

// Layout scales of the three screen sizes, rotations, translations, and their mixtures (the
// entries a placement pushes on the layout scale produce the last ones).
std::vector<Case> Transforms() {
    const float pi = std::numbers::pi_v<float>;
    UITransform scaledRotation = UITransform::Scale(1.6f, 1.6f).Then(UITransform::Rotation(pi / 6));
    scaledRotation.SetTranslation(300.0f, -40.0f);
    return {
        {"identity", UITransform()},
        {"translation", UITransform::Translation(12.5f, -7.0f)},
        {"layout 800", UITransform::Scale(1.25f, 1.25f)},
        {"layout 1024", UITransform::Scale(1.6f, 1.6f)},
        {"uneven scale", UITransform::Scale(2.0f, 0.5f)},
        {"rotation", UITransform::Rotation(0.7f)},
        {"scale then rotation then move",
         UITransform::Scale(1.6f, 1.6f).Then(UITransform::Rotation(-1.1f)).Then(UITransform::Translation(512, 384))},
        {"move then uneven scale then rotation",
         UITransform::Translation(-30, 20).Then(UITransform::Scale(1.25f, 0.8f)).Then(UITransform::Rotation(2.5f))},
        {"scaled rotation with its own scale", scaledRotation},
        {"mirror", UITransform::Scale(-1.0f, 1.0f).Then(UITransform::Translation(640, 0))},
    };
}

TEST(UITransformTest, InverseCarriesEveryPointBack) {
    const float points[][2] = {{0, 0}, {1, 0}, {0, 1}, {320, 240}, {-75.5f, 410.25f}, {639, 479}, {1000, -500}};
    for (const Case& c : Transforms()) {
        const std::optional<UITransform> inverse = c.transform.Inverse();
        ASSERT_TRUE(inverse.has_value()) << c.name;
        for (const auto& p : points) {
            float x = p[0];
            float y = p[1];
            c.transform.ApplyToPoint(x, y);
            inverse->ApplyToPoint(x, y);
            EXPECT_NEAR(x, p[0], 1e-4f * std::max(1.0f, std::abs(p[0]))) << c.name;
            EXPECT_NEAR(y, p[1], 1e-4f * std::max(1.0f, std::abs(p[1]))) << c.name;
        }
        // The same the other way round, and composed with its inverse it moves nothing.
        float x = 17.0f;
        float y = -3.0f;
        inverse->ApplyToPoint(x, y);
        c.transform.ApplyToPoint(x, y);
        EXPECT_NEAR(x, 17.0f, 1e-4f) << c.name;
        EXPECT_NEAR(y, -3.0f, 1e-4f) << c.name;
        const UITransform there = c.transform.Then(*inverse);
        float u = 250.0f;
        float v = 125.0f;
        there.ApplyToPoint(u, v);
        EXPECT_NEAR(u, 250.0f, 1e-3f) << c.name;
        EXPECT_NEAR(v, 125.0f, 1e-3f) << c.name;
    }
}

TEST(UITransformTest, ThenAppliesTheFirstMapAndThenTheSecond) {
    const std::vector<Case> cases = Transforms();
    for (const Case& a : cases) {
        for (const Case& b : cases) {
            float x1 = 33.0f;
            float y1 = 71.0f;
            a.transform.ApplyToPoint(x1, y1);
            b.transform.ApplyToPoint(x1, y1);
            float x2 = 33.0f;
            float y2 = 71.0f;
            a.transform.Then(b.transform).ApplyToPoint(x2, y2);
            EXPECT_NEAR(x2, x1, 1e-3f) << a.name << " then " << b.name;
            EXPECT_NEAR(y2, y1, 1e-3f) << a.name << " then " << b.name;
        }
    }
}

TEST(UITransformTest, PartsOfAnEntryActInTheirOrder) {
    // Scale after rotation, then translation: (1, 0) turned a quarter (clockwise on a y-down
    // screen) is (0, 1), scaled to (0, 3), moved to (10, 23).
    UITransform t = UITransform::Rotation(std::numbers::pi_v<float> / 2);
    t.SetScale(2.0f, 3.0f);
    t.SetTranslation(10.0f, 20.0f);
    float x = 1.0f;
    float y = 0.0f;
    t.ApplyToPoint(x, y);
    EXPECT_NEAR(x, 10.0f, 1e-5f);
    EXPECT_NEAR(y, 23.0f, 1e-5f);
    float vx = 1.0f;
    float vy = 0.0f;
    t.ApplyToVector(vx, vy);
    EXPECT_NEAR(vx, 0.0f, 1e-5f);
    EXPECT_NEAR(vy, 3.0f, 1e-5f);
}

TEST(UITransformTest, ASingularMapHasNoInverse) {
    EXPECT_FALSE(UITransform::Scale(0.0f, 1.0f).Inverse().has_value());
    UITransform flat;
    flat.SetLinear(1, 2, 2, 4);
    EXPECT_FALSE(flat.Inverse().has_value());
    EXPECT_TRUE(UITransform().IsIdentity());
    EXPECT_FALSE(UITransform::Translation(0.5f, 0).IsIdentity());
}

}  // namespace

}  // namespace ui_transform_test
