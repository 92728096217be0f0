// gamegen <folder>: writes the sample game content into an installation folder: the object types,
// weapons, models files, camera, animation and effect libraries, the training and online missions
// (world files, environment scenes, special target groups, voice files and their text tables),
// the model, effect and sequence scenes, and their textures, all under lower-case data names.

#include <cstdio>
#include <exception>
#include <string>

#include "engine/core/object/SgEngineClasses.h"
#include "samples/game/GameContent.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gamegen <folder>\n");
        return 2;
    }
    RegisterEngineClasses();
    try {
        const auto written = halvorn::samples::WriteGameContent(argv[1]);
        std::printf("gamegen: %zu files written to %s\n", written.size(), argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "gamegen: %s\n", error.what());
        return 1;
    }
    return 0;
}
