// imagegen <output folder> [sample...]: writes the sample images (all when none are named) into the
// folder. imagegen --list names them with the layout the loader delivers, the size and what each
// one shows.

#include <iostream>
#include <string>
#include <vector>

#include "tools/imagegen/ImageGen.h"

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "--list") {
        ListImageSamples(std::cout);
        return 0;
    }
    if (argc < 2) {
        std::cerr << "usage: imagegen <output folder> [sample...] | imagegen --list\n";
        return 2;
    }
    return WriteImageSamples(argv[1], std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);
}
