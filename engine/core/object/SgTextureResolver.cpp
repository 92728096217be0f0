/*
 * Resolves texture names from a scene file to existing files below an installation folder, and
 * keeps the textures already made, by file name, for reuse. ResolvePath canonicalizes the base and
 * asks SceneFolderBelow for the scene's folder relative to it. It then tries up to four candidate
 * names and keeps the first that resolves to a regular file. The shared-texture map is separate
 * state, filled and read by exact name.
 */
#include "engine/core/object/SgTextureResolver.h"

#include <algorithm>
#include <system_error>

#include "engine/geometry/image/SgSourceTexture.h"
#include "framework/platform/TGDataName.h"
#include "framework/platform/TGPlatform.h"

namespace {

// True when the elements of folder lead path. A base ending in a separator has an empty last
// element, and that counts as matched. Base /opt/game/ against /opt/game/scenes stops at that
// empty element, so it is inside. Against /opt/gameX it stops at game, so it is outside.
bool IsInside(const std::filesystem::path& folder, const std::filesystem::path& path) {
    const auto [folderEnd, pathIt] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return folderEnd == folder.end() || folderEnd->empty();
}

}  // namespace

SgTextureResolver::SgTextureResolver() = default;

SgTextureResolver::~SgTextureResolver() = default;

void SgTextureResolver::AddSharedTexture(const std::string& fileName, SgSourceTexture* texture) {
    sharedTextures_[fileName] = texture;
}

SgSourceTexture* SgTextureResolver::FindSharedTexture(const std::string& fileName) const {
    const auto it = sharedTextures_.find(fileName);
    return it != sharedTextures_.end() ? it->second.Get() : nullptr;
}

void SgTextureResolver::ClearSharedTextures() { sharedTextures_.clear(); }

void SgTextureResolver::SetBaseDirectory(std::string folder) { baseDirectory_ = std::move(folder); }

std::string SgTextureResolver::GetBaseDirectory() const {
    return baseDirectory_.empty() ? std::string(TGPlatform::Instance().GetBaseDirectory()) : baseDirectory_;
}

bool SgTextureResolver::ResolvePath(std::string& fileName, std::string_view sceneFileName) const {
    namespace fs = std::filesystem;
    const TGDataName name(fileName);
    if (!name.IsValid()) {
        return false;
    }
    std::string base = GetBaseDirectory();
    if (base.empty()) {
        return false;
    }
    // The trailing slash lets substr(base.size()) below cut the base prefix together with its
    // separator.
    if (base.back() != '/') {
        base += '/';
    }
    std::error_code ec;
    const fs::path canonicalBase = fs::weakly_canonical(fs::path(base), ec);
    if (ec || canonicalBase.empty()) {
        return false;
    }
    const std::string& text = name.GetText();
    // With no slash, npos + 1 wraps to 0 and the whole text is kept: tex/Rock.dds gives Rock.dds,
    // and Rock.dds stays Rock.dds.
    const std::string fileOnly = text.substr(text.find_last_of('/') + 1);
    std::vector<std::string> candidates = {text, fileOnly};
    if (const std::optional<std::vector<std::string>> folder = SceneFolderBelow(canonicalBase, sceneFileName)) {
        std::string prefix;
        for (const std::string& element : *folder) {
            prefix += element + '/';
        }
        candidates.push_back(prefix + text);
        candidates.push_back(prefix + fileOnly);
    }
    for (const std::string& candidate : candidates) {
        const std::optional<std::string> found = TGDataName(candidate).ResolveDataPath(base);
        // The size test keeps the slice nonempty. The error-code overload of is_regular_file
        // reports failure as false instead of throwing.
        if (found && found->size() > base.size() && fs::is_regular_file(*found, ec)) {
            fileName = found->substr(base.size());
            return true;
        }
    }
    return false;
}

std::optional<std::vector<std::string>> SgTextureResolver::SceneFolderBelow(const std::filesystem::path& base,
                                                                            std::string_view sceneFileName) const {
    namespace fs = std::filesystem;
    if (sceneFileName.empty()) {
        // An empty prefix makes the third and fourth candidates repeat the first two.
        return std::vector<std::string>{};
    }
    std::error_code ec;
    fs::path scene(sceneFileName);
    if (scene.is_relative()) {
        scene = base / scene;
    }
    const fs::path folder = fs::weakly_canonical(scene, ec).parent_path();
    if (ec) {
        return std::nullopt;
    }
    if (!IsInside(base, folder)) {
        return std::nullopt;  // the scene file lies outside the installation folder
    }
    // Skips as many folder elements as the base has before its empty tail. For example, base
    // /opt/game/ skips three, so /opt/game/scenes/sub leaves scenes and sub, which give the prefix
    // scenes/sub/.
    auto folderIt = folder.begin();
    for (auto baseIt = base.begin(); baseIt != base.end() && !baseIt->empty(); ++baseIt) {
        ++folderIt;
    }
    std::vector<std::string> elements;
    for (; folderIt != folder.end(); ++folderIt) {
        if (!folderIt->empty()) {
            elements.push_back(folderIt->string());
        }
    }
    return elements;
}
