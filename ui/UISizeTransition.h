#pragma once
// UISizeTransition: changes a control's size from what it is to a target size over the
// transition's duration.

#include <cstdint>

#include "ui/UITransition.h"

class UISizeTransition : public UITransition {
public:
    void SetTo(std::int32_t width, std::int32_t height);
    std::int32_t GetToWidth() const { return toWidth_; }
    std::int32_t GetToHeight() const { return toHeight_; }

    // As the position kind, on width and height.
    bool Begin() override;
    bool Step(float seconds) override;
    void Finish() override;

private:
    std::int32_t fromWidth_ = 0;
    std::int32_t fromHeight_ = 0;
    std::int32_t toWidth_ = 0;
    std::int32_t toHeight_ = 0;
};
