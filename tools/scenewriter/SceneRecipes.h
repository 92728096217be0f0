#pragma once
// The scenes the scene writer can make. Each recipe builds its objects in code and hands the
// top-level ones to the stream; the stream's own save path writes the file.
//
// To add a scene, write a build function and add a line to the table in SceneRecipes.cpp.

#include <span>

class SgStream;

struct SceneRecipe {
    const char* name;         // file name without ".scn"
    const char* description;  // one line for --list
    void (*build)(SgStream& stream);
};

// Every recipe, in the order --list shows them.
std::span<const SceneRecipe> GetSceneRecipes();
// The recipe of that name, or null.
const SceneRecipe* FindSceneRecipe(const char* name);
