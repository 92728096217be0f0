#pragma once
// Where the textures named by one scene file are found: the search for a texture file below the
// installation folder, and the textures already made for the file, shared by every record that
// names the same file. Each scene stream owns one.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/object/SgPointer.h"

class SgSourceTexture;

class SgTextureResolver {
public:
    SgTextureResolver();
    ~SgTextureResolver();
    SgTextureResolver(const SgTextureResolver&) = delete;
    SgTextureResolver& operator=(const SgTextureResolver&) = delete;

    // Replaces a texture file name read from a scene file by the path of an existing file below
    // the installation folder (GetBaseDirectory); true when one was found. The name is taken as a
    // data name: "\" becomes "/", and absolute paths, drive letters and ".." are refused (false,
    // name unchanged). Tried in order: the name itself, its file name alone, the folder of
    // `sceneFileName` with the name's folder below it, that folder with the file name. Each path
    // element matches case-insensitively when no exact match exists. The result is relative to the
    // base directory, with the spelling found on disk. An empty scene file name stands for the
    // installation folder itself; a scene file outside it adds no candidates.
    bool ResolvePath(std::string& fileName, std::string_view sceneFileName) const;
    // The installation folder below which texture names resolve: the framework's base directory
    // unless a folder is set here.
    void SetBaseDirectory(std::string folder);
    std::string GetBaseDirectory() const;

    // Every texture record that names the same file reuses the first texture made for it.
    void AddSharedTexture(const std::string& fileName, SgSourceTexture* texture);
    // The texture added under exactly this name (case matters), or null.
    SgSourceTexture* FindSharedTexture(const std::string& fileName) const;
    // Lets go of every shared texture.
    void ClearSharedTextures();

private:
    std::optional<std::vector<std::string>> SceneFolderBelow(const std::filesystem::path& base,
                                                             std::string_view sceneFileName) const;

    std::string baseDirectory_;
    std::unordered_map<std::string, SgPointer<SgSourceTexture>> sharedTextures_;
};
