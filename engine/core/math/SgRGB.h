#pragma once
// A colour of three 32-bit floats r, g, b (lights and materials).

class SgByteStream;
class SgStream;

class SgRGB {
public:
    constexpr SgRGB() = default;
    constexpr SgRGB(float red, float green, float blue) : r(red), g(green), b(blue) {}

    // Exact comparison, r first.
    constexpr bool operator==(const SgRGB& o) const { return r == o.r && g == o.g && b == o.b; }
    constexpr bool operator!=(const SgRGB& o) const { return !(*this == o); }
    constexpr SgRGB operator*(float s) const { return {r * s, g * s, b * s}; }

    // Binary form: r, g, b as 32-bit little-endian floats, one read or write each; a short read
    // gives false (missing components 0). The SgStream forms fail the stream's load instead.
    bool LoadBinary(SgByteStream& stream);
    bool SaveBinary(SgByteStream& stream) const;
    bool LoadFromStream(SgStream& stream);
    void SaveToStream(SgStream& stream) const;

    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};
