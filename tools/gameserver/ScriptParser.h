#pragma once
// The parser of one script rule from its tokens. Every step answers false after noting its
// reason, so a malformed rule ends the parse with that reason and no half-built rule escapes.

#include <cstdint>
#include <string>
#include <vector>

#include "tools/gameserver/ScriptTokenizer.h"
#include "tools/gameserver/ServerScript.h"

namespace gameserver {

class ScriptParser {
public:
    explicit ScriptParser(std::vector<ScriptToken> tokens) : tokens_(std::move(tokens)) {}

    // The whole line as one rule; false with Error() saying why.
    bool ParseRule(ScriptRule* rule);
    const std::string& Error() const { return error_; }

private:
    bool Fail(std::string reason);
    bool PeekKind(ScriptToken::Kind kind) const;
    bool PeekWord(const char* word) const;
    bool Accept(ScriptToken::Kind kind);
    bool Expect(ScriptToken::Kind kind, const char* what);
    bool Word(const char* what, std::string* word);

    bool Integer(std::int64_t minimum, std::int64_t maximum, const char* what, std::int64_t* value);
    bool EventId(std::uint32_t* eventId);
    bool Milliseconds(std::uint32_t minimum, std::uint32_t* value);
    bool IntegerValue(std::int64_t minimum, std::int64_t maximum, bool pattern, const char* what, ScriptValue* value);
    bool FloatValue(bool pattern, ScriptValue* value);
    bool TextValue(bool pattern, bool narrow, ScriptValue* value);
    bool HexBytes(std::vector<std::uint8_t>* bytes);
    bool Payload(ScriptEvent* event, bool pattern);
    bool BufferItems(ScriptEvent* event, bool pattern);
    bool Action(ScriptAction* action);
    // A partner axis: a number from -1 to 1.
    bool Axis(float* value);
    // A send must fit the event size even when each echo is at its longest.
    bool FitsWithLongestEcho(const ScriptEvent& event);

    std::vector<ScriptToken> tokens_;
    std::size_t pos_ = 0;
    std::string error_;
};

}  // namespace gameserver
