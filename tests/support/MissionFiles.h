#pragma once
// Files of small missions for the mission world's tests: scene files written from scenes built in
// the test, world files, object types and the camera node a mission's scene carries.

#include <string>
#include <utility>
#include <vector>

#include "engine/core/math/SgVector3.h"

class SgNode;

namespace halvorn::test {

class TempDir;

// Saves `root` (taken over as the file's one top object) as the scene file `name` in the folder.
void WriteSceneFile(const TempDir& folder, const std::string& name, SgNode* root);

// "name" holding a mount ("Mount") holding a camera ("Lens"), as Camera_1 and Camera_2 come.
SgNode* CameraNode(const char* name, const SgVector3& at = {});

// A node named `name` at `at`; with `child`, holding a plain node named "Part" (a group).
SgNode* Named(const char* name, const SgVector3& at = {}, bool child = false);

// The text of a world file: the parts given, in the reader's order.
struct WorldText {
    bool staticLighting = false;
    bool movingLighting = false;
    std::string skyBox = {};
    // Scene file names with their activation times.
    std::vector<std::pair<std::string, float>> scenes = {};
    std::string voiceFile = {};
    std::string groupsFile = {};

    std::string Build() const;
};

// One object type of a types file.
struct TypeLine {
    std::string name = {};
    std::string type = {};  // the class name, "GrabbableObj" and so on
    std::string model = {};
    // The first weapon's name; none when empty.
    std::string weapon = {};
    int poolSize = 0;
    bool collidable = true;
    std::string side = "Friendly";
    int points = 0;
    // Batteries released by a destroyed part (written when maxBatteries is above 0): their count,
    // the weights of the six kinds and the power-up chance for Easy, Medium and Hard.
    int minBatteries = 0;
    int maxBatteries = 0;
    std::vector<float> batteryWeights = {};
    std::vector<float> powerUpChance = {};
};
// A types file ("TypeStats") of the given types.
std::string TypesXml(const std::vector<TypeLine>& types);

}  // namespace halvorn::test
