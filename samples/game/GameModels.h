#pragma once
// The model scenes of the sample game content, each built in code: the six player crafts, the two
// cross-hairs, the enemies and targets made of "Hull_"/"Turret_" components with "dead_" wrecks,
// "FirePoint_" leaves and "Proxy_" volumes, the grapple hook, the collectable cells, the alien and
// the villain, the shots, the space dust, the shield and dizzy displays and the star sky.

#include <vector>

class SgStream;

namespace halvorn::samples {

struct GameModel {
    // The model's name in the models files and the object types.
    const char* name;
    // The data name of its scene file (lower case).
    const char* file;
    // Puts the model's scene (one top-level node) into the stream.
    void (*build)(SgStream& stream);
    // Listed in the mission models files; the shield and dizzy displays are read by file name.
    bool listed;
};

// Every model, in a fixed order.
const std::vector<GameModel>& GameModels();

// The talking head of the voice panel: its scene, its camera and its mouth mesh.
inline constexpr const char* kPilotHeadFile = "models/pilothead.scn";
inline constexpr const char* kHeadCamera = "Camera_1";
inline constexpr const char* kHeadMouth = "Mouth";

// The player crafts in the order of the craft table (ship types 0 to 5).
inline constexpr const char* kCraftModels[6] = {"PlayerLight",   "PlayerMed",   "PlayerHeavy",
                                                "PlayerLight02", "PlayerMed02", "PlayerHeavy02"};

}  // namespace halvorn::samples
