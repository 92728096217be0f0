#pragma once
// The whole sample game content (textures, model, effect, sequence and environment scenes, data
// files, voice text tables) written into an installation folder under lower-case data names.

#include <string>
#include <vector>

namespace halvorn::samples {

// Writes every file below `folder` (sub-folders made as needed) and returns their data names in
// the order written; throws std::runtime_error naming the file that could not be written. The
// same content gives the same bytes on every run.
std::vector<std::string> WriteGameContent(const std::string& folder);

}  // namespace halvorn::samples
