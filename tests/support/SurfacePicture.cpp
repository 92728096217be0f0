/*
 * Copies a locked BGRX surface into memory, tests pixels against expected colours, and writes the
 * copy out as a PNG. Read must succeed before At, IsNear or SavePng give meaningful results.
 */
#include "tests/support/SurfacePicture.h"

#include <cstdlib>

#include "platform/PngFile.h"

namespace halvorn::test {

std::filesystem::path ScreenshotFolder() {
#ifdef HALVORN_SCREENSHOT_FOLDER
    // The build's own folder, wherever the program was started from.
    const std::filesystem::path folder = HALVORN_SCREENSHOT_FOLDER;
#else
    // Two levels above the current working directory, so this path depends on where the program
    // was started.
    const std::filesystem::path folder = std::filesystem::current_path() / ".." / ".." / "screenshots";
#endif
    std::filesystem::create_directories(folder);
    return folder;
}

bool SurfacePicture::Read(platform::d3d8::IDirect3DSurface8* surface, std::uint32_t width, std::uint32_t height) {
    platform::d3d8::D3DLOCKED_RECT locked{};
    if (surface == nullptr ||
        surface->LockRect(&locked, nullptr, platform::d3d8::D3DLOCK_READONLY) != platform::d3d8::D3D_OK) {
        return false;
    }
    // A row's pitch can exceed width times 4, so pitch times height bytes are copied with row
    // padding included, and At steps rows by the pitch.
    pitch_ = static_cast<std::uint32_t>(locked.Pitch);
    width_ = width;
    height_ = height;
    const auto* bits = static_cast<const std::uint8_t*>(locked.pBits);
    pixels_.assign(bits, bits + std::size_t{pitch_} * height);
    // The pixels have been copied by now, so the surface is unlocked before any pixel is read.
    surface->UnlockRect();
    return true;
}

Rgb SurfacePicture::At(std::uint32_t x, std::uint32_t y) const {
    // No bounds check is made here; IsNear checks x and y before calling it.
    const std::uint8_t* p = pixels_.data() + std::size_t{y} * pitch_ + std::size_t{x} * 4;
    // Each pixel's bytes are stored blue, green, red, then an unused byte, so p[2] is red.
    return Rgb{p[2], p[1], p[0]};
}

::testing::AssertionResult SurfacePicture::IsNear(std::uint32_t x, std::uint32_t y, Rgb want, int tolerance) const {
    if (x >= width_ || y >= height_) {
        return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") lies outside the picture";
    }
    const Rgb got = At(x, y);
    // Each channel is compared on its own. With tolerance 3, a wanted red of 200 and a read 204
    // fails even if the other channels match exactly.
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << got.r << " " << got.g << " "
                                         << got.b << ", wanted " << want.r << " " << want.g << " " << want.b;
}

bool SurfacePicture::SavePng(const std::string& name) const {
    const std::string path = (ScreenshotFolder() / (name + ".png")).string();
    // The pitch is passed along so that row padding is skipped in the image.
    return platform::WritePngFile(path.c_str(), width_, height_, platform::PngPixels::kBGRX8, pixels_.data(), pitch_);
}

}  // namespace halvorn::test
