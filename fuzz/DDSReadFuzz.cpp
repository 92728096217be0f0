// Fuzz target of the DDS image reader: any input must load or be refused with a reason, without
// reading or writing out of bounds; the blocks of a file that loads must also decompress.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/geometry/image/SgDDSReader.h"
#include "engine/geometry/image/SgDXTDecompressor.h"
#include "fuzz/ImageReadFuzzSupport.h"
#include "fuzz/support/FuzzTarget.h"

namespace dds_read_fuzz {

HALVORN_FUZZ_TARGET(DDSReadFuzz)(const std::uint8_t* data, std::size_t size) {
    static SgDDSReader reader;
    static const SgDXTDecompressor decompressor;
    halvorn::fuzz::ExerciseReader(reader, {data, size}, [](const SgPixelData& pixels) {
        if (decompressor.Decompress(pixels) == nullptr) {
            std::abort();  // stored blocks always decompress
        }
    });
    return 0;
}

}  // namespace dds_read_fuzz
