// Runs a program as a child of the test and waits for its end, as tests of whole programs do.

#pragma once

#include <span>
#include <string>
#include <vector>

namespace halvorn::test {

// Runs `program` (an absolute path) with `arguments` in `folder` (null: the test's own folder),
// its environment the test's with `environment` ("NAME=value") added. Returns its exit code; -1
// when it still ran after `timeoutMs` milliseconds (it is then killed), -2 when it could not start.
int RunToTheEnd(const std::string& program, const std::vector<std::string>& arguments, const char* folder,
                std::span<const std::string> environment, int timeoutMs);

}  // namespace halvorn::test
