#pragma once
// What an operation of the engine's audio objects came to, returned by the call that failed: success,
// or a failure with the text it reported. A reported failure also goes to the trace under the sound
// category with the caption "Error" in front, never to a modal box (a box would stop the game
// mid-frame). Failures that the audio objects do not report carry no text.

#include <string>

struct SgSoundResult {
    bool ok = false;
    // The reported text; empty on success and for a failure that reports nothing.
    std::string text;

    explicit operator bool() const { return ok; }

    static SgSoundResult Success() { return SgSoundResult{true, {}}; }
    // A failure; with a text it is reported: traced as "Error: <text>" and carried.
    static SgSoundResult Failure(const char* text = nullptr);
};
