#include "engine/core/SgTextureResolver.h"

#include <algorithm>
#include <cctype>
#include <system_error>

#include "engine/geometry/SgSourceTexture.h"
#include "framework/platform/TGPlatform.h"

namespace {

// --- Texture paths -------------------------------------------------------------------------------

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Splits a data name into its elements. False for an absolute path, a drive letter or a ".."
// element; "." and empty elements are dropped.
bool SplitDataName(std::string name, std::vector<std::string>& elements) {
    std::replace(name.begin(), name.end(), '\\', '/');
    if (name.empty() || name.front() == '/' || name.find(':') != std::string::npos) {
        return false;
    }
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string element = name.substr(start, end - start);
        if (element == "..") {
            return false;
        }
        if (!element.empty() && element != ".") {
            elements.push_back(element);
        }
        start = end + 1;
    }
    return !elements.empty();
}

// Directory entries of `folder` whose names equal `element` ignoring case, the exact spelling
// first.
std::vector<std::string> MatchesIn(const std::filesystem::path& folder, const std::string& element) {
    namespace fs = std::filesystem;
    std::vector<std::string> matches;
    std::error_code ec;
    if (fs::exists(folder / element, ec)) {
        matches.push_back(element);
    }
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string candidate = it->path().filename().string();
        if (candidate != element && EqualsIgnoreCase(candidate, element)) {
            matches.push_back(candidate);
        }
    }
    return matches;
}

// Finds the elements from `index` on below `folder`; each element may match in any letter case,
// and every spelling is tried, since "Data" and "data" may both exist. The last element must be a
// regular file. Appends the found spelling to `relative`.
bool FindElements(const std::filesystem::path& folder, const std::vector<std::string>& elements, std::size_t index,
                  std::string& relative) {
    namespace fs = std::filesystem;
    const bool last = index + 1 == elements.size();
    for (const std::string& match : MatchesIn(folder, elements[index])) {
        std::error_code ec;
        const fs::path next = folder / match;
        if (last ? !fs::is_regular_file(next, ec) : !fs::is_directory(next, ec)) {
            continue;
        }
        const std::size_t mark = relative.size();
        relative += (relative.empty() ? "" : "/") + match;
        if (last || FindElements(next, elements, index + 1, relative)) {
            return true;
        }
        relative.resize(mark);
    }
    return false;
}

// True when `path` lies inside `folder` (both canonical).
bool IsInside(const std::filesystem::path& folder, const std::filesystem::path& path) {
    const auto [folderEnd, pathIt] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return folderEnd == folder.end() || folderEnd->empty();
}

// Finds the data name made of `elements` below `base`. Returns the found spelling relative to
// `base`, or nothing; a file reached through a link that leads out of `base` is not found.
std::optional<std::string> FindBelow(const std::filesystem::path& base, const std::vector<std::string>& elements) {
    namespace fs = std::filesystem;
    std::string relative;
    if (elements.empty() || !FindElements(base, elements, 0, relative)) {
        return std::nullopt;
    }
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(base / relative, ec);
    if (ec || !IsInside(base, real)) {
        return std::nullopt;
    }
    return relative;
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
    std::vector<std::string> name;
    if (!SplitDataName(fileName, name)) {
        return false;
    }
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(fs::path(GetBaseDirectory()), ec);
    if (ec || base.empty()) {
        return false;
    }
    std::vector<std::vector<std::string>> candidates = {name, {name.back()}};
    if (const std::optional<std::vector<std::string>> folder = SceneFolderBelow(base, sceneFileName)) {
        std::vector<std::string> withFolder = *folder;
        withFolder.insert(withFolder.end(), name.begin(), name.end());
        candidates.push_back(std::move(withFolder));
        std::vector<std::string> fileOnly = *folder;
        fileOnly.push_back(name.back());
        candidates.push_back(std::move(fileOnly));
    }
    for (const std::vector<std::string>& candidate : candidates) {
        if (std::optional<std::string> found = FindBelow(base, candidate)) {
            fileName = std::move(*found);
            return true;
        }
    }
    return false;
}

std::optional<std::vector<std::string>> SgTextureResolver::SceneFolderBelow(const std::filesystem::path& base,
                                                                            std::string_view sceneFileName) const {
    namespace fs = std::filesystem;
    if (sceneFileName.empty()) {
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
