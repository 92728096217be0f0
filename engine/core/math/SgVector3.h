#pragma once
// Three 32-bit floats x, y, z: a point or a direction of the engine.

class SgByteStream;
class SgStream;

class SgVector3 {
public:
    // The zero vector; every default-made vector starts as a copy of it.
    static const SgVector3 ZERO;

    constexpr SgVector3() = default;
    constexpr SgVector3(float xValue, float yValue, float zValue) : x(xValue), y(yValue), z(zValue) {}

    // Exact comparison, x first.
    constexpr bool operator==(const SgVector3& other) const { return x == other.x && y == other.y && z == other.z; }
    constexpr bool operator!=(const SgVector3& other) const { return !(*this == other); }

    constexpr SgVector3 operator+(const SgVector3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr SgVector3 operator-(const SgVector3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr SgVector3 operator-() const { return {-x, -y, -z}; }
    // This vector times s; this vector is unchanged.
    constexpr SgVector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    friend constexpr SgVector3 operator*(float s, const SgVector3& v) { return v * s; }
    constexpr SgVector3& operator+=(const SgVector3& v) {
        x += v.x;
        y += v.y;
        z += v.z;
        return *this;
    }
    constexpr SgVector3& operator-=(const SgVector3& v) {
        x -= v.x;
        y -= v.y;
        z -= v.z;
        return *this;
    }
    constexpr SgVector3& operator*=(float s) {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }

    // Binary form: x, y, z as 32-bit little-endian floats, one 4-byte read or write each. A short
    // read gives false (the missing components become 0).
    bool LoadBinary(SgByteStream& stream);
    bool SaveBinary(SgByteStream& stream) const;
    // The same form inside a scene file; a short read fails the stream's load.
    bool LoadFromStream(SgStream& stream);
    void SaveToStream(SgStream& stream) const;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

inline constexpr SgVector3 SgVector3::ZERO{0.0f, 0.0f, 0.0f};
