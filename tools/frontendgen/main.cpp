// frontendgen <folder>: writes the sample front end into an installation folder: the 24 UI
// layouts, the icon atlas, the shared string table, the bitmap fonts with their scaled copies and
// "data/fonts.xml", the pointer, the fade texture, front-end music and interface sounds with their
// lists, the empty play groups, "version.xml", the quit promotion with its pictures, the
// hit-counter addresses and the web-camera timing. The fonts are drawn from the DejaVu faces of
// the Debian package fonts-dejavu-core. Running it twice gives the same bytes.

#include <cstdio>
#include <exception>
#include <string>

#include "samples/frontend/FrontEndData.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: frontendgen <folder>\n");
        return 2;
    }
    try {
        const halvorn::samples::frontend::FileSet files =
            halvorn::samples::frontend::BuildFrontEndData(halvorn::samples::frontend::FrontEndFonts{});
        std::string error;
        if (!halvorn::samples::frontend::WriteFileSet(argv[1], files, &error)) {
            std::fprintf(stderr, "frontendgen: %s\n", error.c_str());
            return 1;
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "frontendgen: %s\n", failure.what());
        return 1;
    }
    return 0;
}
