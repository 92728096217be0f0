#pragma once
// Shared body of the image reader fuzz targets: the input is read as a header and as a whole file;
// an image that loads must agree with its header, must refill itself when read again, and every
// engine object made on the way must be gone afterwards.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "engine/core/object/SgMemoryByteStream.h"
#include "engine/core/object/SgRefObject.h"
#include "engine/geometry/image/SgImageReader.h"
#include "engine/geometry/image/SgPixelData.h"
#include "framework/trace/TGTrace.h"

namespace halvorn::fuzz {

// The input as an engine byte stream, as a file opened by the image loader would be.
using BytesStream = SgMemoryReader;

// Tracing every refusal would slow the search down; the messages are plain text of the reasons.
inline void QuietTracing() {
    static const bool quiet = [] {
        TGTrace::Shutdown();
        return true;
    }();
    (void)quiet;
}

// Checks what a reader made of `bytes`; `check` gets pixel data that loaded for checks of its own.
template <class Reader, class Check>
void ExerciseReader(Reader& reader, std::span<const std::uint8_t> bytes, Check&& check) {
    QuietTracing();
    const std::uint32_t live = SgRefObject::GetLiveObjectCount();
    {
        BytesStream headerStream(bytes);
        std::uint32_t width = 0, height = 0;
        SgPixelLayout layout;
        bool mipmapped = false;
        const bool header = reader.ReadHeader(headerStream, width, height, layout, mipmapped);

        BytesStream fileStream(bytes);
        const SgPointer<SgPixelData> data = reader.ReadFile(fileStream, nullptr);
        if (data == nullptr) {
            if (reader.GetFailureReason().empty()) {
                std::abort();  // every refusal gives a reason
            }
        } else {
            if (!header || data->GetWidth() != width || data->GetHeight() != height || !(data->GetLayout() == layout) ||
                mipmapped != (data->GetLevelCount() > 1) || !reader.GetFailureReason().empty()) {
                std::abort();  // the header query must describe what the file gives
            }
            if (data->GetPixels().size() != data->GetTotalSize() || data->GetWidth() > SgPixelData::kMaxSide ||
                data->GetHeight() > SgPixelData::kMaxSide) {
                std::abort();
            }
            check(*data);
            BytesStream again(bytes);
            if (reader.ReadFile(again, data).Get() != data.Get()) {
                std::abort();  // the same file refills the pixel data it gave
            }
        }
    }
    if (SgRefObject::GetLiveObjectCount() != live) {
        std::abort();  // a read leaked or lost engine objects
    }
}

}  // namespace halvorn::fuzz
