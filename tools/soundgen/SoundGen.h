#pragma once
// The sample sounds: 440 Hz tones at half scale in each file kind the client plays.

#include <iosfwd>
#include <string>

// Writes "tone440.wav" (PCM, mono), "tone440_stereo.wav" (PCM, stereo), "tone440_adpcm.wav"
// (IMA ADPCM, mono) and "tone440.mp3" (MPEG layer III, mono), each about one second at 22050 Hz,
// into `folder` (made when missing). Returns 0, or 1 after reporting a file it could not write.
int WriteSoundSamples(const std::string& folder, std::ostream& out, std::ostream& err);
