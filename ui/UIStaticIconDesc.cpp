/*
 * Describes an icon as a rectangle of a texture. Load reads the texture name and rectangle from
 * layout data and passes them to SetPicture, which stores them and builds a four-corner screen
 * quad whose texture coordinates cover just that rectangle. CreateSprite turns the stored picture
 * into a sprite sized to the rectangle, and DrawAtScreen reuses the same quad, rewriting its
 * corner positions on every call. UIAnimatedIconDesc reads the same values, then a frame count and
 * rate that its sprite receives together with the first frame's rectangle.
 */
#include "ui/UIStaticIconDesc.h"

#include <new>

#include "engine/core/math/SgRGBA.h"
#include "engine/core/math/SgVector3.h"
#include "engine/geometry/shape/SgTexCoord.h"
#include "framework/data/TGDataReader.h"
#include "ui/TGScene.h"
#include "ui/UIAnimatedSprite.h"
#include "ui/UIDraw.h"
#include "ui/UIDrawModule.h"

void UIStaticIconDesc::Load(TGScene& scene, TGDataReader& reader) {
    const char* name = nullptr;
    reader.ReadString("Name", name);
    // A missing "Name" becomes the empty name, never a null one.
    SetName(name != nullptr ? name : "");
    const char* textureName = nullptr;
    reader.ReadString("TextureName", textureName);
    // Keys absent from the data leave 0, so a rectangle with no entries is 0 by 0 at the texture's
    // origin.
    std::int32_t rect[4] = {};
    reader.ReadInt("Left", rect[0]);
    reader.ReadInt("Top", rect[1]);
    reader.ReadInt("Width", rect[2]);
    reader.ReadInt("Height", rect[3]);
    SgTexture* texture = textureName != nullptr ? scene.LoadTexture(textureName) : nullptr;
    SetPicture(texture, rect[0], rect[1], rect[2], rect[3]);
}

void UIStaticIconDesc::Release() {
    quad_ = nullptr;
    texture_ = nullptr;
}

void UIStaticIconDesc::SetPicture(SgTexture* texture, std::int32_t left, std::int32_t top, std::int32_t width,
                                  std::int32_t height) {
    texture_ = texture;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    // The old quad is dropped before the size lookup, so a failed lookup leaves no quad and
    // DrawAtScreen then draws nothing.
    quad_ = nullptr;
    std::uint32_t textureWidth = 0;
    std::uint32_t textureHeight = 0;
    if (!UIDrawModule::GetTextureSize(texture, textureWidth, textureHeight)) {
        // A texture that could not be read has no picture to show.
        texture_ = nullptr;
        return;
    }
    const float w = static_cast<float>(textureWidth);
    const float h = static_cast<float>(textureHeight);
    const float l = static_cast<float>(left) / w;
    const float t = static_cast<float>(top) / h;
    // The right and bottom edges are summed in 64 bits so a large left plus width cannot overflow
    // before the division; a 256-wide texture with left 64 and width 32 gives l = 0.25 and r =
    // 0.375.
    const float r = static_cast<float>(static_cast<std::int64_t>(left) + width) / w;
    const float b = static_cast<float>(static_cast<std::int64_t>(top) + height) / h;
    // Corners run bottom-left, bottom-right, top-right, top-left, and DrawAtScreen writes screen
    // positions in the same order, so each corner keeps its texture coordinate.
    const SgTexCoord coordinates[4] = {{l, b}, {r, b}, {r, t}, {l, t}};
    quad_ = UIDrawModule::CreateScreenQuad(texture, coordinates);
}

UISprite* UIStaticIconDesc::CreateSprite() const {
    // Release or a SetPicture whose texture had no size leaves the texture null, and then no
    // sprite is made.
    if (texture_ == nullptr) {
        return nullptr;
    }
    // Allocation failure yields null rather than an exception, so callers see null both here and
    // for a missing texture.
    auto* sprite = new (std::nothrow) UISprite;
    if (sprite != nullptr) {
        sprite->SetImage(texture_.Get(), left_, top_, width_, height_);
        sprite->SetSize(width_, height_);
    }
    return sprite;
}

void UIStaticIconDesc::DrawAtScreen(SgRenderer& renderer, float x, float y) const {
    SgScreenPolygon* quad = quad_.Get();
    // The vertex array is written in place below, so a quad without four writable vertices is
    // skipped rather than half-written.
    if (quad == nullptr || quad->GetVertexCount() != 4 || quad->GetVerticesForWrite() == nullptr) {
        return;
    }
    const auto w = static_cast<float>(width_);
    const auto h = static_cast<float>(height_);
    // Screen corners in the order of SetPicture's texture coordinates, so (x, y + h) pairs with
    // (l, b); each point goes to unit space before it is stored.
    const float corners[4][2] = {{x, y + h}, {x + w, y + h}, {x + w, y}, {x, y}};
    SgVector3* positions = quad->GetVerticesForWrite();
    for (int i = 0; i < 4; ++i) {
        float px = corners[i][0];
        float py = corners[i][1];
        UIDraw::ScreenToUnit(px, py);
        positions[i] = SgVector3(px, py, 0.0f);
    }
    if (SgRGBA* colors = quad->GetColorsForWrite()) {
        for (int i = 0; i < 4; ++i) {
            // Opaque white every draw, so the texture's own colours show unchanged.
            colors[i] = SgRGBA(1.0f, 1.0f, 1.0f, 1.0f);
        }
    }
    quad->Draw(renderer);
}

void UIAnimatedIconDesc::Load(TGScene& scene, TGDataReader& reader) {
    // The static values come first, so an icon whose texture is missing also yields no animated
    // sprite.
    UIStaticIconDesc::Load(scene, reader);
    std::int32_t frameCount = 0;
    float framesPerSecond = 0.0f;
    reader.ReadInt("FrameCount", frameCount);
    reader.ReadFloat("FramesPerSecond", framesPerSecond);
    SetFrames(frameCount, framesPerSecond);
}

void UIAnimatedIconDesc::SetFrames(std::int32_t frameCount, float framesPerSecond) {
    frameCount_ = frameCount;
    framesPerSecond_ = framesPerSecond;
}

UISprite* UIAnimatedIconDesc::CreateSprite() const {
    if (GetTexture() == nullptr) {
        return nullptr;
    }
    auto* sprite = new (std::nothrow) UIAnimatedSprite;
    if (sprite != nullptr) {
        sprite->SetImage(GetTexture(), GetLeft(), GetTop(), GetWidth(), GetHeight());
        // The animation receives the stored rectangle as its first frame, with the count and rate
        // Load read (0 for keys that are absent).
        sprite->SetAnimation(frameCount_, framesPerSecond_, GetLeft(), GetTop(), GetWidth(), GetHeight());
        sprite->SetSize(GetWidth(), GetHeight());
    }
    return sprite;
}
