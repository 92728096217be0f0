#pragma once
// UIDraw: the process-wide 2D transform stack through which every control draws and is hit-tested,
// with the size of the screen being drawn and the mapping onto the UI camera's view.

#include <cstdint>

#include "ui/UITransform.h"

class SgCamera;
class SgRGBA;
class SgRenderer;
class SgScreenPolygon;

// Spaces: controls work in layout pixels (x right, y down); the stack's top maps them to screen
// pixels of the render target (x right, y down); the view base maps screen pixels onto the
// camera's view plane (centred, y up, twice the frustum's right and top extents wide and high);
// the renderer's screen polygons take unit screen space (x / width, (height - y) / height).
// Main thread only; all state is static.
class UIDraw {
public:
    static constexpr int kStackSize = 32;

    // --- The stack (every change invalidates the cached transforms) ---
    // Refused at depth kStackSize - 1; the new top is a copy of the entry below.
    static bool Push();
    // The same depth rule; the new top is the entry below followed by `transform` (a plain copy
    // for null), so `transform` acts in the space the entry below maps to.
    static bool PushMultiplied(const UITransform* transform);
    // Refused at depth 0.
    static bool Pop();
    // Replaces the top's x and y scales.
    static void SetScale(float x, float y);
    // The top becomes the identity.
    static void ResetTop();
    static const UITransform& Top();
    // 0 while only the base entry is there.
    static int GetStackDepth();

    // --- The view ---
    // Null clears the renderer. Otherwise the renderer becomes the camera's, the screen size that
    // of its render target (when it reports one) and the view size twice the frustum's right and
    // top extents.
    static void SetRenderer(SgCamera* camera);
    // The renderer UI quads draw through; null outside UI drawing.
    static SgRenderer* GetRenderer();
    // The camera-space distance of UI quads; accepted only above 0.
    static bool SetDepth(float z);
    static float GetDepth();
    // Resets the stack to its base entry (identity), stores the rectangle and makes the view base
    // put screen pixel (0, 0) at the rectangle's top-left corner of the camera view.
    static void SetViewport(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    // The screen size in pixels (640 x 480 until a camera or a caller sets one).
    static std::int32_t GetScreenWidth();
    static std::int32_t GetScreenHeight();
    static void SetScreenSize(std::int32_t width, std::int32_t height);
    static float GetViewWidth();
    static float GetViewHeight();

    // --- Cached results ---
    // Layout pixels to camera-view coordinates: the top followed by the view base.
    static const UITransform& GetCombined();
    // Its inverse; null when the top is singular.
    static const UITransform* GetCombinedInverse();
    // The view-plane step of one screen pixel across (x) and down (y, negative), and the view
    // point of screen pixel (0, 0).
    struct ScreenAxes {
        float across = 0.0f;
        float down = 0.0f;
        float originX = 0.0f;
        float originY = 0.0f;
    };
    static const ScreenAxes& GetScreenAxes();

    // --- Mappings used by drawing and hit tests ---
    // Layout pixels to screen pixels through the top.
    static void LayoutToScreen(float& x, float& y);
    // Screen pixels back to layout pixels through the top's exact inverse; false (point
    // unchanged) when the top is singular.
    static bool ScreenToLayout(float& x, float& y);
    // Screen pixels to the unit screen space of screen polygons.
    static void ScreenToUnit(float& x, float& y);
    // True while the top maps anything other than the identity.
    static bool IsTransforming();

    // Places a four-corner quad on the layout rectangle (x, y, width, height) through the top, in
    // the corner order bottom-left, bottom-right, top-right, top-left (as the texture coordinates
    // of UI quads run), colours it and draws it through the current renderer. Nothing without a
    // renderer or for a polygon of another vertex count.
    static void DrawQuad(SgScreenPolygon& quad, float x, float y, float width, float height, const SgRGBA& color);

    // Everything back to the start state: empty stack, no renderer, 640 x 480, no view.
    static void Reset();
};

// Prepares a frame of UI drawing on the camera: its renderer and view, the UI depth (the near
// distance plus 5), the screen size of its render target, and a viewport over the whole screen.
void BeginUIFrame(SgCamera* camera);
