// The test server's script table: the byte forms it sends are
// checked against bytes written by hand from the event layout (class index byte, little-endian
// event id, payload), and a malformed script is refused with its line and reason.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/game/GameEventIds.h"
#include "tests/support/ByteBuilder.h"
#include "tools/gameserver/ScriptEventBytes.h"
#include "tools/gameserver/ScriptPrinter.h"
#include "tools/gameserver/ServerScript.h"

namespace game_server_script_test {

namespace {

using gameserver::BuildContext;
using gameserver::BuildEventBytes;
using gameserver::FormatEvent;
using gameserver::ScriptAction;
using gameserver::ScriptRule;
using gameserver::ServerScript;
using halvorn::test::ByteBuilder;

// Parses small scripts with ServerScript::Parse and checks four things: the bytes BuildEventBytes
// writes for each send, which rule FindRule picks for a received byte form, what the parser keeps
// of rules and actions, and the exact error text for malformed input. MustParse and FirstSend form
// the shared path: a script is parsed, then the event of its first rule's first action is built,
// optionally with a BuildContext, and compared with a hand-written vector. FormatEvent is checked
// as the inverse of the parser, so a printed line must read back to the same bytes. MustParse
// reports a failed parse as a test failure with the parser's message but still returns the script,
// which may be empty.
ServerScript MustParse(const std::string& text) {
    ServerScript script;
    std::string error;
    EXPECT_TRUE(ServerScript::Parse(text, &script, &error)) << error;
    return script;
}

// The bytes of the first send of the first rule.
std::vector<std::uint8_t> FirstSend(const std::string& rule, const BuildContext& context = {}) {
    const ServerScript script = MustParse(rule);
    // A script with no rule, or a first rule with no action, gives an empty vector, so a bad case
    // shows up as a byte mismatch rather than an out-of-range read.
    if (script.Rules().empty() || script.Rules()[0].actions.empty()) {
        return {};
    }
    std::vector<std::uint8_t> bytes;
    // Only the echo and clock tests pass a filled BuildContext; every other case builds with a
    // default one.
    EXPECT_TRUE(BuildEventBytes(script.Rules()[0].actions[0].event, context, &bytes));
    return bytes;
}

// Each UTF-16 code unit becomes two bytes, low byte first; for example u"Bo" becomes 'B',0,'o',0.
// Embedded u'\0' units are kept, which the NUL-separated login and record forms depend on.
std::vector<std::uint8_t> Utf16(const std::u16string& text) {
    std::vector<std::uint8_t> bytes;
    for (const char16_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return bytes;
}

TEST(GameServerScript, SendsAreWrittenInTheEventByteForm) {
    // One send line and the full byte form it must produce, header included.
    struct Case {
        const char* send;
        std::vector<std::uint8_t> bytes;
    };
    // Each form is the class byte, the event id as four little-endian bytes, then the payload. For
    // example, QuickChat int 5 is 06, then 31 00 80 00 for id 0x800031, then 05 00 00 00. The
    // class bytes used are tgevent 0, tgint 1, bare 2, string 3, wstring 4, buffer 5, int 6 and
    // float 7. A string's count includes its NUL ("abc" gives 4), and null gives count 0. A
    // wstring counts characters and has no terminator. A buffer counts its bytes: 14 = 6 for
    // tgstring "x" (count 1, 'x', 0) + 2 + 4 + 2.
    const Case cases[] = {
        {"send QuickChat int 5", {0x06, 0x31, 0x00, 0x80, 0x00, 0x05, 0x00, 0x00, 0x00}},
        {"send RequestLogin bare", {0x02, 0x06, 0x00, 0x80, 0x00}},
        {"send 0x800037 tgevent", {0x00, 0x37, 0x00, 0x80, 0x00}},
        {"send DelayedCommand tgint -1", {0x01, 0x18, 0x00, 0x80, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"send SynchGame float 1.5", {0x07, 0x0D, 0x00, 0x80, 0x00, 0x00, 0x00, 0xC0, 0x3F}},
        {"send 0x800002 string null", {0x03, 0x02, 0x00, 0x80, 0x00, 0, 0, 0, 0}},
        {"send 0x800002 string \"abc\"", {0x03, 0x02, 0x00, 0x80, 0x00, 4, 0, 0, 0, 'a', 'b', 'c', 0}},
        {"send Invite wstring \"Bo\"", {0x04, 0x1F, 0x00, 0x80, 0x00, 2, 0, 0, 0, 'B', 0, 'o', 0}},
        {"send WaitTime buffer f32 30 f32 45",
         {0x05, 0x27, 0x00, 0x80, 0x00, 8, 0, 0, 0, 0x00, 0x00, 0xF0, 0x41, 0x00, 0x00, 0x34, 0x42}},
        {"send BuddyState buffer u8 1 wchars \"A\"", {0x05, 0x23, 0x00, 0x80, 0x00, 3, 0, 0, 0, 1, 'A', 0}},
        {"send RequestCallsign buffer tgstring \"x\" u16 258 i32 -2 hex \"beef\"",
         {0x05, 0x08, 0x00, 0x80, 0x00, 14, 0, 0, 0, 1, 0, 0, 0, 'x', 0, 2, 1, 0xFE, 0xFF, 0xFF, 0xFF, 0xBE, 0xEF}},
        {"send PartnerLeft buffer", {0x05, 0x30, 0x00, 0x80, 0x00, 0, 0, 0, 0}},
    };
    // FirstSend needs a whole rule, so each send is wrapped in an "on established:" rule.
    // SCOPED_TRACE names the send that failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.send);
        EXPECT_EQ(FirstSend(std::string("on established: ") + c.send), c.bytes);
    }
}

TEST(GameServerScript, LoginPatternsMatchNameAndPasswordOrAnyContinuation) {
    // FindRule returns the index of the first rule that fits, or -1. Order matters here: rule 2, a
    // bare "on Login:", fits every well-formed Login and would otherwise hide the more specific
    // rules 0 and 1. A trailing "..." lets any further bytes follow the fields before it.
    const ServerScript script = MustParse(
        "on Login buffer wsz \"pilot\" wsz \"secret\": send RequestCallsign bare\n"
        "on Login buffer wsz \"inuse\" ...: disconnect \"LoginInUse\"\n"
        "on Login: send RequestLogin bare\n"
        "on EnterQueue int 1: clock\n");
    // Builds a received Login form by hand: class 5, the id, a four-byte byte count, then both
    // names as NUL-terminated UTF-16. For "pilot" and "secret" the count is (5+1+6+1)*2 = 26.
    const auto login = [](const std::u16string& name, const std::u16string& password) {
        std::vector<std::uint8_t> content = Utf16(name + u'\0' + password + u'\0');
        ByteBuilder b;
        b.U8(5).I32(GameEventId::kLogin).U32(static_cast<std::uint32_t>(content.size())).Raw(content);
        return b.Data();
    };
    EXPECT_EQ(script.FindRule(login(u"pilot", u"secret")), 0);
    EXPECT_EQ(script.FindRule(login(u"pilot", u"wrong")), 2);
    EXPECT_EQ(script.FindRule(login(u"inuse", u"anything")), 1);
    // "pilotx" does not equal the exact wsz "pilot" field, so the form falls through to the
    // catch-all rule 2.
    EXPECT_EQ(script.FindRule(login(u"pilotx", u"secret")), 2);
    // Another class with the same id is a different message.
    EXPECT_EQ(script.FindRule(ByteBuilder().U8(6).I32(GameEventId::kEnterQueue).U32(1).Data()), 3);
    // No other rule names EnterQueue, so a value other than rule 3's int 1 matches nothing.
    EXPECT_EQ(script.FindRule(ByteBuilder().U8(6).I32(GameEventId::kEnterQueue).U32(2).Data()), -1);
    // This is a bare form (class 2) with the EnterQueue id; it carries no int, so rule 3 does not
    // fit.
    EXPECT_EQ(script.FindRule(ByteBuilder().U8(2).I32(GameEventId::kEnterQueue).Data()), -1);
    // A form that does not hold together never matches.
    EXPECT_EQ(script.FindRule(ByteBuilder().U8(5).I32(GameEventId::kLogin).U32(50).U8(1).Data()), -1);
}

TEST(GameServerScript, EchoAndClockAreFilledInWhenTheEventIsBuilt) {
    BuildContext context;
    context.echoText = u"Ace";
    context.echoValue = 3;
    context.clockSeconds = 2.0f;
    // echo writes echoValue 3 for the u8 field and echoText "Ace" for wchars as A,0,c,0,e,0. The
    // buffer count is therefore 1 + 6 = 7.
    EXPECT_EQ(FirstSend("on 1: send BuddyState buffer u8 echo wchars echo", context),
              (std::vector<std::uint8_t>{5, 0x23, 0, 0x80, 0, 7, 0, 0, 0, 3, 'A', 0, 'c', 0, 'e', 0}));
    // clock writes clockSeconds 2.0 as the IEEE float 0x40000000, which is 00 00 00 40 in
    // little-endian order.
    EXPECT_EQ(FirstSend("on 1: send SynchGame float clock", context),
              (std::vector<std::uint8_t>{7, 0x0D, 0, 0x80, 0, 0, 0, 0, 0x40}));
    // The echo of a received form: a wide text, an int.
    const auto wide =
        gameserver::EchoOf(ByteBuilder().U8(4).I32(GameEventId::kAddBuddy).U32(2).U16('B').U16('o').Data());
    EXPECT_EQ(wide.echoText, u"Bo");
    EXPECT_EQ(gameserver::EchoOf(ByteBuilder().U8(6).I32(GameEventId::kEnterQueue).I32(-7).Data()).echoValue, -7);
}

TEST(GameServerScript, RulesKeepTheirActionsDelaysAndOnceFlag) {
    const ServerScript script = MustParse(
        "# comment\n"
        "\n"
        "once established: send RequestLogin bare # trailing comment\n"
        "on ExitQueue: stop; after 3000 send StartingGame buffer u8 0; after 5 every 1000 send SynchGame float clock; "
        "ghost; clock; disconnect \"LoginInUse\"\n");
    ASSERT_EQ(script.Rules().size(), 2u);
    const ScriptRule& first = script.Rules()[0];
    EXPECT_TRUE(first.once);
    EXPECT_EQ(first.trigger, ScriptRule::Established);
    EXPECT_EQ(first.line, 3u);
    const ScriptRule& second = script.Rules()[1];
    // A trigger with no payload fields matches any payload with that id.
    EXPECT_TRUE(second.pattern.anyPayload);
    // Actions are split at ';' and kept in script order, six here.
    ASSERT_EQ(second.actions.size(), 6u);
    EXPECT_EQ(second.actions[0].kind, ScriptAction::Stop);
    // "after N" sets afterMs on the action it prefixes. "after 5 every 1000" sets both the first
    // delay and the repeat period.
    EXPECT_EQ(second.actions[1].afterMs, 3000u);
    EXPECT_EQ(second.actions[2].afterMs, 5u);
    EXPECT_EQ(second.actions[2].everyMs, 1000u);
    EXPECT_EQ(second.actions[3].kind, ScriptAction::Ghost);
    EXPECT_EQ(second.actions[4].kind, ScriptAction::Clock);
    EXPECT_EQ(second.actions[5].kind, ScriptAction::Disconnect);
    EXPECT_EQ(second.actions[5].text, "LoginInUse");
}

TEST(GameServerScript, PartnerStepsSetAxesAndFireAndALineEndingInABackslashGoesOn) {
    // A trailing backslash joins the next physical line, and the blank line ends the joined rule.
    // The next rule still reports its physical line, 4.
    const ServerScript script = MustParse(
        "on 1: partner 0.5 -1 fire; \\\n"
        "  after 10 every 100 partner 0 1 \\\n"
        "\n"
        "on 2: stop\n");
    ASSERT_EQ(script.Rules().size(), 2u);
    const ScriptRule& first = script.Rules()[0];
    EXPECT_EQ(first.line, 1u);
    ASSERT_EQ(first.actions.size(), 2u);
    EXPECT_EQ(first.actions[0].kind, ScriptAction::Partner);
    EXPECT_EQ(first.actions[0].axisX, 0.5f);
    EXPECT_EQ(first.actions[0].axisY, -1.0f);
    // "fire" after the two axes sets the flag; the second step omits it, so its flag stays false.
    EXPECT_TRUE(first.actions[0].fire);
    EXPECT_EQ(first.actions[1].axisX, 0.0f);
    EXPECT_EQ(first.actions[1].axisY, 1.0f);
    EXPECT_FALSE(first.actions[1].fire);
    EXPECT_EQ(first.actions[1].afterMs, 10u);
    EXPECT_EQ(first.actions[1].everyMs, 100u);
    EXPECT_EQ(script.Rules()[1].line, 4u);
}

TEST(GameServerScript, MalformedScriptsAreRefusedWithTheLineAndReason) {
    struct Case {
        std::string text;
        const char* error;
    };
    // 256 characters, one more than the text limit.
    const std::string longText(256, 'a');
    const Case cases[] = {
        {"on established send RequestLogin bare", "line 1: expected \":\" after the trigger"},
        {"\nwhen 0x800007: send RequestLogin bare", "line 2: a rule starts with \"on\" or \"once\", not \"when\""},
        {"on Login: send RequestLogin buffr", "line 1: unknown payload kind \"buffr\""},
        {"on Login: send RequestLogin buffer u8 256", "line 1: \"256\" is not a byte value (0 to 255)"},
        {"on Login: send RequestLogin buffer u8 1 wsz \"open", "line 1: quoted text is not closed"},
        {"on Login: send RequestLogin buffer wsz \"\\q\"", "line 1: unknown escape \\q"},
        {"on Login: send RequestLogin buffer ...", "line 1: \"...\" belongs in a pattern, not in a send"},
        {"on Login buffer ... u8 1: stop", "line 1: \"...\" must be the last field"},
        {"on Login: send RequestLogin float clocks", "line 1: \"clocks\" is not a number"},
        {"on Login float clock: stop", "line 1: \"clock\" is not a number"},
        {"on Login: every 5 send RequestLogin bare", "line 1: \"5\" is not a period in milliseconds (10 to 3600000)"},
        {"on Login: every 50 stop", "line 1: \"every\" repeats a send or a partner step only"},
        {"on Login: partner 1.5 0", "line 1: a partner axis is a number from -1 to 1"},
        {"on Login: partner 0 nan fire", "line 1: a partner axis is a number from -1 to 1"},
        {"on Login: partner 0", "line 1: expected a number"},
        {"on 1: stop\non 2: stop; \\\n  ghost \\\n  ghosts", "line 2: unexpected \"ghosts\" after the actions"},
        {"on Login: after 0 stop", "line 1: \"0\" is not a delay in milliseconds (1 to 3600000)"},
        {"on 0x1ffffffff: stop", "line 1: \"0x1ffffffff\" is not an event id (a message name, or 0 to 0xffffffff)"},
        {"on Login: jump", "line 1: unknown action \"jump\""},
        {"on Login: stop stop", "line 1: unexpected \"stop\" after the actions"},
        {"on Login: send 1 wstring \"" + longText + "\"", "line 1: a text is longer than 255 characters"},
        {"on Login: send 1 string \"\\u0100\"", "line 1: a narrow string takes characters 1 to 255 only"},
        {"on Login: send 1 buffer hex \"abc\"", "line 1: hex needs an even number of digits, at most 2046"},
        {"on Login: send 1 buffer hex " + std::string(1020, 'a') + " hex " + std::string(1020, 'b'),
         "line 1: the event can be longer than 1023 bytes"},
        {"on 1: send 2 wstring \"\xff\"", "line 1: a quoted text holds a control character or is not UTF-8"},
        {std::string("on 1: stop\n\0", 12), "line 2: the line holds a NUL byte"},
        {std::string(ServerScript::kMaxScriptBytes + 1, '#'), "the script is larger than 1 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        // Each case starts from a parsed one-rule script, so the check after Parse shows that a
        // refused script leaves the output untouched.
        ServerScript script = MustParse("on established: stop");
        std::string error;
        EXPECT_FALSE(ServerScript::Parse(c.text, &script, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(script.Rules().size(), 1u) << "a refused script leaves the previous one";
    }
}

TEST(GameServerScript, RecordLinesUseTheScriptSyntaxAndReadBackToTheSameBytes) {
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* text;
    };
    const Case cases[] = {
        {ByteBuilder().U8(5).I32(GameEventId::kLogin).U32(12).Raw(Utf16(std::u16string(u"ab\0c\"\0", 6))).Data(),
         "0x800007 buffer wsz \"ab\" wsz \"c\\\"\""},
        {ByteBuilder().U8(5).I32(GameEventId::kEndGameStat).U32(3).U8(1).U8(0).U8(2).Data(),
         "0x80002a buffer hex \"010002\""},
        {ByteBuilder().U8(4).I32(GameEventId::kCallsign).U32(2).U16(0x00E9).U16('x').Data(),
         "0x800009 wstring \"\\u00e9x\""},
        {ByteBuilder().U8(6).I32(GameEventId::kStartingGame).I32(1).Data(), "0x80000a int 1"},
        {ByteBuilder().U8(7).I32(GameEventId::kSynchGame).F32(0.25f).Data(), "0x80000d float 0.25"},
        {ByteBuilder().U8(3).I32(GameEventId::kDisconnected).U32(0).Data(), "0x800002 string null"},
        {ByteBuilder().U8(2).I32(GameEventId::kBuddyListStart).Data(), "0x80001c bare"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Both directions are checked: the bytes print to the text, and the text sent as a script
        // line builds the same bytes.
        EXPECT_EQ(FormatEvent(c.bytes), c.text);
        EXPECT_EQ(FirstSend(std::string("on 1: send ") + c.text), c.bytes);
    }
    // A long buffer prints as one quoted hex run that reads back whole.
    const std::vector<std::uint8_t> longBuffer =
        ByteBuilder().U8(5).I32(GameEventId::kEndGameStat).U32(600).Zeros(600).Data();
    // 600 bytes is far more than any single text field allows; the printed hex run must still
    // parse back whole.
    EXPECT_EQ(FirstSend("on 1: send " + FormatEvent(longBuffer)), longBuffer);
    // Class 9 is none of the eight layouts above, so the whole form prints as malformed hex.
    EXPECT_EQ(FormatEvent(ByteBuilder().U8(9).U32(1).Data()), "malformed hex \"0901000000\"");
    // Class 6 expects a four-byte int, but only one byte follows the id, so all six bytes print as
    // malformed hex.
    EXPECT_EQ(FormatEvent(ByteBuilder().U8(6).U32(1).U8(1).Data()), "malformed hex \"060100000001\"");
}

TEST(GameServerScript, MessagesGoByTheirNamesOrTheirNumbers) {
    const ServerScript script = MustParse(
        "on Login: send RequestCallsign bare\n"
        "on 0x800009: send 8388616 bare\n");
    ASSERT_EQ(script.Rules().size(), 2u);
    EXPECT_EQ(script.Rules()[0].pattern.eventId, static_cast<std::uint32_t>(GameEventId::kLogin));
    EXPECT_EQ(script.Rules()[0].actions[0].event.eventId, static_cast<std::uint32_t>(GameEventId::kRequestCallsign));
    EXPECT_EQ(script.Rules()[1].pattern.eventId, static_cast<std::uint32_t>(GameEventId::kCallsign));
    EXPECT_EQ(script.Rules()[1].actions[0].event.eventId, static_cast<std::uint32_t>(GameEventId::kRequestCallsign));
    // Names are exact, and the connection's own news has none.
    ServerScript refused;
    std::string error;
    // Names are case-sensitive ("login"), "Established" is not a message name even though
    // "established" is a trigger, and "Logins" is unknown. Each parse overwrites error, so only
    // the last message is checked.
    for (const char* text : {"on login: stop", "on Established: stop", "on 1: send Logins bare"}) {
        EXPECT_FALSE(ServerScript::Parse(text, &refused, &error)) << text;
    }
    EXPECT_EQ(error, "line 1: \"Logins\" is not an event id (a message name, or 0 to 0xffffffff)");
}

TEST(GameServerScript, TheBuiltInScriptsParse) {
    // Both built-in texts must parse and yield at least one rule.
    for (const char* text : {ServerScript::DefaultText(), ServerScript::HostileText()}) {
        ServerScript script;
        std::string error;
        ASSERT_TRUE(ServerScript::Parse(text, &script, &error)) << error;
        EXPECT_FALSE(script.Rules().empty());
    }
}

}  // namespace

}  // namespace game_server_script_test
