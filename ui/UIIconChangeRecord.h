#pragma once
// UIIconChangeRecord: an ICON's entry in a frame: the base record's fields and a colour, which a
// colour transition brings the icon to over the record's duration.

#include "ui/UIChangeRecord.h"

class UIColorTransition;

class UIIconChangeRecord : public UIChangeRecord {
public:
    using UIChangeRecord::UIChangeRecord;
    ~UIIconChangeRecord() override;

    // Makes the colour transition to `color` and sets the colour field (0x1000).
    void SetColor(const float (&color)[4]);
    UIColorTransition* GetColorTransition() const { return color_; }

    void SetDuration(float seconds) override;
    // The base fields, and the control's colour when the mask holds the colour field.
    void Capture(std::uint32_t mask) override;
    // The base record, then a "Color" element when its flags hold the colour field.
    void Load(TGDataReader& reader) override;

protected:
    // A colour change starts from the icon's colour at the moment it is applied.
    std::uint32_t ApplyOwn(std::uint32_t mask) override;

private:
    UIColorTransition* color_ = nullptr;
};
