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

// The online mission's ride, in the game's frame (+z up) as its world places it: the point
// `ahead` units along the camera's level line of sight `seconds` into the ride, and the ride's
// velocity then. The test game server releases the villain at the world's origin, which is
// OnlineSightPoint(17, 150).
SgVector3 OnlineSightPoint(float seconds, float ahead);
SgVector3 OnlineRideVelocity(float seconds);

}  // namespace halvorn::samples
