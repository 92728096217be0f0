/*
 * Converts a caller's 8-bit RGB, RGBA, BGRA or BGRX pixels into a tightly packed RGB or RGBA
 * buffer and writes it as a non-interlaced PNG through libpng. WritePngFile checks the arguments,
 * converts every row, opens the file and hands it to WriteRows, which owns the libpng structures
 * and turns a libpng error jump into false. When writing or closing fails, the partly written file
 * is removed.
 */
#include "platform/PngFile.h"

#include <png.h>

#include <cstdio>
#include <vector>

namespace platform {

namespace {

// Closes the file on every early return; WritePngFile closes it itself and nulls the member, so
// the file is never closed twice.
struct FileCloser {
    std::FILE* file;
    ~FileCloser() {
        if (file != nullptr)
            std::fclose(file);
    }
};

// libpng reports errors by long jump; everything it may skip is owned outside this function.
bool WriteRows(std::FILE* file, std::uint32_t width, std::uint32_t height, bool alpha,
               const std::vector<png_bytep>& rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // setjmp returns nonzero when libpng jumps back on an error; both structures are freed here,
    // and the file stays open for the caller.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    // 8 bits per channel; RGBA when alpha is kept, else RGB, matching the outBytes used to fill
    // the rows.
    png_set_IHDR(png, info, width, height, 8, alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows.data()));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

bool WritePngFile(const char* path, std::uint32_t width, std::uint32_t height, PngPixels layout,
                  const std::uint8_t* pixels, std::size_t pitch) {
    // 3 bytes per input pixel for kRGB8, 4 for every other layout; kBGRX8's fourth byte is read
    // past and dropped.
    const std::size_t inBytes = layout == PngPixels::kRGB8 ? 3 : 4;
    // A row must fit in the pitch: width 100 in kRGB8 needs a pitch of at least 300.
    if (path == nullptr || pixels == nullptr || width == 0 || height == 0 || width > 16384 || height > 16384 ||
        pitch < width * inBytes) {
        return false;
    }
    const bool alpha = layout == PngPixels::kRGBA8 || layout == PngPixels::kBGRA8;
    const std::size_t outBytes = alpha ? 4 : 3;
    // Output rows are packed with no padding, whatever the input pitch.
    std::vector<std::uint8_t> converted(static_cast<std::size_t>(width) * height * outBytes);
    std::vector<png_bytep> rows(height);
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint8_t* in = pixels + y * pitch;
        std::uint8_t* out = converted.data() + static_cast<std::size_t>(y) * width * outBytes;
        rows[y] = out;
        for (std::uint32_t x = 0; x < width; ++x, in += inBytes, out += outBytes) {
            // BGR layouts swap the first and third bytes: input B,G,R,A becomes R,G,B,A.
            const bool bgr = layout == PngPixels::kBGRA8 || layout == PngPixels::kBGRX8;
            out[0] = bgr ? in[2] : in[0];
            out[1] = in[1];
            out[2] = bgr ? in[0] : in[2];
            if (alpha)
                out[3] = in[3];
        }
    }
    FileCloser file{std::fopen(path, "wb")};
    if (file.file == nullptr) {
        return false;
    }
    const bool written = WriteRows(file.file, width, height, alpha, rows);
    // The close result counts because buffered bytes are flushed there and may fail.
    const bool closed = std::fclose(file.file) == 0;
    file.file = nullptr;
    if (!written || !closed) {
        // A failed write leaves no partial PNG behind.
        std::remove(path);
        return false;
    }
    return true;
}

}  // namespace platform
