#pragma once
// UISprite: a part of a texture drawn as one screen quad: coloured, mirrored, optionally turned
// about a pivot. Every picture of the UI (icons, button states, inline text icons) is one.

#include <cstdint>

#include "engine/core/object/SgPointer.h"
#include "engine/geometry/image/SgTexture.h"
#include "engine/geometry/shape/SgScreenPolygon.h"
#include "ui/UIControl.h"

// The sprite's position and size are its control rectangle (layout pixels); the texture rectangle
// (12-bit corners, 0 to 4095) is the part of the texture it shows.
class UISprite : public UIControl {
public:
    // Mirror modes (3 bits; 4 to 7 show texture coordinate 0 everywhere).
    enum : std::uint8_t { MIRROR_NONE = 0, MIRROR_LEFT_RIGHT = 1, MIRROR_TOP_BOTTOM = 2, MIRROR_BOTH = 3 };
    // Pivot modes: the centre, the left edge at the centre's height, the top-left corner.
    enum : std::uint8_t { PIVOT_CENTER = 0, PIVOT_LEFT = 1, PIVOT_CORNER = 2 };
    static constexpr std::int32_t kMaxTextureCoordinate = 4095;

    UISprite() = default;
    ~UISprite() override;

    // A sprite answers only its own type.
    bool IsA(std::int32_t typeId) const override { return typeId == TYPE_SPRITE; }
    void Release() override;

    // --- Picture ---
    // Colour back to opaque white, the texture reference replaced, the texture rectangle set and
    // the quad made anew.
    void SetImage(SgTexture* texture, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
    // Replaces the texture and remakes the quad with the mirror mode's texture coordinates.
    void SetTexture(SgTexture* texture);
    SgTexture* GetTexture() const { return texture_.Get(); }
    // Corners held to 0..kMaxTextureCoordinate.
    void SetTextureRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    void GetTextureRect(std::int32_t& x1, std::int32_t& y1, std::int32_t& x2, std::int32_t& y2) const;
    // The texture rectangle's size; 0 without a texture.
    std::int32_t GetImageWidth() const;
    std::int32_t GetImageHeight() const;
    SgScreenPolygon* GetQuad() const { return quad_.Get(); }
    // The mirror mode's texture coordinates (uA, vA, uB, vB); all 0 without a texture size.
    void GetMirroredCoordinates(float (&uv)[4]) const;

    // --- Look ---
    void SetMirror(std::uint32_t mode) { mirror_ = static_cast<std::uint8_t>(mode & 7); }
    std::uint32_t GetMirror() const { return mirror_; }
    void SetPivotMode(std::uint32_t mode) { pivot_ = static_cast<std::uint8_t>(mode & 7); }
    std::uint32_t GetPivotMode() const { return pivot_; }
    void EnableRotation(bool on) { rotationEnabled_ = on; }
    bool IsRotationEnabled() const { return rotationEnabled_; }
    using UIControl::SetRotation;
    // Degrees, kept in [0, 360); only while rotation is enabled.
    void SetRotation(float degrees);
    float GetSpriteRotation() const { return rotation_; }
    void SetColor(const float (&color)[4]) override;
    void GetColor(float (&color)[4]) const override;
    // Alpha = value / 255.
    void SetAlpha(std::int32_t alpha) override;

    // Draws the quad over the sprite's rectangle through the UI draw stack, turned about the
    // pivot when a rotation is set; nothing when hidden, disabled or without an image.
    void Draw() override;

protected:
    // Remakes the quad on the texture (none without a texture).
    void MakeQuad();

private:
    SgPointer<SgTexture> texture_;
    SgPointer<SgScreenPolygon> quad_;
    float color_[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float rotation_ = 0.0f;
    std::int32_t rect_[4] = {0, 0, 0, 0};
    std::uint8_t mirror_ = MIRROR_NONE;
    std::uint8_t pivot_ = PIVOT_CENTER;
    bool rotationEnabled_ = false;
};
