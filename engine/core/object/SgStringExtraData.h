#pragma once
// Extra-data record carrying one text.

#include <optional>
#include <string>

#include "engine/core/object/SgExtraData.h"

class SgStringExtraData : public SgExtraData {
    SG_DECLARE_CLASS(SgStringExtraData, SgExtraData)

public:
    SgStringExtraData() = default;

    // The text, or null when the record has none.
    const char* GetString() const { return string_ ? string_->c_str() : nullptr; }
    // Replaces the text with a copy; null removes it.
    void SetString(const char* text);

    SgObject* CreateClone() override;
    // The SgExtraData part (no block), then the text as a length-prefixed string.
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // Same class, equal sizes, both texts absent or equal. The next records are not compared.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgExtraData lines, "--- SgStringExtraData ---" and "m_pString".
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    std::optional<std::string> string_;
};
