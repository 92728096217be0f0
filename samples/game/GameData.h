#pragma once
// The data files of the sample game content, as the game's readers take them: object types,
// weapons, the models files, the camera, the animation and effect libraries, and per mission the
// world file, its special target groups, its voice file and the voice lines' text table.

#include <cstdint>
#include <string>
#include <vector>

namespace halvorn::samples {

struct GameWorld;

// Data names of the shared files.
namespace datafile {
inline constexpr const char* kTypes = "data/types.xml";
inline constexpr const char* kWeapons = "data/weapons.xml";
inline constexpr const char* kFrontEndAssets = "data/feassets.xml";
inline constexpr const char* kCamera = "data/camera.xml";
inline constexpr const char* kAnimations = "data/animations.xml";
inline constexpr const char* kEffects = "data/effects.xml";
inline constexpr const char* kPopups = "data/popup.xml";
}  // namespace datafile

std::string TypesXml();
std::string WeaponsXml();
// The front end's models file (the crafts as the craft selection shows them), or a mission's
// (every listed model).
std::string ModelsXml(bool frontEnd);
std::string CameraXml();
std::string AnimationsXml();
std::string EffectsXml();
std::string WorldXml(const GameWorld& world);
std::string SpecialTargetsXml(const GameWorld& world);
std::string VoiceXml(const GameWorld& world);
// "data/Popup.xml": the talking-head set of the pilot who speaks every voice line.
inline constexpr const char* kPilotPopup = "Pilot";
std::string PopupXml();
// The voice lines' text table.
std::vector<std::uint8_t> VoiceTable(const GameWorld& world);
// The talking head's nodding while a line speaks: each voice line names an animation file of its
// own, as long as the line takes to read.
struct VoiceLineAnimation {
    std::string file;
    float seconds;
};
std::vector<VoiceLineAnimation> VoiceAnimations(const GameWorld& world);

// The trigger names the voice files answer.
extern const std::vector<const char*> kVoiceTriggers;

}  // namespace halvorn::samples
