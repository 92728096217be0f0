/*
 * Drives TGInputManager end to end through the InputTest fixture. Synthetic keys, mouse motion,
 * buttons, wheel, focus changes and virtual controllers are pushed into SDL's queue, and a frame
 * then polls the manager. The tests check either the manager's state or the keyboard and
 * controller events an InputRecorder receives. Time comes only from the steppable clock, so
 * FrameAt fixes the instant each poll sees. The groups cover the held-key list, remap layers with
 * key repeat and key sequences, the normalised mouse position, the scripted glide, controllers,
 * and Init and Release. Start has to run before input is pushed, because it initialises the
 * devices and polls once to acquire them.
 */
#include "framework/input/TGInputManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include "framework/trace/TGTraceStream.h"
#include "platform/DebugOutput.h"
#include "tests/framework/input/InputTestSupport.h"
#include "tests/support/TempDir.h"

namespace tg_input_manager_test {

namespace {

using namespace platform::dinput;
using halvorn::test::InputRecorder;
using halvorn::test::InputTest;
using Keys = std::vector<std::uint16_t>;

// Codes the held-key list reports for the shift and control keys; the right shift and right
// control are reported under these same codes.
constexpr std::uint16_t kLeftShift = 42;
constexpr std::uint16_t kLeftControl = 29;

// --- Keys without any remapping (the game's tables) ---

using HeldKeys = InputTest;

TEST_F(HeldKeys, FollowTheKeysThatAreDownWithBothShiftsAndControlsAsTheLeftOnes) {
    Start();
    InputRecorder recorder;
    Key(DIK_A, true);
    Key(DIK_RSHIFT, true);
    Key(DIK_RCONTROL, true);
    ASSERT_TRUE(PushKeyRepeat(DIK_A));  // the system's auto-repeat adds nothing
    FrameAt(100'000);
    // The list is in the order the keys went down, with the right shift and right control shown
    // under the left codes.
    EXPECT_EQ(manager_.GetHeldKeys(), (Keys{DIK_A, kLeftShift, kLeftControl}));

    Key(DIK_RSHIFT, false);
    Key(DIK_LSHIFT, true);
    Key(DIK_RSHIFT, true);
    FrameAt(200'000);
    // Trace: releasing the right shift removes its entry, so control moves up. The left and right
    // shift then add one entry each, both under the left code, which gives two kLeftShift entries.
    EXPECT_EQ(manager_.GetHeldKeys(), (Keys{DIK_A, kLeftControl, kLeftShift, kLeftShift}));

    Key(DIK_LSHIFT, false);
    Key(DIK_A, false);
    FrameAt(300'000);
    // Releasing the left shift removes only one of the two shift entries, because the right shift
    // is still down.
    EXPECT_EQ(manager_.GetHeldKeys(), (Keys{kLeftControl, kLeftShift}));

    // Nothing is mapped, so nothing repeats and nothing is posted, however long keys are held.
    for (std::int64_t t = 400'000; t < 3'000'000; t += 16'667) {
        // Frames at about 60 a second over 2.6 s of held keys, far longer than the repeat delay
        // the KeyPath tests use.
        FrameAt(t);
    }
    EXPECT_EQ(manager_.GetRepeatCode(), 0);
    EXPECT_TRUE(recorder.keys.empty());
}

TEST_F(HeldKeys, NothingIsPostedForKeysButtonsOrTheWheelWithoutRemapping) {
    Start();
    InputRecorder recorder;
    Key(DIK_SPACE, true);
    // Mouse buttons 0 and 1 enter the held list as the left and right mouse pseudo-keys.
    ASSERT_TRUE(PushMouseButton(0, true));
    ASSERT_TRUE(PushMouseButton(1, true));
    ASSERT_TRUE(PushMouseWheel(1));
    FrameAt(100'000);
    EXPECT_EQ(manager_.GetHeldKeys(),
              (Keys{DIK_SPACE, TGInputManager::KEY_MOUSE_LEFT, TGInputManager::KEY_MOUSE_RIGHT}))
        << "the wheel is down and up at once";
    ASSERT_TRUE(PushMouseButton(0, false));
    ASSERT_TRUE(PushMouseButton(1, false));
    ASSERT_TRUE(PushMouseButton(2, true));
    ASSERT_TRUE(PushMouseButton(2, false));
    ASSERT_TRUE(PushMouseWheel(-3));
    Key(DIK_SPACE, false);
    FrameAt(2'000'000);
    // Every button was released and the wheel is never held, so the list ends empty.
    EXPECT_TRUE(manager_.GetHeldKeys().empty());
    EXPECT_TRUE(recorder.keys.empty());
}

TEST_F(HeldKeys, AreRebuiltFromTheKeyboardWhenTheFocusComesBack) {
    Start();
    // An all-clear 256-entry state, compared below against the buffer the first acquisition left
    // without keys.
    const std::array<std::uint8_t, 256> zero{};
    Key(DIK_A, true);
    FrameAt(10'000);
    EXPECT_EQ(manager_.GetHeldKeys(), (Keys{DIK_A}));

    SetFocus(false);
    // Meanwhile the right shift goes down and A comes up: the window does not see it as key
    // changes, only the keyboard's state has it when the window is in front again.
    Key(DIK_RSHIFT, true);
    Key(DIK_A, false);
    Key(DIK_B, true);
    FrameAt(20'000);
    FrameAt(30'000);
    EXPECT_EQ(manager_.GetHeldKeys(), (Keys{DIK_A})) << "nothing is read while the focus is away";

    SetFocus(true);
    FrameAt(40'000);
    EXPECT_EQ(manager_.GetHeldKeys(), (Keys{DIK_B, kLeftShift})) << "in key order, the right shift folded";
    std::array<std::uint8_t, 256> expected{};
    // 0x80 marks a key as down in the 256-byte state, which is indexed by scan code.
    expected[DIK_B] = 0x80;
    expected[DIK_RSHIFT] = 0x80;
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), manager_.GetKeyState().begin()));

    // The buffers change places at each poll; the state read stays in the one it was read into.
    FrameAt(50'000);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), manager_.GetPreviousKeyState().begin()));
    EXPECT_TRUE(std::equal(zero.begin(), zero.end(), manager_.GetKeyState().begin()))
        << "the first acquisition read no keys into it";

    // The folded shift leaves the list again when it comes up.
    Key(DIK_RSHIFT, false);
    // Only the right shift came up, and its folded left-code entry leaves with it while B stays.
    FrameAt(60'000);
    EXPECT_EQ(manager_.GetHeldKeys(), (Keys{DIK_B}));
}

// --- Remapping, key repeat and key sequences (tables a test provides) ---

using KeyPath = InputTest;

// The code a layer maps a key to. Because the repeat code 0 means no repeat, only a non-zero code
// can be seen repeating.
constexpr std::uint16_t kMoveCode = 100;

TEST_F(KeyPath, HeldMappedKeyRepeatsAfterHalfASecondEveryTwentiethUntilReleased) {
    Start();
    // Both directions are set: the layer maps the key to the code, and the remap entry ties the
    // code back to the key whose release ends its repeat.
    ASSERT_TRUE(manager_.GetBaseLayer()->MapKey(DIK_A, kMoveCode));
    ASSERT_TRUE(manager_.SetRemapEntry(kMoveCode, DIK_A));
    InputRecorder recorder;

    Key(DIK_A, true);
    FrameAt(0);  // down at 10.000 s
    EXPECT_EQ(manager_.GetRepeatCode(), kMoveCode);
    // Rule traced below: repeats wait 0.5 s after the key went down, then post when more than 0.05
    // s has passed since the last repeat time. That time also follows the clock during the delay.
    struct Step {
        std::int64_t at;  // microseconds after the key went down
        std::size_t events;
    };
    const Step steps[] = {
        {300'000, 0},                              // within the delay; the last repeat time follows the clock
        {499'000, 0},                              // last = 10.499
        {501'000, 0},                              // delay over, but not 0.05 s after the last time
        {549'500, 1},                              // 10.5495 > 10.499 + 0.05: the first repeat; last = 10.5495
        {599'000, 1}, {600'000, 2},                // > 10.5995
        {640'000, 2}, {651'000, 3}, {900'000, 4},  // a late frame posts one event, not the ones it missed
        {950'500, 5},
    };
    // Each step sets the clock to the key-down time plus step.at and checks the total of events
    // posted so far.
    for (const Step& step : steps) {
        FrameAt(step.at);
        EXPECT_EQ(recorder.keys.size(), step.events) << "at +" << step.at << " us";
    }
    for (const auto& key : recorder.keys) {
        EXPECT_EQ(key.keyCode, kMoveCode);
        EXPECT_EQ(key.firstWord, 0);
        EXPECT_EQ(key.secondWord, 0);
    }
    EXPECT_FLOAT_EQ(recorder.keys[0].time, 10.5495f) << "stamped with the performance counter's time";

    Key(DIK_A, false);
    FrameAt(1'000'000);
    FrameAt(2'000'000);
    EXPECT_EQ(recorder.keys.size(), 5u) << "releasing the key ends the repeat";
    EXPECT_EQ(manager_.GetRepeatCode(), 0);
}

TEST_F(KeyPath, RepeatEndsOnlyWithTheKeyItsCodeIsRemappedTo) {
    Start();
    ASSERT_TRUE(manager_.GetBaseLayer()->MapKey(DIK_LSHIFT, kMoveCode));
    ASSERT_TRUE(manager_.SetRemapEntry(kMoveCode, DIK_LSHIFT));
    InputRecorder recorder;

    // The right shift is the left one: it maps, repeats, and its release ends the repeat.
    Key(DIK_RSHIFT, true);
    FrameAt(0);
    EXPECT_EQ(manager_.GetRepeatCode(), kMoveCode);
    Key(DIK_Q, true);  // an unmapped key going down starts "no repeat"
    FrameAt(100'000);
    // A repeat code of 0 means no key repeats.
    EXPECT_EQ(manager_.GetRepeatCode(), 0);

    // The left shift also maps to kMoveCode, so going down it starts the repeat again while the
    // right shift is still held.
    Key(DIK_LSHIFT, true);
    FrameAt(200'000);
    Key(DIK_Q, false);  // another key's release leaves the repeat alone
    FrameAt(800'000);
    // Held from +0.2 s to +0.8 s, past the 0.5 s delay and more than 0.05 s since the last time,
    // the left shift has posted exactly one repeat.
    EXPECT_EQ(recorder.KeyCodes(), (Keys{kMoveCode}));
    // Releasing the right shift, which folds onto the left shift the code is remapped to, ends the
    // repeat even with the left shift still down.
    Key(DIK_RSHIFT, false);
    FrameAt(900'000);
    EXPECT_EQ(manager_.GetRepeatCode(), 0);
}

TEST_F(KeyPath, TheLayerWithTheMostHeldModifiersMapsKeysExceptSpaceBackspaceAndArrows) {
    Start();
    TGRemapLayer& base = *manager_.GetBaseLayer();
    const std::uint16_t control[] = {kLeftControl};
    const std::uint16_t controlShift[] = {kLeftControl, kLeftShift};
    const std::uint16_t shift[] = {kLeftShift};
    // AddLayer takes the modifier codes a layer needs held. Two layers with the same single shift
    // are added to show which one wins a tie.
    TGRemapLayer& withControl = *manager_.AddLayer(control);
    TGRemapLayer& withBoth = *manager_.AddLayer(controlShift);
    TGRemapLayer& withShift = *manager_.AddLayer(shift);
    TGRemapLayer& withShiftToo = *manager_.AddLayer(shift);
    // Each layer maps the same three keys into its own thousand, so the code seen shows which
    // layer mapped the key.
    for (const std::uint16_t key : {DIK_A, DIK_SPACE, DIK_UP}) {
        ASSERT_TRUE(base.MapKey(key, 1000 + key));
        ASSERT_TRUE(withControl.MapKey(key, 2000 + key));
        ASSERT_TRUE(withBoth.MapKey(key, 3000 + key));
        ASSERT_TRUE(withShift.MapKey(key, 4000 + key));
        ASSERT_TRUE(withShiftToo.MapKey(key, 5000 + key));
    }

    struct Case {
        const char* what;
        std::vector<std::uint8_t> modifiers;
        std::uint8_t key;
        std::uint16_t code;
    };
    // Example: with the left control and right shift held, the control layer (one modifier) and
    // the control-shift layer (two) both match. The one with more held modifiers wins, giving 3000
    // + A.
    const Case cases[] = {
        {"no modifier", {}, DIK_A, 1000 + DIK_A},
        {"control", {DIK_RCONTROL}, DIK_A, 2000 + DIK_A},
        {"control and shift", {DIK_LCONTROL, DIK_RSHIFT}, DIK_A, 3000 + DIK_A},
        {"shift: the earlier of two equal layers", {DIK_LSHIFT}, DIK_A, 4000 + DIK_A},
        {"space keeps the base meaning", {DIK_LCONTROL}, DIK_SPACE, 1000 + DIK_SPACE},
        {"an arrow keeps the base meaning", {DIK_LCONTROL, DIK_LSHIFT}, DIK_UP, 1000 + DIK_UP},
        {"an unmapped key", {DIK_LCONTROL}, DIK_B, 0},
    };
    for (const Case& c : cases) {
        for (const std::uint8_t modifier : c.modifiers) {
            Key(modifier, true);
        }
        Key(c.key, true);
        Frame();
        // The repeat code shows the mapped code of the last key down without waiting for a repeat
        // event.
        EXPECT_EQ(manager_.GetRepeatCode(), c.code) << c.what;
        Key(c.key, false);
        for (const std::uint8_t modifier : c.modifiers) {
            Key(modifier, false);
        }
        Frame();
        // Once the modifiers are up, the active layer falls back to the base layer before the next
        // case.
        EXPECT_EQ(manager_.GetActiveLayer(), &base) << c.what;
    }
}

TEST_F(KeyPath, SequencePostsItsLeadKeyWhenTheNextTypedKeyIsNotOneOfItsEntries) {
    Start();
    TGRemapLayer& base = *manager_.GetBaseLayer();
    constexpr std::uint16_t kLead = 700;
    ASSERT_TRUE(base.MapKey(DIK_GRAVE, kLead));
    ASSERT_TRUE(base.MapKey(DIK_E, 701));
    ASSERT_TRUE(base.MapKey(DIK_X, 702));
    // A row lists the codes that may follow its lead. Here only 701, E's code, ends the row
    // without posting.
    const TGInputManager::SequenceEntry entries[] = {{701, 1}};
    ASSERT_TRUE(manager_.SetSequenceRow(0, kLead, entries));
    InputRecorder recorder;

    // Lead key down, typed and up arms the row; a key in the row's entries ends it silently.
    Key(DIK_GRAVE, true);
    Key(DIK_GRAVE, false);
    Key(DIK_E, true);
    Frame();
    EXPECT_TRUE(recorder.keys.empty());
    Key(DIK_E, false);

    // Another key ends it with the lead key posted (an unmapped key, code 0, too).
    for (const std::uint8_t next : {DIK_X, DIK_Z}) {
        Key(DIK_GRAVE, true);
        Key(DIK_GRAVE, false);
        Key(next, true);
        Key(next, false);
        Frame();
    }
    // X maps to 702, which is not in the row, and Z is unmapped; each ends its row with the lead
    // posted once.
    EXPECT_EQ(recorder.KeyCodes(), (Keys{kLead, kLead}));

    // A key typed before the lead key comes up does not end the row.
    recorder.keys.clear();
    Key(DIK_GRAVE, true);
    Key(DIK_X, true);
    Key(DIK_X, false);
    Key(DIK_GRAVE, false);
    Frame();
    // The row arms only when the lead key comes up, so the X typed while the grave key was still
    // down does not count as the next key.
    EXPECT_TRUE(recorder.keys.empty());
    Key(DIK_X, true);
    Frame();
    EXPECT_EQ(recorder.KeyCodes(), (Keys{kLead}));

    // SetSequenceRow refuses row index 8.
    EXPECT_FALSE(manager_.SetSequenceRow(8, kLead, entries));
}

TEST_F(KeyPath, WheelAndButtonsGoDownUpAndTypeAsPseudoKeys) {
    Start();
    // A row per pseudo-key posts its lead once the key has gone down, up, and then been typed:
    // exactly the order the mouse sends them in.
    TGRemapLayer& base = *manager_.GetBaseLayer();
    const std::uint16_t pseudo[] = {TGInputManager::KEY_WHEEL_FORWARD, TGInputManager::KEY_WHEEL_BACK,
                                    TGInputManager::KEY_MOUSE_LEFT, TGInputManager::KEY_MOUSE_RIGHT,
                                    TGInputManager::KEY_MOUSE_MIDDLE};
    for (int i = 0; i < 5; ++i) {
        // Each pseudo-key gets a row with no entries whose lead is 800 plus the pseudo-key's code.
        ASSERT_TRUE(base.MapKey(pseudo[i], static_cast<std::uint16_t>(800 + pseudo[i])));
        ASSERT_TRUE(manager_.SetSequenceRow(i, static_cast<std::uint16_t>(800 + pseudo[i]), {}));
    }
    InputRecorder recorder;

    ASSERT_TRUE(PushMouseWheel(1));
    Frame();
    ASSERT_TRUE(PushMouseWheel(-1));
    Frame();
    for (const int button : {0, 1, 2}) {
        ASSERT_TRUE(PushMouseButton(button, true));
        Frame();
        // Button numbers here start at 1, so mouse button 0 is checked as button 1.
        EXPECT_TRUE(manager_.IsButtonDown(button + 1));
        ASSERT_TRUE(PushMouseButton(button, false));
        Frame();
        EXPECT_FALSE(manager_.IsButtonDown(button + 1));
    }
    // The expected leads give the pseudo-key codes as 239 to 243, in the order of the pseudo
    // array.
    EXPECT_EQ(recorder.KeyCodes(), (Keys{800 + 239, 800 + 240, 800 + 241, 800 + 242, 800 + 243}));
}

TEST_F(KeyPath, DisabledManagerIgnoresKeys) {
    Start();
    manager_.SetEnabled(false);
    Key(DIK_A, true);
    ASSERT_TRUE(PushMouseButton(0, true));
    Frame();
    EXPECT_TRUE(manager_.GetHeldKeys().empty());
    EXPECT_TRUE(manager_.IsButtonDown(TGInputManager::BUTTON_LEFT)) << "the button itself still counts";
    manager_.SetEnabled(true);
    Key(DIK_B, true);
    Frame();
    // Only keys that go down after re-enabling are listed; A, pressed while disabled, does not
    // appear.
    EXPECT_EQ(manager_.GetHeldKeys(), (Keys{DIK_B}));
}

// --- The mouse ---

using Mouse = InputTest;

TEST_F(Mouse, MovementMovesTheNormalisedPositionWithinZeroAndOne) {
    Start();
    // Start leaves the position in the middle of the 0 to 1 range.
    EXPECT_FLOAT_EQ(manager_.GetPositionX(), 0.5f);
    EXPECT_FLOAT_EQ(manager_.GetPositionY(), 0.5f);

    ASSERT_TRUE(PushMouseMotion(64, 0));
    ASSERT_TRUE(PushMouseMotion(0, -48));
    Frame();
    // Trace: both motions of the poll are summed. 64 of a 640-pixel width is 0.1, so x goes from
    // 0.5 to 0.6; -48 of 480 is -0.1, so y goes from 0.5 to 0.4.
    EXPECT_FLOAT_EQ(manager_.GetPositionX(), 0.6f);
    EXPECT_FLOAT_EQ(manager_.GetPositionY(), 0.4f);
    EXPECT_FLOAT_EQ(manager_.GetMovementX(), 0.1f);
    EXPECT_FLOAT_EQ(manager_.GetMovementY(), -0.1f);
    EXPECT_EQ(manager_.GetMouseX(), 64);
    EXPECT_EQ(manager_.GetMouseY(), -48);

    Frame();
    EXPECT_EQ(manager_.GetMovementX(), 0.0f) << "movement is per poll";
    EXPECT_EQ(manager_.GetMouseX(), 0);
    EXPECT_FLOAT_EQ(manager_.GetPositionX(), 0.6f);

    ASSERT_TRUE(PushMouseMotion(1000, -1000));
    Frame();
    // 0.6 + 1000/640 is clamped to 1, and 0.4 - 1000/480 is clamped to 0.
    EXPECT_EQ(manager_.GetPositionX(), 1.0f);
    EXPECT_EQ(manager_.GetPositionY(), 0.0f);
    EXPECT_EQ(manager_.GetMouseX(), 1000) << "the movement itself is not clamped";
    ASSERT_TRUE(PushMouseMotion(-5000, 10));
    Frame();
    EXPECT_EQ(manager_.GetPositionX(), 0.0f);
    // -5000/640 clamps x to 0, while y moves up from 0 by 10/480.
    EXPECT_FLOAT_EQ(manager_.GetPositionY(), 10.0f / 480.0f);

    // Other bounds scale the movement, while the position keeps moving by pixels of 640 x 480.
    manager_.SetMouseBounds(320, 240);
    manager_.SetMouseBounds(0, 100);  // ignored
    ASSERT_TRUE(PushMouseMotion(32, 24));
    Frame();
    // Trace: 32 of the new width 320 is a movement of 0.1, while the position moves by 32/640 =
    // 0.05 from 0.
    EXPECT_FLOAT_EQ(manager_.GetMovementX(), 0.1f);
    EXPECT_FLOAT_EQ(manager_.GetMovementY(), 0.1f);
    EXPECT_EQ(manager_.GetMouseX(), 32);
    EXPECT_FLOAT_EQ(manager_.GetPositionX(), 0.05f);
    EXPECT_FLOAT_EQ(manager_.GetPositionY(), 10.0f / 480.0f + 0.05f);
}

// On an 800 x 600 window a pixel is 1 / 800 of the width, which a float holds only nearly: several
// motions summed in one poll and scaled back come out just below their pixels, and the truncated
// reading drops one every poll. The reading with its fraction keeps every pixel, slow and fast.
TEST_F(Mouse, TheMovementWithItsFractionKeepsEveryPixelOfManyPolls) {
    struct Case {
        std::int32_t pixels;   // of one motion
        std::int32_t motions;  // in one poll
    };
    // Pairs of pixels per motion and motions per poll; each pair runs for 60 polls.
    static const Case kCases[] = {{1, 5}, {3, 5}, {3, 6}};
    Start();
    manager_.SetMouseBounds(800, 600);
    for (const Case& c : kCases) {
        float sumX = 0.0f;
        float sumY = 0.0f;
        std::int32_t truncated = 0;
        for (int poll = 0; poll < 60; ++poll) {
            for (int m = 0; m < c.motions; ++m) {
                ASSERT_TRUE(PushMouseMotion(c.pixels, -c.pixels));
            }
            Frame();
            // GetMouseMovementX keeps the fraction, while GetMouseX, summed below, is the
            // truncated whole-pixel reading.
            sumX += manager_.GetMouseMovementX();
            sumY += manager_.GetMouseMovementY();
            truncated += std::abs(manager_.GetMouseX()) + std::abs(manager_.GetMouseY());
        }
        // Example: 3 pixels in 6 motions over 60 polls is 1080 pixels on each axis.
        const float moved = 60.0f * static_cast<float>(c.pixels * c.motions);
        EXPECT_NEAR(sumX, moved, 0.01f) << c.pixels << " x " << c.motions;
        EXPECT_NEAR(sumY, -moved, 0.01f) << c.pixels << " x " << c.motions;
        // The truncated readings of both axes together stay under twice the distance moved, so at
        // least one pixel was lost.
        EXPECT_LT(truncated, static_cast<std::int32_t>(2.0f * moved))
            << "the truncated reading loses pixels here: " << c.pixels << " x " << c.motions;
    }
}

TEST_F(Mouse, SetAndMoveUpdatesClampAndANumberThatIsNoneBecomesZero) {
    struct Case {
        std::int32_t kind;
        float x;
        float y;
        float expectX;
        float expectY;
    };
    // MOUSE_SET places the position and MOUSE_MOVE adds to it; either result is clamped to 0..1.
    // Cases run in order, so (0.25, 0.75) plus (0.5, -0.5) gives (0.75, 0.25).
    const Case cases[] = {
        {TGInputManager::MOUSE_SET, 0.25f, 0.75f, 0.25f, 0.75f},
        {TGInputManager::MOUSE_MOVE, 0.5f, -0.5f, 0.75f, 0.25f},
        {TGInputManager::MOUSE_SET, -0.1f, 1.5f, 0.0f, 1.0f},
        {TGInputManager::MOUSE_SET, std::nanf(""), 0.5f, 0.0f, 0.5f},
        {TGInputManager::MOUSE_MOVE, 2.0f, std::nanf(""), 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        manager_.MouseEvent(TGInputManager::BUTTON_NONE, c.x, c.y, c.kind);
        EXPECT_EQ(manager_.GetPositionX(), c.expectX);
        EXPECT_EQ(manager_.GetPositionY(), c.expectY);
    }
}

TEST_F(Mouse, ButtonsReleasedWhileTheFocusWasAwayAreReleasedWhenItComesBack) {
    Start();
    ASSERT_TRUE(PushMouseButton(0, true));
    ASSERT_TRUE(PushMouseButton(1, true));
    Frame();
    ASSERT_TRUE(manager_.IsButtonDown(TGInputManager::BUTTON_LEFT));

    SetFocus(false);
    // These changes wait while the focus is away. The left release and the middle press are taken
    // when it returns, but the motion is not.
    ASSERT_TRUE(PushMouseButton(0, false));
    ASSERT_TRUE(PushMouseButton(2, true));
    ASSERT_TRUE(PushMouseMotion(50, 50));
    Frame();
    EXPECT_TRUE(manager_.IsButtonDown(TGInputManager::BUTTON_LEFT)) << "not read without the focus";
    EXPECT_FLOAT_EQ(manager_.GetPositionX(), 0.5f);

    SetFocus(true);
    Frame();
    EXPECT_FALSE(manager_.IsButtonDown(TGInputManager::BUTTON_LEFT));
    EXPECT_TRUE(manager_.IsButtonDown(TGInputManager::BUTTON_RIGHT));
    EXPECT_TRUE(manager_.IsButtonDown(TGInputManager::BUTTON_MIDDLE));
    // The keyboard's rebuild of the held keys knows nothing of the mouse: the right button,
    // still down, is off the list; the middle one came down meanwhile.
    EXPECT_EQ(manager_.GetHeldKeys(), (Keys{TGInputManager::KEY_MOUSE_MIDDLE}));
    EXPECT_FLOAT_EQ(manager_.GetPositionX(), 0.5f) << "movement made without the focus is not taken";

    ASSERT_TRUE(PushMouseMotion(64, 0));
    Frame();
    // From 0.5, 64 of 640 adds 0.1, which shows motion is taken again once the focus is back.
    EXPECT_FLOAT_EQ(manager_.GetPositionX(), 0.6f);
}

TEST_F(Mouse, RecentringPutsTheCursorInTheMiddleOfTheBoundsWhileTheWindowHasTheFocus) {
    Start();
    // Bounds of 400 x 300 put their middle at 200, 150, where recentring places the cursor.
    manager_.SetMouseBounds(400, 300);
    int x = -1;
    int y = -1;
    platform::WarpCursor(window_.get(), 7, 9);
    Frame();
    ASSERT_TRUE(platform::GetCursorPosition(window_.get(), &x, &y));
    EXPECT_EQ(x, 7) << "off: the cursor stays";
    EXPECT_EQ(y, 9);

    manager_.SetRecentre(true);
    ASSERT_TRUE(PushMouseMotion(40, 0));
    Frame();
    ASSERT_TRUE(platform::GetCursorPosition(window_.get(), &x, &y));
    EXPECT_EQ(x, 200);
    EXPECT_EQ(y, 150);
    // 40 of the 400-pixel bounds is 0.1, measured before the cursor is put back.
    EXPECT_FLOAT_EQ(manager_.GetMovementX(), 0.1f);
    Frame();
    EXPECT_EQ(manager_.GetMouseX(), 0) << "putting the cursor back is not movement";

    SetFocus(false);
    platform::WarpCursor(window_.get(), 7, 9);
    Frame();
    ASSERT_TRUE(platform::GetCursorPosition(window_.get(), &x, &y));
    EXPECT_EQ(x, 7) << "not while another window is in front";
}

// --- The glide ---

std::vector<std::uint8_t> GlideBytes(float duration, float elapsed, float startX, float startY, float endX, float endY,
                                     std::int32_t allowInput, std::int32_t releaseButton) {
    // Field order of a glide state: duration, elapsed, start x and y, end x and y, the allow-input
    // flag, two floats fixed here at 7 and 8, and the button to release.
    halvorn::test::Bytes bytes;
    bytes.F32(duration)
        .F32(elapsed)
        .F32(startX)
        .F32(startY)
        .F32(endX)
        .F32(endY)
        .I32(allowInput)
        .F32(7.0f)
        .F32(8.0f)
        .I32(releaseButton);
    return bytes.Data();
}

using Glide = InputTest;

TEST_F(Glide, MovesThePointerAlongASineEaseAndReleasesItsButtonAtTheEnd) {
    Start();
    ASSERT_TRUE(PushMouseButton(0, true));
    FrameAt(0);
    // A one-second glide from (0, 0) to (1, 0.5) that takes no input and releases the left button
    // at its end.
    halvorn::test::ReadStream glide(GlideBytes(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0, TGInputManager::BUTTON_LEFT));
    ASSERT_TRUE(manager_.ReadGlideState(glide.Stream()));

    // The ease is sin(t * pi / 2); at t = 0.25, 0.5 and 0.75 of the duration this gives sin(pi/8),
    // sin(pi/4) and sin(3pi/8).
    const double quarter = std::numbers::pi / 8.0;
    const float expected[] = {static_cast<float>(std::sin(quarter)), static_cast<float>(std::sin(2 * quarter)),
                              static_cast<float>(std::sin(3 * quarter))};
    for (int step = 0; step < 3; ++step) {
        ASSERT_TRUE(PushMouseMotion(-300, 300));  // ignored while the glide runs
        FrameAt(250'000 * (step + 1));
        EXPECT_NEAR(manager_.GetPositionX(), expected[step], 1e-5) << step;
        // y follows the same ease toward 0.5, so it stays half of x.
        EXPECT_NEAR(manager_.GetPositionY(), 0.5f * expected[step], 1e-5) << step;
        EXPECT_TRUE(manager_.IsButtonDown(TGInputManager::BUTTON_LEFT));
        EXPECT_EQ(manager_.GetMouseX(), -300) << "movement is still measured";
    }
    FrameAt(1'000'000);
    EXPECT_EQ(manager_.GetPositionX(), 1.0f);
    EXPECT_EQ(manager_.GetPositionY(), 0.5f);
    EXPECT_EQ(manager_.GetGlide().duration, 0.0f) << "over: a real clock ends every glide";
    EXPECT_FALSE(manager_.IsButtonDown(TGInputManager::BUTTON_LEFT));

    ASSERT_TRUE(PushMouseMotion(-64, 0));
    FrameAt(1'100'000);
    // From 1.0, -64 of 640 is -0.1, giving 0.9.
    EXPECT_FLOAT_EQ(manager_.GetPositionX(), 0.9f) << "the mouse moves the pointer again";
}

TEST_F(Glide, StepsAtMostOneSecondAFrameAndWaitsWhileItAllowsInput) {
    Start();
    FrameAt(0);
    halvorn::test::ReadStream slow(GlideBytes(4.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0, TGInputManager::BUTTON_NONE));
    ASSERT_TRUE(manager_.ReadGlideState(slow.Stream()));
    FrameAt(3'000'000);  // a 3 s frame moves the glide by 1 s
    EXPECT_FLOAT_EQ(manager_.GetGlide().elapsed, 1.0f);
    // 1 s into a 4 s glide is t = 0.25, so x is sin(pi/8).
    EXPECT_NEAR(manager_.GetPositionX(), std::sin(std::numbers::pi / 8.0), 1e-5);

    // Reading a new state replaces the running glide; this one has the allow-input flag set.
    halvorn::test::ReadStream waiting(GlideBytes(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1, TGInputManager::BUTTON_NONE));
    ASSERT_TRUE(manager_.ReadGlideState(waiting.Stream()));
    ASSERT_TRUE(PushMouseMotion(64, 0));
    FrameAt(3'500'000);
    // After a 0.5 s frame that carried mouse motion, elapsed is still 0.
    EXPECT_EQ(manager_.GetGlide().elapsed, 0.0f);
    // The position was not reset to the new glide's start: the motion was added to where the first
    // glide left it.
    EXPECT_FLOAT_EQ(manager_.GetPositionX(), std::sin(std::numbers::pi / 8.0) + 0.1f) << "input is taken";
}

TEST_F(Glide, StateStreamsInItsFieldOrderAndRefusesStatesThatCouldNeverEnd) {
    // A negative allow-input flag and a release button of 3 are accepted along with the other
    // fields.
    const std::vector<std::uint8_t> fields = GlideBytes(2.0f, 0.5f, 0.1f, 0.2f, 0.3f, 0.4f, -1, 3);
    halvorn::test::ReadStream in(fields);
    ASSERT_TRUE(manager_.ReadGlideState(in.Stream()));
    // Writing back gives exactly the bytes read, so write and read share one field order.
    EXPECT_EQ(halvorn::test::Written([&](TGStream& s) { return manager_.WriteGlideState(s); }), fields);

    // Refused: a NaN, infinite or negative duration, a NaN elapsed time, an infinite end, and a
    // state one byte short.
    const std::vector<std::uint8_t> refused[] = {
        GlideBytes(std::nanf(""), 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0, 0),
        GlideBytes(INFINITY, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0, 0),
        GlideBytes(1.0f, std::nanf(""), 0.0f, 0.0f, 1.0f, 1.0f, 0, 0),
        GlideBytes(-1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0, 0),
        GlideBytes(1.0f, 0.0f, 0.0f, 0.0f, -INFINITY, 1.0f, 0, 0),
        std::vector<std::uint8_t>(fields.begin(), fields.end() - 1),
    };
    for (const std::vector<std::uint8_t>& bytes : refused) {
        halvorn::test::ReadStream bad(bytes);
        EXPECT_FALSE(manager_.ReadGlideState(bad.Stream()));
        EXPECT_EQ(manager_.GetGlide().duration, 2.0f) << "a refused state changes nothing";
    }
}

// --- Game controllers ---

using Controllers = InputTest;
using halvorn::test::GamepadRecord;
using Pads = std::vector<GamepadRecord>;
using V = platform::dinput::VirtualController;

constexpr float kRest = 1.0f / 32768.0f;  // SDL's 0 is 1 on the scale -32767..32768

void Centre(V& pad, int axes) {
    // ASSERT inside this void helper returns from the helper only; the calling test carries on.
    for (int axis = 0; axis < axes; ++axis) {
        ASSERT_TRUE(pad.SetAxis(axis, 0));
    }
}

TEST_F(Controllers, ChangesPostGamepadEventsWithTheirCodesAndStates) {
    V pad(6, 15, 1);
    ASSERT_TRUE(pad.IsAttached());
    Centre(pad, 6);
    InputRecorder recorder;
    // Flags 7 add controllers to keyboard and mouse and poll them; the flags 3 test below shows a
    // controller being set up but not polled.
    Start(7);
    const DirectInputDevice* device = manager_.GetController(0);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetPresentFlags(), 1u | 2u | 4u | 8u | 16u | 32u | 256u);
    EXPECT_EQ(device->GetAxisMaximum(DirectInputDevice::AXIS_X), 32768);
    EXPECT_EQ(device->GetAxisMinimum(DirectInputDevice::AXIS_RZ), -32767);
    EXPECT_EQ(device->GetPovMaximum(), 35999);
    // The first poll finds every axis away from the 0 the records start with.
    EXPECT_EQ(recorder.pads, (Pads{{kRest, 2, 0x100, 0},
                                   {kRest, 2, 0x101, 0},
                                   {kRest, 2, 0x102, 0},
                                   {kRest, 2, 0x103, 0},
                                   {kRest, 2, 0x104, 0},
                                   {kRest, 2, 0x105, 0}}));

    struct Step {
        const char* what;
        std::function<void()> change;
        Pads posted;
    };
    // Hat steps post code 0x106 with the position as a fraction of a turn (-1 when centred), then
    // each direction that changed with state 1 pressed or 2 released. The traces show 0x20 up,
    // 0x21 right, 0x22 down, 0x23 left.
    const Step steps[] = {
        {"nothing changes", [] {}, {}},
        {"axes",
         [&] {
             // Values map as (SDL + 1) / 32768: 16383 gives 0.5, and -32768 gives -32767/32768.
             ASSERT_TRUE(pad.SetAxis(0, 16383));
             ASSERT_TRUE(pad.SetAxis(5, -32768));
         },
         {{0.5f, 2, 0x100, 0}, {-32767.0f / 32768.0f, 2, 0x105, 0}}},
        {"hat up and right",
         [&] { ASSERT_TRUE(pad.SetHat(0, V::kHatUp | V::kHatRight)); },
         {{0.125f, 2, 0x106, 0}, {0.125f, 2, 0x20, 1}, {0.125f, 2, 0x21, 1}}},
        {"hat right", [&] { ASSERT_TRUE(pad.SetHat(0, V::kHatRight)); }, {{0.25f, 2, 0x106, 0}, {0.25f, 2, 0x20, 2}}},
        {"hat down and left",
         [&] { ASSERT_TRUE(pad.SetHat(0, V::kHatDown | V::kHatLeft)); },
         {{0.625f, 2, 0x106, 0}, {0.625f, 2, 0x21, 2}, {0.625f, 2, 0x22, 1}, {0.625f, 2, 0x23, 1}}},
        {"hat centred",
         [&] { ASSERT_TRUE(pad.SetHat(0, 0)); },
         {{-1.0f, 2, 0x106, 0}, {-1.0f, 2, 0x22, 2}, {-1.0f, 2, 0x23, 2}}},
        {"buttons down",
         [&] {
             ASSERT_TRUE(pad.SetButton(3, true));
             ASSERT_TRUE(pad.SetButton(14, true));
         },
         {{1.0f, 2, 3, 1}, {1.0f, 2, 14, 1}}},
        {"held", [] {}, {}},
        {"button up", [&] { ASSERT_TRUE(pad.SetButton(3, false)); }, {{0.0f, 2, 3, 2}}},
    };
    // Every key bit is set first so the release shows its own bit cleared. The bits are static, so
    // the test clears them at the end.
    TGInputManager::SetControllerKeyBits(0, 0xFFFFFFFFu);
    for (const Step& step : steps) {
        recorder.pads.clear();
        step.change();
        Frame();
        EXPECT_EQ(recorder.pads, step.posted) << step.what;
    }
    EXPECT_EQ(TGInputManager::GetControllerKeyBits(0), ~(1u << 3)) << "the released button's bit is cleared";
    TGInputManager::SetControllerKeyBits(0, 0);
}

TEST_F(Controllers, AreSetUpButNotPolledWithTheGameFlags) {
    V pad(2, 4, 0);
    ASSERT_TRUE(pad.IsAttached());
    InputRecorder recorder;
    // With flags 3 the controller is made but not polled, so neither the button nor the axis posts
    // anything.
    Start(3);
    ASSERT_NE(manager_.GetController(0), nullptr);
    EXPECT_TRUE(manager_.GetController(0)->HasDevice());
    ASSERT_TRUE(pad.SetButton(0, true));
    ASSERT_TRUE(pad.SetAxis(0, 1000));
    Frame();
    Frame();
    EXPECT_TRUE(recorder.pads.empty());
}

TEST_F(Controllers, AtMostFourAreTakenAndEachPostsAsItsOwnNumber) {
    std::vector<std::unique_ptr<V>> pads;
    for (int i = 0; i < 5; ++i) {
        pads.push_back(std::make_unique<V>(2, 2, 0));
        ASSERT_TRUE(pads.back()->IsAttached());
    }
    InputRecorder recorder;
    Start(7);
    // Only four devices are shared; the fifth controller is left out.
    EXPECT_EQ(DirectInputDevice::GetSharedDeviceCount(), 4);
    for (int slot = 0; slot < 4; ++slot) {
        ASSERT_TRUE(manager_.GetController(slot)->HasDevice()) << slot;
        EXPECT_EQ(manager_.GetController(slot)->GetPresentFlags(), 3u);
    }
    recorder.pads.clear();
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(pads[static_cast<std::size_t>(i)]->SetButton(1, true));
    }
    Frame();
    // Slots 0 to 3 post as controller numbers 2 to 5, and the fifth pad's press posts nothing.
    EXPECT_EQ(recorder.pads, (Pads{{1.0f, 2, 1, 1}, {1.0f, 3, 1, 1}, {1.0f, 4, 1, 1}, {1.0f, 5, 1, 1}}));

    // An unplugged controller is skipped; the others go on.
    recorder.pads.clear();
    // Destroying the second pad's object unplugs that controller.
    pads[1].reset();
    ASSERT_TRUE(pads[2]->SetButton(1, false));
    Frame();
    Frame();
    // Over both frames only the third pad's release posts, from slot 2 as number 4.
    EXPECT_EQ(recorder.pads, (Pads{{0.0f, 4, 1, 2}}));

    manager_.Release();
    // Release gives back every shared device.
    EXPECT_EQ(DirectInputDevice::GetSharedDeviceCount(), 0);
}

TEST_F(Controllers, AreAcquiredAgainWhenTheFocusComesBack) {
    V pad(1, 1, 0);
    ASSERT_TRUE(pad.IsAttached());
    Centre(pad, 1);
    InputRecorder recorder;
    Start(7);
    recorder.pads.clear();
    SetFocus(false);
    ASSERT_TRUE(pad.SetButton(0, true));
    Frame();
    EXPECT_TRUE(recorder.pads.empty());
    SetFocus(true);
    Frame();  // the lost controller is acquired again; this read reports nothing
    Frame();
    EXPECT_EQ(recorder.pads, (Pads{{1.0f, 2, 0, 1}}));
}

// --- Set-up and release ---

using Life = InputTest;

TEST_F(Life, ASecondInitReplacesTheDevicesOfTheFirst) {
    platform::EventPump& pump = platform::EventPump::Instance();
    // Counts the listeners before Init, so the devices' own listeners can be told apart from those
    // already registered.
    const std::size_t listeners = pump.GetListenerCount();
    manager_.Init(7);
    const std::size_t withDevices = pump.GetListenerCount();
    EXPECT_EQ(withDevices, listeners + 2) << "keyboard and mouse";
    manager_.Init(3);
    // The second Init releases the first one's devices before making its own, so the count does
    // not grow.
    EXPECT_EQ(pump.GetListenerCount(), withDevices);
    EXPECT_EQ(manager_.GetDeviceFlags(), 3u);

    Frame();
    Key(DIK_A, true);
    Frame();
    EXPECT_EQ(manager_.GetHeldKeys(), (Keys{DIK_A})) << "one keyboard reads the key once";

    manager_.Release();
    EXPECT_EQ(pump.GetListenerCount(), listeners);
    EXPECT_EQ(manager_.GetDeviceFlags(), 0u);
    // Release also drops the base layer, so nothing can be mapped until the next Init.
    EXPECT_EQ(manager_.GetBaseLayer(), nullptr);
    Key(DIK_B, true);
    Frame();  // nothing to poll and nothing to map: no crash

    manager_.Init(3);
    ASSERT_NE(manager_.GetBaseLayer(), nullptr) << "a new base layer";
    Frame();
    Key(DIK_C, true);
    Frame();
    EXPECT_EQ(manager_.GetHeldKeys().back(), DIK_C);
}

TEST_F(Life, AFailedStepIsTracedAndEndsInit) {
    halvorn::test::TempDir dir;
    // Sends trace output to the debug window; the file sits in a temporary working directory,
    // where ReadConfig finds it.
    dir.Write("TGTraceStream.cfg", "Outputs: DebugWindow\n");
    halvorn::test::ScopedWorkingDir working(dir.Path());
    ASSERT_TRUE(TGTraceStream::ReadConfig());
    std::string captured;
    // The sink gathers the debug output into captured; the previous sink is put back at the end.
    const platform::DebugOutputSink previous =
        platform::SetDebugOutputSink([&captured](std::string_view text) { captured += text; });

    // Without a main window the foreground cooperative level cannot be set.
    TGPlatform::Instance().SetMainWindow(nullptr);
    const std::size_t listeners = platform::EventPump::Instance().GetListenerCount();
    manager_.Init(3);
    EXPECT_EQ(captured, "TGInputManager: Unable to set DirectInput Keyboard cooperative level\n\n");
    // The trace line and the count of one new listener show Init stopped after making the
    // keyboard.
    EXPECT_EQ(platform::EventPump::Instance().GetListenerCount(), listeners + 1) << "no mouse was made";

    platform::SetDebugOutputSink(previous);
    // Reset undoes the trace configuration read above.
    TGTraceStream::Reset();
}

}  // namespace

}  // namespace tg_input_manager_test
