#pragma once
// Extra-data record of timed texts (text keys): markers and commands that travel with an animation.

#include <optional>
#include <string>
#include <vector>

#include "engine/core/object/SgExtraData.h"

// One text key: a time and an owned text (which may be absent).
class SgTextKeyEntry {
public:
    SgTextKeyEntry() = default;
    SgTextKeyEntry(float time, const char* text) : time_(time) { SetText(text); }

    float GetTime() const { return time_; }
    void SetTime(float time) { time_ = time; }
    // The text, or null when the key has none.
    const char* GetText() const { return text_ ? text_->c_str() : nullptr; }
    // Replaces the text with a copy; null leaves the key without text.
    void SetText(const char* text);

    // Time (float), then the text as a length-prefixed string.
    bool LoadFromStream(SgStream& stream);
    void SaveToStream(SgStream& stream) const;
    bool operator==(const SgTextKeyEntry& other) const { return time_ == other.time_ && text_ == other.text_; }

private:
    float time_ = 0.0f;
    std::optional<std::string> text_;
};

class SgTextKeyExtraData : public SgExtraData {
    SG_DECLARE_CLASS(SgTextKeyExtraData, SgExtraData)

public:
    SgTextKeyExtraData() = default;

    const std::vector<SgTextKeyEntry>& GetKeys() const { return keys_; }
    std::uint32_t GetNumKeys() const { return static_cast<std::uint32_t>(keys_.size()); }
    void SetKeys(std::vector<SgTextKeyEntry> keys) { keys_ = std::move(keys); }

    // A copy of the record, its keys and its next record.
    SgObject* CreateClone() override;
    // The SgExtraData part, then the key count and every key.
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The extra-data record test, next records equal or both absent, and equal keys.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgExtraData lines, "--- SgTextKeyExtraData ---" and "m_uiNumKeys".
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    std::vector<SgTextKeyEntry> keys_;
};
