/*
 * Draws a rectangle of a texture as one four-vertex screen quad. SetImage resets the colour,
 * stores the texture and its texel rectangle, and makes the quad; MakeQuad and Draw both take
 * their texture coordinates from GetMirroredCoordinates. Each Draw rewrites those coordinates,
 * turns the control rectangle into normalised screen positions with y up, optionally turns them
 * about the pivot, applies the colour and draws with the UI renderer. Release drops both the
 * texture and quad references.
 */
#include "ui/UISprite.h"

#include <algorithm>
#include <cmath>

#include "engine/core/math/SgRGBA.h"
#include "engine/core/math/SgVector3.h"
#include "engine/geometry/shape/SgTexCoord.h"
#include "ui/UIDraw.h"
#include "ui/UIDrawModule.h"

namespace {

// The argument is 64-bit so x + width cannot overflow. Example: x of 4000 with a width of 200
// stores 4095 as the right edge.
std::int32_t ClampCoordinate(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, 0, UISprite::kMaxTextureCoordinate));
}

}  // namespace

UISprite::~UISprite() = default;

void UISprite::Release() {
    quad_ = nullptr;
    texture_ = nullptr;
}

void UISprite::SetImage(SgTexture* texture, std::int32_t left, std::int32_t top, std::int32_t width,
                        std::int32_t height) {
    std::fill(std::begin(color_), std::end(color_), 1.0f);
    texture_ = texture;
    SetTextureRect(left, top, width, height);
    MakeQuad();
}

void UISprite::SetTexture(SgTexture* texture) {
    texture_ = texture;
    MakeQuad();
}

void UISprite::SetTextureRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    rect_[0] = ClampCoordinate(x);
    rect_[1] = ClampCoordinate(y);
    rect_[2] = ClampCoordinate(std::int64_t{x} + width);
    rect_[3] = ClampCoordinate(std::int64_t{y} + height);
}

void UISprite::GetTextureRect(std::int32_t& x1, std::int32_t& y1, std::int32_t& x2, std::int32_t& y2) const {
    x1 = rect_[0];
    y1 = rect_[1];
    x2 = rect_[2];
    y2 = rect_[3];
}

std::int32_t UISprite::GetImageWidth() const { return texture_ != nullptr ? rect_[2] - rect_[0] : 0; }
std::int32_t UISprite::GetImageHeight() const { return texture_ != nullptr ? rect_[3] - rect_[1] : 0; }

void UISprite::GetMirroredCoordinates(float (&uv)[4]) const {
    // The coordinates are zeroed first so the early return leaves all four at 0.
    std::fill(std::begin(uv), std::end(uv), 0.0f);
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    if (mirror_ > MIRROR_BOTH || !UIDrawModule::GetTextureSize(texture_.Get(), width, height)) {
        return;
    }
    // The texel corners are divided by the texture size. Example: a rectangle from 64 to 128 on a
    // 256-wide texture gives 0.25 and 0.5, swapped to 0.5 and 0.25 when mirrored left-right.
    const float x1 = static_cast<float>(rect_[0]) / static_cast<float>(width);
    const float y1 = static_cast<float>(rect_[1]) / static_cast<float>(height);
    const float x2 = static_cast<float>(rect_[2]) / static_cast<float>(width);
    const float y2 = static_cast<float>(rect_[3]) / static_cast<float>(height);
    const bool flipX = (mirror_ & MIRROR_LEFT_RIGHT) != 0;
    const bool flipY = (mirror_ & MIRROR_TOP_BOTTOM) != 0;
    uv[0] = flipX ? x2 : x1;
    uv[1] = flipY ? y2 : y1;
    uv[2] = flipX ? x1 : x2;
    uv[3] = flipY ? y1 : y2;
}

void UISprite::MakeQuad() {
    // The quad is cleared first so a sprite without a texture keeps no quad and Draw returns
    // early. Vertex i gets the same coordinates that Draw pairs with its corner i.
    quad_ = nullptr;
    if (texture_ == nullptr) {
        return;
    }
    float uv[4];
    GetMirroredCoordinates(uv);
    const SgTexCoord coordinates[4] = {{uv[0], uv[3]}, {uv[2], uv[3]}, {uv[2], uv[1]}, {uv[0], uv[1]}};
    quad_ = UIDrawModule::CreateScreenQuad(texture_.Get(), coordinates);
}

void UISprite::SetRotation(float degrees) {
    if (!rotationEnabled_ || degrees == rotation_ || !std::isfinite(degrees)) {
        return;
    }
    // fmod keeps the sign of degrees, so -90 stays -90 and then becomes 270. A tiny negative
    // result can round to 360 after adding, which the next line turns into 0.
    float value = std::fmod(degrees, 360.0f);
    if (value < 0.0f) {
        value += 360.0f;
    }
    rotation_ = value >= 360.0f ? 0.0f : value;
}

void UISprite::SetColor(const float (&color)[4]) { std::copy(std::begin(color), std::end(color), color_); }

void UISprite::GetColor(float (&color)[4]) const { std::copy(std::begin(color_), std::end(color_), color); }

// 0.003921569 is about 1/255, so 255 gives 1.0 and 128 gives about 0.502.
void UISprite::SetAlpha(std::int32_t alpha) { color_[3] = static_cast<float>(alpha) * 0.003921569f; }

void UISprite::Draw() {
    SgRenderer* renderer = UIDraw::GetRenderer();
    SgScreenPolygon* quad = quad_.Get();
    if (IsHiddenOrDisabled() || renderer == nullptr || quad == nullptr || quad->GetVertexCount() != 4 ||
        quad->GetVerticesForWrite() == nullptr) {
        return;
    }
    float uv[4];
    // The coordinates are rewritten on every draw, so a mirror mode changed after MakeQuad still
    // shows.
    GetMirroredCoordinates(uv);
    if (SgTexCoord* coordinates = quad->GetTexturesForWrite()) {
        coordinates[0] = {uv[0], uv[3]};
        coordinates[1] = {uv[2], uv[3]};
        coordinates[2] = {uv[2], uv[1]};
        coordinates[3] = {uv[0], uv[1]};
    }
    const auto x = static_cast<float>(GetX());
    const auto y = static_cast<float>(GetY());
    const auto w = static_cast<float>(GetWidth());
    const auto h = static_cast<float>(GetHeight());
    // The corners are in layout pixels with y down, in the order bottom-left, bottom-right,
    // top-right, top-left. After conversion, y is flipped against the screen height so it grows
    // upward.
    float corners[4][2] = {{x, y + h}, {x + w, y + h}, {x + w, y}, {x, y}};
    const float screenHeight = static_cast<float>(UIDraw::GetScreenHeight());
    for (auto& corner : corners) {
        UIDraw::LayoutToScreen(corner[0], corner[1]);
        corner[1] = screenHeight - corner[1];
    }
    if (rotationEnabled_ && rotation_ != 0.0f) {
        // Pivots in the turned (y up) screen: the centre, the left edge at the centre's height,
        // or the top-left corner.
        float pivotX = 0.25f * (corners[0][0] + corners[1][0] + corners[2][0] + corners[3][0]);
        float pivotY = 0.25f * (corners[0][1] + corners[1][1] + corners[2][1] + corners[3][1]);
        if (pivot_ == PIVOT_LEFT) {
            pivotX = corners[3][0];
        } else if (pivot_ == PIVOT_CORNER) {
            pivotX = corners[3][0];
            pivotY = corners[3][1];
        }
        // Converts degrees to radians (0.0055555557 is 1/180), negated so that in this y-up space
        // a positive rotation turns clockwise.
        const float angle = -(rotation_ * 3.1415927f * 0.0055555557f);
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        for (auto& corner : corners) {
            const float dx = corner[0] - pivotX;
            const float dy = corner[1] - pivotY;
            corner[0] = pivotX + dx * c - dy * s;
            corner[1] = pivotY + dx * s + dy * c;
        }
    }
    // The screen sizes are held to at least 1 so the division cannot be by zero. Example: a corner
    // at (640, 360) on a 1280 by 720 screen becomes (0.5, 0.5).
    const float screenWidth = static_cast<float>(std::max(UIDraw::GetScreenWidth(), 1));
    const float unitHeight = std::max(screenHeight, 1.0f);
    SgVector3* positions = quad->GetVerticesForWrite();
    for (int i = 0; i < 4; ++i) {
        positions[i] = SgVector3(corners[i][0] / screenWidth, corners[i][1] / unitHeight, 0.0f);
    }
    if (SgRGBA* colors = quad->GetColorsForWrite()) {
        for (int i = 0; i < 4; ++i) {
            colors[i] = SgRGBA(color_[0], color_[1], color_[2], color_[3]);
        }
    }
    quad->Draw(*renderer);
}
