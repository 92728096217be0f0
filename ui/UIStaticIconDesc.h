#pragma once
// UIStaticIconDesc and UIAnimatedIconDesc: a named rectangle of a layout texture, and one that is
// the first frame of a strip; controls make their sprites from them.

#include <cstdint>

#include "engine/core/object/SgPointer.h"
#include "engine/geometry/image/SgTexture.h"
#include "engine/geometry/shape/SgScreenPolygon.h"
#include "ui/UIIconDesc.h"

class UIStaticIconDesc : public UIIconDesc {
public:
    std::int32_t GetKind() const override { return UI_ICON_STATIC; }
    // "Name", "TextureName" (loaded once per layout), "Left", "Top", "Width", "Height".
    void Load(TGScene& scene, TGDataReader& reader) override;
    void Release() override;
    // A sprite of the picture, sized to it; null without a texture.
    UISprite* CreateSprite() const override;
    std::int32_t GetWidth() const override { return width_; }
    std::int32_t GetHeight() const override { return height_; }
    void DrawAtScreen(SgRenderer& renderer, float x, float y) const override;

    // Sets the picture (descriptors made in code); the quad is made anew. A texture without a size
    // (its file could not be read) leaves the descriptor without a picture.
    void SetPicture(SgTexture* texture, std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);
    SgTexture* GetTexture() const { return texture_.Get(); }
    std::int32_t GetLeft() const { return left_; }
    std::int32_t GetTop() const { return top_; }

private:
    SgPointer<SgTexture> texture_;
    SgPointer<SgScreenPolygon> quad_;
    std::int32_t left_ = 0;
    std::int32_t top_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
};

class UIAnimatedIconDesc : public UIStaticIconDesc {
public:
    std::int32_t GetKind() const override { return UI_ICON_ANIMATED; }
    // The static values, then "FrameCount" and "FramesPerSecond".
    void Load(TGScene& scene, TGDataReader& reader) override;
    // An animated sprite on the first frame.
    UISprite* CreateSprite() const override;
    void SetFrames(std::int32_t frameCount, float framesPerSecond);
    std::int32_t GetFrameCount() const { return frameCount_; }
    float GetFramesPerSecond() const { return framesPerSecond_; }

private:
    std::int32_t frameCount_ = 0;
    float framesPerSecond_ = 0.0f;
};
