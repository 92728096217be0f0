#pragma once
// UIFontManager: the one holder of the UI's fonts by index, with each font's copies drawn for other
// UI scales; it switches every index to the copy of the current scale, so text is drawn at about
// its own pixel size.

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/UITextLayout.h"

class UIFont;

// Main thread only. A font file loaded at two indices is one font, alive while an index holds it.
class UIFontManager {
public:
    // Indices above this are refused: controls name fonts 0 to 15, and a list cannot make the
    // holder grow without bound.
    static constexpr std::int32_t kMaxFonts = 256;

    static UIFontManager& Instance();

    UIFontManager() = default;
    UIFontManager(const UIFontManager&) = delete;
    UIFontManager& operator=(const UIFontManager&) = delete;

    // --- Fonts ---
    // Replaces the index's font (and drops its scaled copies) with the font file `path`; a font
    // already held at another index for the same path (by HashString) is shared. Null, with the
    // index left empty, when the index is out of range or the file does not load.
    UIFont* LoadFont(std::int32_t index, const char* path, bool frontEndOnly);
    // The same with a font made in memory under a file key of the caller's choice.
    UIFont* AddFont(std::int32_t index, std::unique_ptr<UIFont> font);
    // Loads the copy of font `index` for a UI scale, keyed by the scale's float bits, replacing
    // (and freeing) an earlier copy for that scale. False when the index has no font or the file
    // does not load.
    bool AddScaledFont(std::int32_t index, float scale, const char* path);
    // The same with a copy made in memory.
    bool AddScaledFont(std::int32_t index, float scale, std::unique_ptr<UIFont> font);
    // Empties the index (the font lives on while another index holds it) and frees its copies.
    void RemoveFont(std::int32_t index);
    void RemoveAll();

    // --- Scale ---
    // Nothing when the scale is the current one. Otherwise every index switches to its copy for
    // the new scale (its base font at 1.0 or without a copy) and that font's textures are made.
    void SetScale(float scale);
    float GetScale() const { return scale_; }
    // With the flag, GetLineHeight, GetTextWidth and GetTextHeight measure base fonts.
    void SetBaseFontsOnly(bool on) { baseFontsOnly_ = on; }
    bool IsBaseFontsOnly() const { return baseFontsOnly_; }

    // --- Lookups ---
    // Null outside the held indices. The copy for the current scale when `baseOnly` is false, the
    // scale is not 1 and such a copy exists; else the base font.
    UIFont* GetFont(std::int32_t index, bool baseOnly) const;
    // GetFont (index, false) through a one-entry cache, emptied whenever fonts or the scale change.
    UIFont* GetCachedFont(std::int32_t index);
    // Font height plus line spacing; 0 without a font.
    std::int32_t GetLineHeight(std::int32_t index) const;
    // The text's width on one line; 0 without a font.
    std::int32_t GetTextWidth(std::u16string_view text, std::int32_t index, UITextTags tags = UITextTags::ON) const;
    // The line height, times the lines the text takes in the rectangle (left-justified) when one
    // is given.
    std::int32_t GetTextHeight(std::u16string_view text, std::int32_t index, const UITextRect* rect,
                               UITextTags tags = UITextTags::ON) const;
    std::size_t GetIndexCount() const { return fonts_.size(); }

    // --- Textures ---
    // Releases the textures of every base font and copy (only the front-end-only fonts with the
    // argument set).
    void ReleaseTextures(bool frontEndOnlyFonts);

private:
    using ScaledCopies = std::unordered_map<std::uint32_t, std::unique_ptr<UIFont>>;
    struct Slot {
        std::shared_ptr<UIFont> font;
        ScaledCopies copies;
    };

    // The slot of a valid index, grown as needed; null for an index out of range.
    Slot* SlotFor(std::int32_t index);
    const Slot* FindSlot(std::int32_t index) const;
    UIFont* Store(std::int32_t index, std::shared_ptr<UIFont> font);
    UIFont* MeasuringFont(std::int32_t index) const;
    void ClearCache();

    std::vector<Slot> fonts_;
    float scale_ = 1.0f;
    bool baseFontsOnly_ = false;
    std::int32_t cacheIndex_ = -1;
    UIFont* cacheFont_ = nullptr;
};
