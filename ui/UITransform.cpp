/*
 * Builds and applies 2D affine transforms of the form S M p + t, where M is a 2x2 linear part, S a
 * per-axis scale applied after it, and t an offset, plus a separate z offset. Factories create
 * pure translations, scales or rotations, Then composes two transforms, and Inverse undoes one
 * when its linear map is invertible.
 */
#include "ui/UITransform.h"

#include <cmath>

UITransform UITransform::Translation(float x, float y) {
    UITransform t;
    t.x_ = x;
    t.y_ = y;
    return t;
}

UITransform UITransform::Scale(float x, float y) {
    UITransform t;
    t.scaleX_ = x;
    t.scaleY_ = y;
    return t;
}

UITransform UITransform::Rotation(float radians) {
    // At 0 radians c is 1 and s is 0, so the linear part stays the identity.
    const float c = std::cos(radians);
    const float s = std::sin(radians);
    UITransform t;
    t.SetLinear(c, -s, s, c);
    return t;
}

void UITransform::SetLinear(float m00, float m01, float m10, float m11) {
    m_[0][0] = m00;
    m_[0][1] = m01;
    m_[1][0] = m10;
    m_[1][1] = m11;
}

void UITransform::SetScale(float x, float y) {
    scaleX_ = x;
    scaleY_ = y;
}

UITransform UITransform::Then(const UITransform& next) const {
    // next(this(p)) = Sn Mn (Ss Ms p + ts) + tn: the result keeps next's scales outside and folds
    // the rest into its linear part, so the form S M p + t holds without loss.
    UITransform r;
    const float a[2][2] = {{scaleX_ * m_[0][0], scaleX_ * m_[0][1]}, {scaleY_ * m_[1][0], scaleY_ * m_[1][1]}};
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            r.m_[i][j] = next.m_[i][0] * a[0][j] + next.m_[i][1] * a[1][j];
        }
    }
    r.scaleX_ = next.scaleX_;
    r.scaleY_ = next.scaleY_;
    float tx = x_;
    float ty = y_;
    // The new offset is next applied to this offset as a point: Sn Mn ts + tn.
    next.ApplyToPoint(tx, ty);
    r.x_ = tx;
    r.y_ = ty;
    // Z offsets add under composition and are negated by Inverse.
    r.z_ = z_ + next.z_;
    return r;
}

std::optional<UITransform> UITransform::Inverse() const {
    // The whole linear map A = S M, inverted; the inverse keeps scales of 1.
    const double a = static_cast<double>(scaleX_) * m_[0][0];
    const double b = static_cast<double>(scaleX_) * m_[0][1];
    const double c = static_cast<double>(scaleY_) * m_[1][0];
    const double d = static_cast<double>(scaleY_) * m_[1][1];
    const double det = a * d - b * c;
    // A zero scale on either axis makes det 0, so there is no inverse; for example, scale (0, 1)
    // returns nullopt.
    if (det == 0.0 || !std::isfinite(det)) {
        return std::nullopt;
    }
    UITransform r;
    r.SetLinear(static_cast<float>(d / det), static_cast<float>(-b / det), static_cast<float>(-c / det),
                static_cast<float>(a / det));
    // The inverse offset is -A^-1 t, so applying r to A p + t gives back p.
    const double ix = (d * x_ - b * y_) / det;
    const double iy = (-c * x_ + a * y_) / det;
    r.x_ = static_cast<float>(-ix);
    r.y_ = static_cast<float>(-iy);
    r.z_ = -z_;
    return r;
}

void UITransform::ApplyToPoint(float& x, float& y) const {
    ApplyToVector(x, y);
    x += x_;
    y += y_;
}

// The linear part is applied before the scale, with no offset.
void UITransform::ApplyToVector(float& x, float& y) const {
    const float rx = m_[0][0] * x + m_[0][1] * y;
    const float ry = m_[1][0] * x + m_[1][1] * y;
    x = scaleX_ * rx;
    y = scaleY_ * ry;
}

// Z is not checked, so a transform that only shifts z still counts as the identity.
bool UITransform::IsIdentity() const {
    return m_[0][0] == 1.0f && m_[0][1] == 0.0f && m_[1][0] == 0.0f && m_[1][1] == 1.0f && x_ == 0.0f && y_ == 0.0f &&
           scaleX_ == 1.0f && scaleY_ == 1.0f;
}
