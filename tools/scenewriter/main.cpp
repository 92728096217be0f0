// scenewriter <output folder> [scene...]: writes the named scenes (all when none are named) as
// <folder>/<scene>.scn through the scene-file stream's save path. scenewriter --list names them.

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "engine/core/object/SgEngineClasses.h"
#include "engine/core/object/SgStream.h"
#include "tools/scenewriter/SceneRecipes.h"

int main(int argc, char** argv) {
    // --list is tested before the argument count and before class registration, so listing needs
    // no output folder.
    if (argc >= 2 && std::string(argv[1]) == "--list") {
        for (const SceneRecipe& recipe : GetSceneRecipes()) {
            std::cout << recipe.name << "\t" << recipe.description << "\n";
        }
        return 0;
    }
    if (argc < 2) {
        std::cerr << "usage: scenewriter <output folder> [scene...] | scenewriter --list\n";
        return 2;
    }
    // Registration happens once, before any recipe's build runs.
    RegisterEngineClasses();
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    // A failure here is not reported itself; a folder that cannot be made shows up as a failed
    // Save for each scene.
    std::filesystem::create_directories(folder, ec);

    std::vector<const SceneRecipe*> chosen;
    // Every name is resolved before anything is written, so one unknown name exits with 2 and no
    // files. A name given twice is written twice.
    for (int i = 2; i < argc; ++i) {
        const SceneRecipe* recipe = FindSceneRecipe(argv[i]);
        if (recipe == nullptr) {
            std::cerr << "scenewriter: no scene named " << argv[i] << "\n";
            return 2;
        }
        chosen.push_back(recipe);
    }
    // With no names given, every recipe is written, in table order.
    if (chosen.empty()) {
        for (const SceneRecipe& recipe : GetSceneRecipes()) {
            chosen.push_back(&recipe);
        }
    }
    // One failed Save sets 1, but the remaining scenes are still written.
    int result = 0;
    for (const SceneRecipe* recipe : chosen) {
        // For example, folder "out" and recipe "lobby" give "out/lobby.scn".
        const std::string path = (folder / (std::string(recipe->name) + ".scn")).string();
        // Each scene gets a fresh stream, so one recipe's objects never end up in another scene's
        // file.
        SgStream stream;
        recipe->build(stream);
        if (!stream.Save(path.c_str())) {
            std::cerr << "scenewriter: cannot write " << path << "\n";
            result = 1;
        } else {
            std::cout << path << "\n";
        }
    }
    return result;
}
