#pragma once
// Writes zip archives for tests with the zip library's writer.

#include <string>
#include <utility>
#include <vector>

namespace halvorn::test {

// One entry: its name inside the archive and its bytes.
using ZipEntry = std::pair<std::string, std::string>;

// Writes a zip file holding the entries in order (deflated, or stored when `compress` is false).
// Returns false when the file cannot be written.
bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries, bool compress = true);

}  // namespace halvorn::test
