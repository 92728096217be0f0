// Checks and inflates any bytes as a ".udz" file under a 1 MiB cap.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/support/FuzzTarget.h"
#include "game/screens/update/UdzFile.h"

namespace udz_file_fuzz {

HALVORN_FUZZ_TARGET(UdzFileFuzz)(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> out;
    const UdzFile::Error error = UdzFile::Unpack({data, size}, 1 << 20, out);
    if ((error == UdzFile::Error::kNone) == out.empty()) {
        __builtin_trap();
    }
    return 0;
}

}  // namespace udz_file_fuzz
