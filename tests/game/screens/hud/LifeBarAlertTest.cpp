// The life bar's fill (with the no-division cases) and its alert: the threshold, the blink at two
// a second and at most five alert sounds.

#include "game/screens/hud/LifeBarAlert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace life_bar_alert_test {

namespace {

TEST(LifeBarAlertTest, FractionOfHitPointsOrRecovery) {
    struct Case {
        bool down;
        float downTime, recovery;
        std::int32_t hp, maxHp;
        float expected;
    };
    const Case cases[] = {
        {false, 0, 5, 30, 120, 0.25f}, {false, 0, 5, 120, 120, 1.0f}, {false, 0, 5, 0, 0, 1.0f},
        {false, 0, 5, 10, -3, 1.0f},   {false, 0, 5, -5, 100, 0.0f},  {true, 1, 4, 0, 100, 0.75f},
        {true, 3, 0, 0, 100, 1.0f},    {true, 9, 4, 0, 100, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(LifeBarAlert::Fraction(c.down, c.downTime, c.recovery, c.hp, c.maxHp), c.expected)
            << c.down << " " << c.downTime << "/" << c.recovery << " " << c.hp << "/" << c.maxHp;
    }
}

TEST(LifeBarAlertTest, AlertStartsAtAQuarterAndNotAbove) {
    LifeBarAlert above;
    EXPECT_FALSE(above.Update(false, std::nextafter(0.25f, 1.0f), 0.1f));
    EXPECT_FALSE(above.IsAlert());
    LifeBarAlert at;
    EXPECT_TRUE(at.Update(false, 0.25f, 0.1f));
    EXPECT_TRUE(at.IsAlert());
    EXPECT_TRUE(at.IsBarShown());
    // Going down stops it and shows the bar.
    EXPECT_FALSE(at.Update(true, 0.1f, 0.1f));
    EXPECT_FALSE(at.IsAlert());
}

TEST(LifeBarAlertTest, BlinksTwiceASecondAndSoundsAtMostFiveTimes) {
    LifeBarAlert alert;
    std::string shown;
    int sounds = 0;
    // Frames of 1/16 s for ten seconds.
    for (int frame = 0; frame < 160; ++frame) {
        sounds += alert.Update(false, 0.1f, 0.0625f) ? 1 : 0;
        if (frame < 18) {
            shown += alert.IsBarShown() ? '#' : '.';
        }
    }
    // Shown for a quarter second, hidden for the next, sounding as each period starts.
    EXPECT_EQ(shown, "#####....####....#");
    EXPECT_EQ(sounds, 5);
    EXPECT_EQ(alert.GetSoundsLeft(), 0);
    // A new alert after recovering sounds again.
    alert.Update(false, 0.9f, 0.0625f);
    EXPECT_TRUE(alert.Update(false, 0.2f, 0.0625f));
}

}  // namespace

}  // namespace life_bar_alert_test
