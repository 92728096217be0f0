/*
 * Turns script text into the rule table and looks rules up in it. Parse cuts the text at each '\n'
 * and joins lines that end in a backslash. It gives each joined line to ParseLine, which tokenizes
 * it, parses it with ScriptParser and appends the rule. The first failure ends Parse, and *out is
 * replaced only once every line has parsed. FindRule scans the rules in order.
 */
#include "tools/gameserver/ServerScript.h"

#include "tools/gameserver/ScriptMatcher.h"
#include "tools/gameserver/ScriptParser.h"
#include "tools/gameserver/ScriptTokenizer.h"

namespace gameserver {

namespace {

// One line's rule into the script; false with the reason. A line of blanks or a comment adds none.
bool ParseLine(std::string_view line, std::vector<ScriptRule>* rules, std::string* reason) {
    // Checked before tokenizing, so a NUL anywhere fails the line, even one inside a comment.
    if (line.find('\0') != std::string_view::npos) {
        *reason = "the line holds a NUL byte";
        return false;
    }
    std::vector<ScriptToken> tokens;
    if (!TokenizeScriptLine(line, &tokens, reason)) {
        return false;
    }
    // Blank and comment lines return before the rule limit is checked, so they never count toward
    // kMaxRules.
    if (tokens.empty()) {
        return true;
    }
    if (rules->size() >= ServerScript::kMaxRules) {
        *reason = "more than 4096 rules";
        return false;
    }
    ScriptParser parser(std::move(tokens));
    ScriptRule rule;
    if (!parser.ParseRule(&rule)) {
        *reason = parser.Error();
        return false;
    }
    rules->push_back(std::move(rule));
    return true;
}

}  // namespace

bool ServerScript::Parse(std::string_view text, ServerScript* out, std::string* error) {
    if (text.size() > kMaxScriptBytes) {
        *error = "the script is larger than 1 MiB";
        return false;
    }
    ServerScript script;
    std::size_t lineStart = 0;
    std::uint32_t lineNumber = 0;
    // Using <= means text that ends in '\n' ends with one more empty line, and empty text is one
    // empty line; neither adds a rule.
    while (lineStart <= text.size()) {
        // A line that ends in a backslash goes on in the next one; the rule is numbered by its
        // first line.
        const std::uint32_t firstLine = lineNumber + 1;
        std::string joined;
        for (;;) {
            std::size_t lineEnd = text.find('\n', lineStart);
            if (lineEnd == std::string_view::npos) {
                lineEnd = text.size();
            }
            ++lineNumber;
            const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
            lineStart = lineEnd + 1;
            // A backslash on the last line, with no '\n' after it, stays as text. Otherwise the
            // lines "a \" and "b" join as "a  b".
            if (!line.empty() && line.back() == '\\' && lineStart <= text.size()) {
                joined.append(line.substr(0, line.size() - 1)).push_back(' ');
                continue;
            }
            joined.append(line);
            break;
        }
        const std::size_t rulesBefore = script.rules_.size();
        std::string reason;
        if (!ParseLine(joined, &script.rules_, &reason)) {
            *error = "line " + std::to_string(firstLine) + ": " + reason;
            return false;
        }
        if (script.rules_.size() > rulesBefore) {
            script.rules_.back().line = firstLine;
        }
    }
    *out = std::move(script);
    return true;
}

int ServerScript::FindRule(std::span<const std::uint8_t> eventBytes, std::size_t start) const {
    for (std::size_t i = start; i < rules_.size(); ++i) {
        // Established rules are never found here, and start lets a search resume past an earlier
        // match.
        if (rules_[i].trigger == ScriptRule::Message && MatchesPattern(rules_[i].pattern, eventBytes)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace gameserver
