#pragma once
// A colour with alpha, four 32-bit floats r, g, b, a (vertex colours, screen polygons).

class SgByteStream;
class SgStream;

class SgRGBA {
public:
    constexpr SgRGBA() = default;
    constexpr SgRGBA(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}

    // Exact comparison, r first.
    constexpr bool operator==(const SgRGBA& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const SgRGBA& o) const { return !(*this == o); }

    // Binary form: r, g, b, a as 32-bit little-endian floats, one read or write each; a short read
    // gives false (missing components 0). The SgStream forms fail the stream's load instead.
    bool LoadBinary(SgByteStream& stream);
    bool SaveBinary(SgByteStream& stream) const;
    bool LoadFromStream(SgStream& stream);
    void SaveToStream(SgStream& stream) const;

    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;
};
