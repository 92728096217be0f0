// soundgen <output folder>: writes the sample sounds (440 Hz tones as PCM WAV, IMA ADPCM WAV and
// MP3) into the folder.

#include <iostream>

#include "tools/soundgen/SoundGen.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: soundgen <output folder>\n";
        return 2;
    }
    return WriteSoundSamples(argv[1], std::cout, std::cerr);
}
