#pragma once
// The effect scenes (muzzle flash, explosions, hit sparks, grab flash, an alien's entrance) and
// the animation sequences of the sample game content.

#include <vector>

class SgStream;

namespace halvorn::samples {

struct GameEffect {
    const char* name;
    // Data name of its scene file.
    const char* file;
    // The size the effect was made for.
    float defaultRadius;
    void (*build)(SgStream& stream);
};

struct GameAnimation {
    const char* name;
    // Data name of its sequence file.
    const char* file;
    void (*build)(SgStream& stream);
};

const std::vector<GameEffect>& GameEffects();
const std::vector<GameAnimation>& GameAnimations();
// A talking head's nodding ("Head" nods and turns a little every 0.6 s) lasting `seconds`.
void BuildTalkSequence(SgStream& stream, float seconds);

}  // namespace halvorn::samples
