#pragma once
// The sample front end's music and interface sounds: short loops and blips synthesised from
// tones, with the "data/music.xml" and "data/sounds.xml" lists that name them.

#include <cstdint>
#include <string>
#include <vector>

namespace halvorn::samples::frontend {

struct AudioFile {
    std::string name;      // the name the game plays it by ("FrontMusic", "ButtonClick")
    std::string fileName;  // its data name ("music/front.wav")
    std::vector<std::uint8_t> bytes;
};

// The six front-end tracks: 16-bit mono PCM loops of two bars at 120 beats a minute.
std::vector<AudioFile> BuildMusic();
// "ButtonClick", "ButtonBeep" and "RedAlert".
std::vector<AudioFile> BuildSounds();

// The beat length of every track, in seconds.
inline constexpr float kMusicBeat = 0.5f;

std::string MusicXml(const std::vector<AudioFile>& music);
std::string SoundsXml(const std::vector<AudioFile>& sounds);

}  // namespace halvorn::samples::frontend
