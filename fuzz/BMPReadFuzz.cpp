// Fuzz target of the BMP image reader: any input must load or be refused with a reason, without
// reading or writing out of bounds; see ImageReadFuzzSupport.h for the checks on what loads.

#include <cstddef>
#include <cstdint>

#include "engine/geometry/image/SgBMPReader.h"
#include "fuzz/ImageReadFuzzSupport.h"
#include "fuzz/support/FuzzTarget.h"

namespace bmp_read_fuzz {

HALVORN_FUZZ_TARGET(BMPReadFuzz)(const std::uint8_t* data, std::size_t size) {
    static SgBMPReader reader;  // kept from input to input, as the loader keeps its readers
    halvorn::fuzz::ExerciseReader(reader, {data, size}, [](const SgPixelData&) {});
    return 0;
}

}  // namespace bmp_read_fuzz
