// The command line's words and switch searches, and the key map and mouse queues of the window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/AppCommandLine.h"
#include "app/AppKeyMap.h"
#include "app/AppMouseState.h"

namespace app_command_line_test {

namespace {

// Collects the words from index 1 onwards; word 0 is left out of every comparison.
std::vector<std::string> Words(const char* text) {
    AppCommandLine line(text);
    std::vector<std::string> words;
    for (std::uint32_t i = 1; i < line.GetWordCount(); ++i) {
        words.push_back(line.GetWord(i));
    }
    return words;
}

// Runs of spaces and tabs separate words, and trailing blanks add none. A quoted span is one word
// without its quotes, even when the closing quote is missing. A single leading space yields an
// empty first word.
TEST(AppCommandLineTest, SplitsIntoWords) {
    const struct {
        const char* text;
        std::vector<std::string> words;
    } cases[] = {
        {nullptr, {}},
        {"", {}},
        {"-full -dx8", {"-full", "-dx8"}},
        {"-full \t  -dx8  ", {"-full", "-dx8"}},
        {"\"two words\" -x", {"two words", "-x"}},
        {"\"open quote", {"open quote"}},
        {" -a", {"", "-a"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Words(c.text), c.words) << (c.text != nullptr ? c.text : "(null)");
    }
}

// FindOption matches a word equal to a minus sign followed by the name, case-sensitively. It sets
// found to 1 and marks the word used, so the next call returns the following occurrence. When none
// is left, it returns 0, sets found to 0 and records an error text. HasOption needs the whole
// name: "dx" does not find "-dx8".
TEST(AppCommandLineTest, FindsEachSwitchOnceByItsExactName) {
    AppCommandLine line("-full full -Full -full -dx8");
    std::uint8_t found = 9;
    EXPECT_EQ(line.FindOption("full", found), 1u);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(line.FindOption("full", found), 4u);  // the next occurrence
    EXPECT_EQ(line.FindOption("full", found), 0u);
    EXPECT_EQ(found, 0);
    EXPECT_STREQ(line.GetLastError(), "option not found");
    EXPECT_EQ(line.HasOption("dx"), 0u);
    EXPECT_EQ(line.HasOption("dx8"), 5u);
    EXPECT_FALSE(line.IsUsed(2));  // "full" without its minus sign never matches
    EXPECT_FALSE(line.IsUsed(3));
}

// Each virtual key must translate to the code beside it; keys 108 and 255 give 0.
TEST(AppKeyMapTest, TranslatesVirtualKeys) {
    const struct {
        std::uint32_t virtualKey;
        std::int32_t code;
    } cases[] = {{27, 10},   {190, 25}, {112, 112}, {13, 13},    {65, 65}, {144, 95},
                 {145, 124}, {222, 31}, {108, 0},   {0x141, 65}, {255, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(AppKeyMap::TranslateKey(c.virtualKey), c.code) << c.virtualKey;
    }
}

// Keys 16, 17 and 92 set the shift, control and windows bits while they are held. Key 20 toggles:
// after its first press and release it still reads as down and sets the caps-lock bit, and a
// second key-up clears it. Codes 0 and 500 read as up.
TEST(AppKeyMapTest, ModifiersAndTheCapsLockToggle) {
    AppKeyMap keys;
    EXPECT_EQ(keys.GetModifiers(), 0u);
    keys.KeyDown(16);
    keys.KeyDown(17);
    keys.KeyDown(92);
    EXPECT_EQ(keys.GetModifiers(), AppKeyMap::MOD_SHIFT | AppKeyMap::MOD_CONTROL | AppKeyMap::MOD_WINDOWS);
    keys.KeyDown(20);
    keys.KeyUp(20);
    EXPECT_TRUE(keys.IsKeyDown(20));  // the toggle, with the key up
    EXPECT_NE(keys.GetModifiers() & AppKeyMap::MOD_CAPS_LOCK, 0u);
    keys.KeyUp(20);
    EXPECT_FALSE(keys.IsKeyDown(20));
    EXPECT_FALSE(keys.IsKeyDown(0));
    EXPECT_FALSE(keys.IsKeyDown(500));
}

// Queues are kept per button. Three down/up pairs on button 1 come out as 1, 0, 1, 0, 1, 0 and
// leave the queue empty. Popping an empty queue returns false and sets state to 0. Seventy presses
// on button 3 leave kDepth entries, dropping the rest, and button 2 stays empty.
TEST(AppMouseStateTest, TransitionsComeOutInArrivalOrderAndAFullQueueDrops) {
    AppMouseState mouse;
    for (int i = 0; i < 3; ++i) {
        mouse.PushButtonDown(1);
        mouse.PushButtonUp(1);
    }
    std::uint8_t state = 9;
    std::vector<int> states;
    while (mouse.PopButtonEvent(1, state)) {
        states.push_back(state);
    }
    EXPECT_EQ(states, (std::vector<int>{1, 0, 1, 0, 1, 0}));
    EXPECT_FALSE(mouse.PopButtonEvent(0, state));
    EXPECT_EQ(state, 0);
    for (int i = 0; i < 70; ++i) {
        mouse.PushButtonDown(3);
    }
    EXPECT_EQ(mouse.GetCount(3), AppMouseState::kDepth);
    EXPECT_EQ(mouse.GetCount(2), 0);
}

}  // namespace

}  // namespace app_command_line_test
