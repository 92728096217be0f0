// Fuzz target of the JPEG reader over memory, the way pictures fetched from the network are read:
// any input must decode or give "read error", never end the process, and never write outside
// the padded pixel data.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/geometry/image/SgJPEGReader.h"
#include "fuzz/ImageReadFuzzSupport.h"
#include "fuzz/support/FuzzTarget.h"

namespace jpeg_memory_read_fuzz {

HALVORN_FUZZ_TARGET(JPEGMemoryReadFuzz)(const std::uint8_t* data, std::size_t size) {
    static SgJPEGReader reader;
    halvorn::fuzz::QuietTracing();
    const std::uint32_t live = SgRefObject::GetLiveObjectCount();
    {
        const SgPointer<SgPixelData> picture = reader.ReadFromMemory({data, size});
        if (picture == nullptr) {
            if (std::strcmp(reader.GetFailureReason().c_str(), SgJPEGReader::kReadError) != 0) {
                std::abort();
            }
        } else if (!(picture->GetLayout() == SgPixelLayout::RGB24) ||
                   picture->GetWidth() != SgJPEGReader::NextPowerOfTwo(reader.GetImageWidth()) ||
                   picture->GetHeight() != SgJPEGReader::NextPowerOfTwo(reader.GetImageHeight()) ||
                   picture->GetWidth() > SgJPEGReader::kMaxPaddedSide ||
                   picture->GetHeight() > SgJPEGReader::kMaxPaddedSide) {
            std::abort();
        }
    }
    // The file path through the loader's interface, header and picture.
    halvorn::fuzz::ExerciseReader(reader, {data, size}, [](const SgPixelData&) {});
    if (SgRefObject::GetLiveObjectCount() != live) {
        std::abort();
    }
    return 0;
}

}  // namespace jpeg_memory_read_fuzz
