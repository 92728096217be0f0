/*
 * Writes each entry through minizip as open, write, close, in order. Once a step fails, later
 * steps are skipped, and the archive is still closed.
 */
#include "tests/support/ZipBuilder.h"

#include <minizip/zip.h>

namespace halvorn::test {

bool WriteZip(const std::string& path, const std::vector<ZipEntry>& entries, bool compress) {
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (zip == nullptr) {
        return false;
    }
    bool ok = true;
    for (const auto& [name, bytes] : entries) {
        zip_fileinfo info = {};
        // Once ok is false the && skips every later call, so no entry is opened after a failed
        // one.
        ok = ok && zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                       compress ? Z_DEFLATED : 0, compress ? Z_DEFAULT_COMPRESSION : 0) == ZIP_OK;
        ok = ok && zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

}  // namespace halvorn::test
