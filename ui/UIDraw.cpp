/*
 * Keeps all drawing state in one function-local static DrawState. Stack operations and view
 * setters change that state and then call Invalidate, so the cached combined transform, inverses
 * and screen axes are rebuilt on the next request. SetRenderer, SetViewport and SetScreenSize also
 * rebuild the view base, which Invalidate does not touch. BeginUIFrame calls SetRenderer before
 * SetViewport, so the viewport covers the screen size just taken from the render target. DrawQuad
 * sends each corner from layout to screen pixels and then to unit space before writing it into the
 * polygon.
 */
#include "ui/UIDraw.h"

#include <optional>

#include "engine/core/math/SgRGBA.h"
#include "engine/core/math/SgVector3.h"
#include "engine/core/scene/SgCamera.h"
#include "engine/core/scene/SgRenderer.h"
#include "engine/geometry/shape/SgScreenPolygon.h"

namespace {

struct DrawState {
    UITransform stack[UIDraw::kStackSize];
    int depth = 0;
    UITransform viewBase;
    std::int32_t viewport[4] = {0, 0, 640, 480};
    SgRenderer* renderer = nullptr;
    std::int32_t screenWidth = 640;
    std::int32_t screenHeight = 480;
    float viewWidth = 1.0f;
    float viewHeight = 0.75f;
    float depth2D = 6.0f;
    // Caches.
    bool combinedValid = false;
    UITransform combined;
    std::optional<UITransform> combinedInverse;
    bool topInverseValid = false;
    std::optional<UITransform> topInverse;
    bool axesValid = false;
    UIDraw::ScreenAxes axes;
};

DrawState& State() {
    static DrawState state;
    return state;
}

// Call this after any change to the top, the screen size or the view, or the cached results go
// stale.
void Invalidate() {
    DrawState& s = State();
    s.combinedValid = false;
    s.topInverseValid = false;
    s.axesValid = false;
}

// Screen pixels (y down) onto the camera view (centred, y up), with screen pixel (0, 0) at the
// viewport's top-left corner.
UITransform MakeViewBase() {
    const DrawState& s = State();
    // A zero or negative screen size gives a zero scale instead of dividing by zero. For a
    // 640-pixel screen 1 unit wide, across is 1/640 = 0.0015625.
    const float across = s.screenWidth > 0 ? s.viewWidth / static_cast<float>(s.screenWidth) : 0.0f;
    const float down = s.screenHeight > 0 ? s.viewHeight / static_cast<float>(s.screenHeight) : 0.0f;
    UITransform base = UITransform::Scale(across, -down);
    // With viewport x 0 and view width 1, the x translation is -0.5, the view's left edge. A
    // viewport x of 64 on a 640-pixel screen makes it 64/640 - 0.5 = -0.4.
    base.SetTranslation(static_cast<float>(s.viewport[0]) * across - 0.5f * s.viewWidth,
                        0.5f * s.viewHeight - static_cast<float>(s.viewport[1]) * down);
    return base;
}

}  // namespace

bool UIDraw::Push() {
    DrawState& s = State();
    // The highest depth is kStackSize - 1 = 31, so the stack holds at most 32 entries including
    // the base.
    if (s.depth >= kStackSize - 1) {
        return false;
    }
    // The new top starts as a copy, so transforms already built up below stay in effect until it
    // is changed.
    s.stack[s.depth + 1] = s.stack[s.depth];
    ++s.depth;
    Invalidate();
    return true;
}

bool UIDraw::PushMultiplied(const UITransform* transform) {
    DrawState& s = State();
    if (s.depth >= kStackSize - 1) {
        return false;
    }
    s.stack[s.depth + 1] = transform != nullptr ? s.stack[s.depth].Then(*transform) : s.stack[s.depth];
    ++s.depth;
    Invalidate();
    return true;
}

bool UIDraw::Pop() {
    DrawState& s = State();
    // The base entry at depth 0 is never popped.
    if (s.depth == 0) {
        return false;
    }
    --s.depth;
    Invalidate();
    return true;
}

void UIDraw::SetScale(float x, float y) {
    DrawState& s = State();
    s.stack[s.depth].SetScale(x, y);
    Invalidate();
}

void UIDraw::ResetTop() {
    DrawState& s = State();
    s.stack[s.depth] = UITransform();
    Invalidate();
}

const UITransform& UIDraw::Top() { return State().stack[State().depth]; }

int UIDraw::GetStackDepth() { return State().depth; }

void UIDraw::SetRenderer(SgCamera* camera) {
    DrawState& s = State();
    if (camera == nullptr) {
        s.renderer = nullptr;
        return;
    }
    s.renderer = camera->GetRenderer();
    // The target's size is used only when both sides are positive; otherwise the previous screen
    // size stays.
    if (s.renderer != nullptr && s.renderer->GetWidth() > 0 && s.renderer->GetHeight() > 0) {
        s.screenWidth = static_cast<std::int32_t>(s.renderer->GetWidth());
        s.screenHeight = static_cast<std::int32_t>(s.renderer->GetHeight());
    }
    // A frustum right extent of 0.5 gives a view 1.0 wide.
    s.viewWidth = 2.0f * camera->GetFrustum().right;
    s.viewHeight = 2.0f * camera->GetFrustum().top;
    Invalidate();
    // Rebuilt after Invalidate because both the screen size and the view size may have changed.
    s.viewBase = MakeViewBase();
}

SgRenderer* UIDraw::GetRenderer() { return State().renderer; }

bool UIDraw::SetDepth(float z) {
    // The negated test also rejects NaN.
    if (!(z > 0.0f)) {
        return false;
    }
    State().depth2D = z;
    return true;
}

float UIDraw::GetDepth() { return State().depth2D; }

void UIDraw::SetViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) {
    DrawState& s = State();
    // Any pushed entries are dropped, so a viewport change starts again from an identity top.
    s.depth = 0;
    s.stack[0] = UITransform();
    s.viewport[0] = x;
    s.viewport[1] = y;
    s.viewport[2] = width;
    s.viewport[3] = height;
    Invalidate();
    s.viewBase = MakeViewBase();
}

std::int32_t UIDraw::GetScreenWidth() { return State().screenWidth; }
std::int32_t UIDraw::GetScreenHeight() { return State().screenHeight; }

void UIDraw::SetScreenSize(std::int32_t width, std::int32_t height) {
    DrawState& s = State();
    s.screenWidth = width;
    s.screenHeight = height;
    Invalidate();
    s.viewBase = MakeViewBase();
}

float UIDraw::GetViewWidth() { return State().viewWidth; }
float UIDraw::GetViewHeight() { return State().viewHeight; }

const UITransform& UIDraw::GetCombined() {
    DrawState& s = State();
    if (!s.combinedValid) {
        s.combined = Top().Then(s.viewBase);
        // The inverse is taken together with the combined transform, so GetCombinedInverse always
        // matches the current GetCombined.
        s.combinedInverse = s.combined.Inverse();
        s.combinedValid = true;
    }
    return s.combined;
}

const UITransform* UIDraw::GetCombinedInverse() {
    // Refreshes the cache first if it is stale.
    GetCombined();
    const DrawState& s = State();
    return s.combinedInverse ? &*s.combinedInverse : nullptr;
}

const UIDraw::ScreenAxes& UIDraw::GetScreenAxes() {
    DrawState& s = State();
    if (!s.axesValid) {
        // Unlike the view base, the axes leave out the viewport offset: the origin is always the
        // view's top-left corner.
        s.axes.across = s.screenWidth > 0 ? s.viewWidth / static_cast<float>(s.screenWidth) : 0.0f;
        s.axes.down = s.screenHeight > 0 ? -s.viewHeight / static_cast<float>(s.screenHeight) : 0.0f;
        s.axes.originX = -0.5f * s.viewWidth;
        s.axes.originY = 0.5f * s.viewHeight;
        s.axesValid = true;
    }
    return s.axes;
}

void UIDraw::LayoutToScreen(float& x, float& y) { Top().ApplyToPoint(x, y); }

bool UIDraw::ScreenToLayout(float& x, float& y) {
    DrawState& s = State();
    // Cached separately from the combined inverse because hit tests need only the top, not the
    // view base.
    if (!s.topInverseValid) {
        s.topInverse = Top().Inverse();
        s.topInverseValid = true;
    }
    if (!s.topInverse) {
        return false;
    }
    s.topInverse->ApplyToPoint(x, y);
    return true;
}

void UIDraw::ScreenToUnit(float& x, float& y) {
    const DrawState& s = State();
    // A zero or negative size falls back to 1, which avoids dividing by zero.
    const float w = s.screenWidth > 0 ? static_cast<float>(s.screenWidth) : 1.0f;
    const float h = s.screenHeight > 0 ? static_cast<float>(s.screenHeight) : 1.0f;
    x = x / w;
    // Flips y: on a 480-pixel screen, y 0 becomes 1 and y 480 becomes 0; x 320 on a 640-pixel
    // screen becomes 0.5.
    y = (h - y) / h;
}

bool UIDraw::IsTransforming() { return !Top().IsIdentity(); }

void UIDraw::DrawQuad(SgScreenPolygon& quad, float x, float y, float width, float height, const SgRGBA& color) {
    SgRenderer* renderer = State().renderer;
    // A polygon without writable vertices is skipped, just like one with the wrong vertex count.
    if (renderer == nullptr || quad.GetVertexCount() != 4 || quad.GetVerticesForWrite() == nullptr) {
        return;
    }
    // Layout y grows downward, so y + height is the bottom edge and comes first, matching the
    // corner order of the texture coordinates.
    const float corners[4][2] = {{x, y + height}, {x + width, y + height}, {x + width, y}, {x, y}};
    SgVector3* positions = quad.GetVerticesForWrite();
    for (int i = 0; i < 4; ++i) {
        float px = corners[i][0];
        float py = corners[i][1];
        LayoutToScreen(px, py);
        ScreenToUnit(px, py);
        positions[i] = SgVector3(px, py, 0.0f);
    }
    // Colours are written only when the polygon has a writable colour array.
    if (SgRGBA* colors = quad.GetColorsForWrite()) {
        for (int i = 0; i < 4; ++i) {
            colors[i] = color;
        }
    }
    quad.Draw(*renderer);
}

// Assigning a fresh DrawState restores every default and clears every cache flag at once.
void UIDraw::Reset() { State() = DrawState(); }

void BeginUIFrame(SgCamera* camera) {
    UIDraw::SetRenderer(camera);
    if (camera != nullptr) {
        // SetDepth refuses values that are not positive, and a refused depth leaves the previous
        // UI depth in place.
        UIDraw::SetDepth(camera->GetFrustum().nearDistance + 5.0f);
    }
    // Reads the screen size that SetRenderer may just have taken from the camera's target.
    UIDraw::SetViewport(0, 0, UIDraw::GetScreenWidth(), UIDraw::GetScreenHeight());
}
