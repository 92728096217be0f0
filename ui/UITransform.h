#pragma once
// UITransform: one entry of the UI's 2D transform stack, an exact affine map of the plane in which
// controls draw (layout pixels, x right, y down).

#include <optional>

// A point p maps to S * (M * p) + t: M is the entry's linear part (a rotation, or any 2 x 2 matrix
// that composition leaves there), S the x and y scales, t the translation. Composition and
// inversion are exact, so a point carried through a transform and back through its inverse comes
// out where it went in (up to float rounding), whatever the scales and rotations.
class UITransform {
public:
    // The identity: M the identity, scales 1, translation 0.
    UITransform() = default;

    static UITransform Translation(float x, float y);
    static UITransform Scale(float x, float y);
    // A turn by `radians` about the origin; in y-down pixels a positive angle turns clockwise on
    // the screen.
    static UITransform Rotation(float radians);

    // The map that applies this one first and `next` after it (the stack's "combine": the entry
    // below combined with the entry pushed on it).
    UITransform Then(const UITransform& next) const;
    // The exact inverse; nothing when the map is singular (a scale of 0 or a flat linear part).
    std::optional<UITransform> Inverse() const;

    // A point: linear part, scales, translation.
    void ApplyToPoint(float& x, float& y) const;
    // A vector: linear part and scales, no translation.
    void ApplyToVector(float& x, float& y) const;

    // True when the map moves no point (exact comparison).
    bool IsIdentity() const;

    float GetScaleX() const { return scaleX_; }
    float GetScaleY() const { return scaleY_; }
    // Replaces the scales; the linear part and the translation stay.
    void SetScale(float x, float y);
    float GetTranslationX() const { return x_; }
    float GetTranslationY() const { return y_; }
    // The depth carried beside the plane map (added up by composition).
    float GetDepth() const { return z_; }
    void SetTranslation(float x, float y) {
        x_ = x;
        y_ = y;
    }
    void SetDepth(float z) { z_ = z; }
    // The linear part, row by row.
    float GetLinear(int row, int column) const { return m_[row & 1][column & 1]; }
    void SetLinear(float m00, float m01, float m10, float m11);

private:
    float m_[2][2] = {{1.0f, 0.0f}, {0.0f, 1.0f}};
    float x_ = 0.0f;
    float y_ = 0.0f;
    float z_ = 0.0f;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
};
