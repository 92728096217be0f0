#pragma once
// One image file format's reader, as the image loader's reader list holds them. The loader picks
// readers by the file name's extension, opens the file itself and hands each accepting reader the
// open stream; a reader that refuses the file lets the loader try the next one.
//
// Image files come from the installation and from downloads, so their bytes are hostile: a
// truncated, empty or malformed file gives null (or false) with the reason traced, never a crash,
// an overrun or an allocation sized by a field alone. Readers report failure by their result; the
// loader also catches anything a reader throws and counts it as a refusal.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/SgPointer.h"
#include "engine/geometry/SgPixelData.h"
#include "engine/geometry/SgPixelLayout.h"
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
    // False when the file is not one the reader accepts (the outputs are then unspecified).
    virtual bool ReadHeader(SgByteStream& input, std::uint32_t& width, std::uint32_t& height, SgPixelLayout& layout,
                            bool& mipmapped) = 0;

    // True when `extension` equals `expected` without regard to ASCII letter case (for CanRead).
    static bool ExtensionIs(std::string_view extension, std::string_view expected) {
        return platform::EqualsIgnoringAsciiCase(extension, expected);
    }
};
