#pragma once
// One image file format's reader, as the image loader's reader list holds them. The loader picks
// readers by the file name's extension, opens the file itself and hands each accepting reader the
// open stream; a reader that refuses the file lets the loader try the next one.
//
// Image files come from the installation and from downloads, so their bytes are hostile: a
// truncated, empty or malformed file gives null (or false) with the reason traced and kept, never
// a crash, an overrun or an allocation sized by a field alone. Readers report failure by their
// result; the loader also catches anything a reader throws and counts it as a refusal.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/object/SgPointer.h"
#include "engine/geometry/image/SgPixelData.h"
#include "engine/geometry/image/SgPixelLayout.h"
#include "platform/AsciiCase.h"

class SgByteStream;

class SgImageReader {
public:
    virtual ~SgImageReader() = default;

    // True when the reader handles files with `extension`: the text from the name's last "." on,
    // point included (".tga"), compared without regard to case.
    virtual bool CanRead(std::string_view extension) const = 0;

    // Reads a whole image from `input`, positioned at the start of the file (a buffered file
    // opened by the loader, or bytes in memory). When `reuse` is not null and its level-0 size and
    // layout (and for multi-level files its level count) equal what the file holds, its pixels are
    // refilled and `reuse` is returned; otherwise new pixel data is returned and `reuse` is left
    // alone. Null when the file is refused.
    virtual SgPointer<SgPixelData> ReadFile(SgByteStream& input, SgPixelData* reuse) = 0;

    // Reads only the header from `input`, positioned at the start of the file: the level-0 width
    // and height, the layout ReadFile would deliver, and whether the file holds a mipmap chain.
    // False when the file is not one the reader accepts; the outputs are then left alone.
    bool ReadHeader(SgByteStream& input, std::uint32_t& width, std::uint32_t& height, SgPixelLayout& layout,
                    bool& mipmapped);

    // Why the last read (of a file or a header) failed; empty after a success, and empty for a
    // refusal whose reader keeps no reason.
    const std::string& GetFailureReason() const { return failure_; }

    // True when `extension` equals `expected` without regard to ASCII letter case (for CanRead).
    static bool ExtensionIs(std::string_view extension, std::string_view expected) {
        return platform::EqualsIgnoringAsciiCase(extension, expected);
    }

protected:
    // What ReadHeader reports of a file.
    struct ImageHeader {
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        SgPixelLayout layout;
        bool mipmapped = false;
    };

    // `traceName` stands in front of every refusal traced.
    explicit SgImageReader(std::string_view traceName) : traceName_(traceName) {}

    // The header step of ReadHeader, with the failure reason already cleared: nothing when the
    // file is refused (the reason kept by Refuse or RefuseHeader).
    virtual std::optional<ImageHeader> ReadImageHeader(SgByteStream& input) = 0;

    // Forgets the reason of an earlier read; each read starts with it.
    void ClearFailure() { failure_.clear(); }
    // Keeps `reason` and traces it (with `detail` in brackets when there is one); null, for
    // `return Refuse(...)` out of a file read.
    SgPointer<SgPixelData> Refuse(std::string reason, std::string_view detail = {});
    // The same for a header step: no header.
    std::nullopt_t RefuseHeader(std::string reason);

private:
    std::string traceName_;
    std::string failure_;
};
