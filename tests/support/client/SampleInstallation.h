// What the client roads share in making a sample installation: running a sample generator into
// the installation's folder, and setting one value of its "data/globals.xml".

#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace halvorn::test {

// Runs `program` with the folder (then `options`) as its arguments, in that folder; its exit
// code, -1 when it ran past two minutes (it is then killed) or -2 when it could not start.
int RunSampleGenerator(const std::string& program, const std::filesystem::path& folder,
                       const std::vector<std::string>& options = {});

// Sets the text of the installation's first <element> in "data/globals.xml"; false when the
// file has no such element.
bool SetInstalledGlobal(TempDir& install, const std::string& element, const std::string& value);

}  // namespace halvorn::test
