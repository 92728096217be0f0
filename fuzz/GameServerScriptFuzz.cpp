// Feeds arbitrary text to the test game server's script parser. A script it accepts must build
// every send within the event size limit (with the longest echo), and the bytes of each send must
// read back in the record's syntax to the same bytes. The input is also tried as a received event
// form against the built-in script's patterns.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/FuzzTarget.h"
#include "tools/gameserver/ScriptEventBytes.h"
#include "tools/gameserver/ScriptPrinter.h"
#include "tools/gameserver/ServerScript.h"

namespace game_server_script_fuzz {

namespace {

const gameserver::ServerScript& DefaultScript() {
    static const gameserver::ServerScript script = [] {
        gameserver::ServerScript s;
        std::string error;
        if (!gameserver::ServerScript::Parse(gameserver::ServerScript::DefaultText(), &s, &error)) {
            std::abort();
        }
        return s;
    }();
    return script;
}

}  // namespace

HALVORN_FUZZ_TARGET(GameServerScriptFuzz)(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::span<const std::uint8_t> bytes(data, size);
    DefaultScript().FindRule(bytes);
    (void)gameserver::FormatEvent(bytes);
    (void)gameserver::EchoOf(bytes);

    gameserver::ServerScript script;
    std::string error;
    if (!gameserver::ServerScript::Parse(text, &script, &error)) {
        if (error.empty()) {
            std::abort();
        }
        return 0;
    }
    gameserver::BuildContext context;
    context.echoText.assign(gameserver::ServerScript::kMaxTextUnits + 10, u'\u00e9');
    context.echoValue = -1;
    context.clockSeconds = 12.5f;
    for (const gameserver::ScriptRule& rule : script.Rules()) {
        for (const gameserver::ScriptAction& action : rule.actions) {
            if (action.kind != gameserver::ScriptAction::Send) {
                continue;
            }
            std::vector<std::uint8_t> sent;
            if (!gameserver::BuildEventBytes(action.event, context, &sent)) {
                std::abort();  // the parser promised it fits
            }
            // The record line of the bytes, given as a send, builds the same bytes (floats
            // print with 9 digits, so they read back exactly; NaN payloads may differ in bits).
            gameserver::ServerScript again;
            const std::string line = "on 1: send " + gameserver::FormatEvent(sent);
            if (!gameserver::ServerScript::Parse(line, &again, &error)) {
                std::abort();
            }
            std::vector<std::uint8_t> rebuilt;
            if (!gameserver::BuildEventBytes(again.Rules()[0].actions[0].event, context, &rebuilt)) {
                std::abort();
            }
            const bool hasNan = line.find("nan") != std::string::npos;
            if (rebuilt != sent && !hasNan) {
                std::abort();
            }
        }
    }
    return 0;
}

}  // namespace game_server_script_fuzz
