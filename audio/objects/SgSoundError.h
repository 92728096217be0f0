#pragma once
// Error reports of the engine's audio objects: each goes to the trace under the sound category
// with the caption "Error" in front, never to a modal box (a box would stop the game mid-frame).

#include <string>

// Traces "Error: <text>" and keeps the text as the last audio error.
void SgSoundError(const char* text);
// The text of the last report ("" when none since the last clear).
const std::string& SgLastSoundError();
void SgClearSoundError();
