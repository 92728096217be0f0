#pragma once
// The English texts of the sample front end: every key its layouts name and every key its screens
// look up, written as one shared localized text table.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace halvorn::samples::frontend {

// (key, UTF-8 text) in a fixed order; keys are unique without regard to letter case.
const std::vector<std::pair<std::string, std::string>>& FrontEndTexts();

// The table file's bytes; throws std::runtime_error when a key or text cannot be stored.
std::vector<std::uint8_t> BuildFrontEndTable();

}  // namespace halvorn::samples::frontend
