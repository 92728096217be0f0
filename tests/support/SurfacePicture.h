#pragma once
// What a GL test drew, read back from a 32-bit BGRX surface: checked by pixels at chosen points
// and kept as a PNG under <build>/screenshots/ for a person to look at.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/d3d8/D3D8.h"

namespace halvorn::test {

struct Rgb {
    int r, g, b;
};

// <build>/screenshots, made when missing.
std::filesystem::path ScreenshotFolder();

class SurfacePicture {
public:
    // Copies `width` x `height` pixels of `surface`; false when it cannot be locked.
    bool Read(platform::d3d8::IDirect3DSurface8* surface, std::uint32_t width, std::uint32_t height);

    // The pixel at column x, row y from the top.
    Rgb At(std::uint32_t x, std::uint32_t y) const;
    // Success when every channel of pixel (x, y) lies within `tolerance` of `want`.
    ::testing::AssertionResult IsNear(std::uint32_t x, std::uint32_t y, Rgb want, int tolerance) const;
    // Writes ScreenshotFolder()/<name>.png; false when it cannot.
    bool SavePng(const std::string& name) const;

private:
    std::vector<std::uint8_t> pixels_;
    std::uint32_t pitch_ = 0;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

}  // namespace halvorn::test
