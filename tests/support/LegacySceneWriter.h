#pragma once
// Writes scene files of the old text-header layout (versions 3.3.0.4 to 3.3.0.9), which the
// engine reads but no longer writes: four header lines, records whose data start with the object's
// identity word, "Top Level Object" before top-level objects and "End Of File" at the end.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/SceneBytes.h"

namespace halvorn::test {

class LegacySceneWriter {
public:
    // Lengths of the three header lines after the first.
    static constexpr std::size_t kLineLengths[3] = {47, 23, 19};

    // Starts a file whose first line carries `versionText` ("3.3.0.5") after
    // "Scenegraph File Format, Version ".
    explicit LegacySceneWriter(std::string_view versionText);

    // Marks the next record as a top-level object.
    LegacySceneWriter& TopLevel();
    // Starts a record: the class name, then (for versions before 3.3.0.7) the identity word.
    LegacySceneWriter& Record(std::string_view className, std::uint32_t identity);
    // The record's fields.
    SceneBytes& Fields() { return bytes_; }
    // Appends "End Of File" and returns the file.
    std::vector<std::uint8_t> Finish();

private:
    SceneBytes bytes_;
    bool identityWords_;
};

}  // namespace halvorn::test
