// imagedump [--pixels] <image file>...: prints each image as the engine's image loader delivers it
// (layout, size, mipmap levels with checksums, palette) and, with --pixels, every pixel value.

#include <iostream>
#include <string>

#include "engine/core/object/SgEngineClasses.h"
#include "tools/imagedump/ImageDump.h"

int main(int argc, char** argv) {
    ImageDumpOptions options;
    int first = 1;
    if (argc >= 2 && std::string(argv[1]) == "--pixels") {
        options.pixels = true;
        first = 2;
    }
    if (first >= argc) {
        std::cerr << "usage: imagedump [--pixels] <image file>...\n";
        return 2;
    }
    RegisterEngineClasses();  // scene files holding pixel data
    int result = 0;
    for (int i = first; i < argc; ++i) {
        if (DumpImage(argv[i], options, std::cout, std::cerr) != 0) {
            result = 1;
        }
    }
    return result;
}
