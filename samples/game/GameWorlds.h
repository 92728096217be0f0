#pragma once
// The two missions of the sample game content: per mission the world file's parts (its scene,
// sky, voice file and special target groups) and the environment scene with the camera's ride,
// the named objects and a scripted group.

#include <vector>

#include "engine/core/math/SgVector3.h"

class SgStream;

namespace halvorn::samples {

struct GameWorld {
    // Data names: the world file, the models file, the environment scene, the voice file, its
    // text table, and the special target groups file.
    const char* worldFile;
    const char* assetsFile;
    const char* sceneFile;
    const char* voiceFile;
    const char* voiceTable;
    const char* targetsFile;
    // Seconds the camera's ride lasts.
    float rideTime;
    void (*build)(SgStream& stream);
};

// The training mission first, then the online mission.
const std::vector<GameWorld>& GameWorlds();

// When the test game server releases the villain at the world's origin in its game, and how far
// ahead of the camera the online mission's ride then has the origin on its line of sight. A
// released pick-up drifts off up or down the view at up to 50 units a second: the farther he is,
// the longer he stays in sight (about a second at this distance for a middling drift), and he is
// still clearly seen.
constexpr float kOnlineVillainSeconds = 17.0f;
constexpr float kOnlineVillainAhead = 250.0f;

// The online mission's ride, in the game's frame (+z up) as its world places it: the point
// `ahead` units along the camera's level line of sight `seconds` into the ride (the origin is
// OnlineSightPoint(kOnlineVillainSeconds, kOnlineVillainAhead)), and the ride's velocity then.
SgVector3 OnlineSightPoint(float seconds, float ahead);
SgVector3 OnlineRideVelocity(float seconds);

}  // namespace halvorn::samples
