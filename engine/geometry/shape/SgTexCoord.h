#pragma once
// One texture coordinate pair (u, v); its stream form is the two 32-bit floats.

class SgStream;

class SgTexCoord {
public:
    constexpr SgTexCoord() = default;
    constexpr SgTexCoord(float uValue, float vValue) : u(uValue), v(vValue) {}

    constexpr bool operator==(const SgTexCoord& o) const { return u == o.u && v == o.v; }
    constexpr bool operator!=(const SgTexCoord& o) const { return !(*this == o); }

    // A short read fails the stream's load (the pair keeps 0).
    bool LoadFromStream(SgStream& stream);
    void SaveToStream(SgStream& stream) const;

    float u = 0.0f;
    float v = 0.0f;
};
