/*
 * Records scripted text commands with their times, skipping null or empty text.
 */
#include "game/world/KeyframeObj.h"

void KeyframeObj::AddCommand(const char* text, float time) {
    if (text == nullptr || *text == '\0') {
        return;
    }
    commands_.push_back({text, time});
}
