// Path splitting over arbitrary text: splitting and joining again must give the path back with
// "/" separators, and a sub-directory taken from the input must only ever be inserted.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/object/SgPathParts.h"
#include "fuzz/support/FuzzTarget.h"

namespace sg_path_parts_fuzz {

HALVORN_FUZZ_TARGET(SgPathPartsFuzz)(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string subDirectory = input.ConsumeRandomLengthString(64);
    const std::string path = input.ConsumeRemainingBytesAsString();

    SgPathParts parts(path);
    std::string normalized = path;
    std::replace(normalized.begin(), normalized.end(), '\\', '/');
    if (parts.Join() != normalized) {
        std::abort();
    }
    if (parts.GetDrive().size() + parts.GetDirectory().size() + parts.GetFileName().size() +
            parts.GetExtension().size() !=
        normalized.size()) {
        std::abort();
    }

    parts.SetSubDirectory(subDirectory);
    const std::string joined = parts.Join();
    const std::string head = parts.GetDrive() + parts.GetDirectory();
    const std::string tail = parts.GetFileName() + parts.GetExtension();
    if (joined.compare(0, head.size(), head) != 0 || joined.size() < head.size() + tail.size() ||
        joined.compare(joined.size() - tail.size(), tail.size(), tail) != 0) {
        std::abort();
    }
    return 0;
}

}  // namespace sg_path_parts_fuzz
