/*
 * Keeps fonts in a vector of slots indexed by font ID. Each slot shares its base font, so one font
 * object can sit at several indices when their file keys match, and owns a map of scaled copies
 * keyed by the scale's float bits. LoadFont and AddFont go through SlotFor, which grows the
 * vector, and Store, which replaces the slot's font, drops its copies and empties the one-entry
 * lookup cache. SetScale makes textures for each slot's font at the new scale; lookups then return
 * that copy unless base fonts are asked for.
 */
#include "ui/UIFontManager.h"

#include <algorithm>
#include <bit>
#include <cstdint>

#include "framework/containers/HashString.h"
#include "ui/UIFont.h"

namespace {

// Slots grow in steps of eight: index 13 on an empty holder resizes the vector to 16 slots, and
// index 255 to 256.
constexpr std::size_t kGrowth = 8;

}  // namespace

UIFontManager& UIFontManager::Instance() {
    static UIFontManager manager;
    return manager;
}

UIFontManager::Slot* UIFontManager::SlotFor(std::int32_t index) {
    if (index < 0 || index >= kMaxFonts) {
        return nullptr;
    }
    const auto at = static_cast<std::size_t>(index);
    if (at >= fonts_.size()) {
        fonts_.resize((at / kGrowth + 1) * kGrowth);
    }
    return &fonts_[at];
}

const UIFontManager::Slot* UIFontManager::FindSlot(std::int32_t index) const {
    return index >= 0 && static_cast<std::size_t>(index) < fonts_.size() ? &fonts_[static_cast<std::size_t>(index)]
                                                                         : nullptr;
}

void UIFontManager::ClearCache() {
    cacheIndex_ = -1;
    cacheFont_ = nullptr;
}

UIFont* UIFontManager::Store(std::int32_t index, std::shared_ptr<UIFont> font) {
    Slot* slot = SlotFor(index);
    if (slot == nullptr) {
        return nullptr;
    }
    slot->font = std::move(font);
    slot->copies.clear();
    ClearCache();
    return slot->font.get();
}

UIFont* UIFontManager::LoadFont(std::int32_t index, const char* path, bool frontEndOnly) {
    if (SlotFor(index) == nullptr) {
        return nullptr;
    }
    // The index is emptied before the search below, so its own old font is never reused: reloading
    // the same path at the same index reads the file again unless another index holds that font.
    RemoveFont(index);
    if (path == nullptr) {
        return nullptr;
    }
    // Held fonts are matched by this hash of the path, not by the path text itself.
    const std::uint32_t key = HashString(path);
    for (const Slot& held : fonts_) {
        if (held.font != nullptr && held.font->GetFileKey() == key) {
            return Store(index, held.font);
        }
    }
    auto font = std::make_shared<UIFont>();
    font->SetFileKey(key);
    if (!font->Load(path, frontEndOnly)) {
        // On failure the new font is dropped, and the index stays empty after the RemoveFont
        // above.
        return nullptr;
    }
    return Store(index, std::move(font));
}

UIFont* UIFontManager::AddFont(std::int32_t index, std::unique_ptr<UIFont> font) {
    if (SlotFor(index) == nullptr || font == nullptr) {
        return nullptr;
    }
    RemoveFont(index);
    for (const Slot& held : fonts_) {
        if (held.font != nullptr && held.font->GetFileKey() == font->GetFileKey()) {
            return Store(index, held.font);
        }
    }
    return Store(index, std::shared_ptr<UIFont>(std::move(font)));
}

bool UIFontManager::AddScaledFont(std::int32_t index, float scale, const char* path) {
    const Slot* slot = FindSlot(index);
    if (slot == nullptr || slot->font == nullptr || path == nullptr) {
        return false;
    }
    auto copy = std::make_unique<UIFont>();
    copy->SetFileKey(HashString(path));
    // The copy takes the base font's front-end-only flag, since the list gives copies none of
    // their own.
    if (!copy->Load(path, slot->font->IsFrontEndOnly())) {
        return false;
    }
    return AddScaledFont(index, scale, std::move(copy));
}

bool UIFontManager::AddScaledFont(std::int32_t index, float scale, std::unique_ptr<UIFont> font) {
    // Only existing slots are looked up and the vector never grows here; the index must already
    // hold a base font.
    Slot* slot = index >= 0 && static_cast<std::size_t>(index) < fonts_.size()
                     ? &fonts_[static_cast<std::size_t>(index)]
                     : nullptr;
    if (slot == nullptr || slot->font == nullptr || font == nullptr) {
        return false;
    }
    // A second copy for one scale replaces the first, which is freed here.
    slot->copies[std::bit_cast<std::uint32_t>(scale)] = std::move(font);
    ClearCache();
    return true;
}

void UIFontManager::RemoveFont(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= fonts_.size()) {
        return;
    }
    Slot& slot = fonts_[static_cast<std::size_t>(index)];
    slot.copies.clear();
    slot.font.reset();
    ClearCache();
}

void UIFontManager::RemoveAll() {
    fonts_.clear();
    ClearCache();
    // The scale returns to 1, but the base-fonts-only flag keeps its setting.
    scale_ = 1.0f;
}

void UIFontManager::SetScale(float scale) {
    // At the current scale only fonts loaded since the last switch get their textures: a game
    // shown at the layouts' own size would otherwise never make any.
    const bool switching = scale != scale_;
    const std::uint32_t key = std::bit_cast<std::uint32_t>(scale);
    for (Slot& slot : fonts_) {
        if (slot.font == nullptr) {
            continue;
        }
        UIFont* font = slot.font.get();
        // At scale 1.0 the base font is always used, even if a copy was stored under the bits of
        // 1.0.
        if (scale != 1.0f) {
            const auto copy = slot.copies.find(key);
            if (copy != slot.copies.end()) {
                font = copy->second.get();
            }
        }
        if (switching || !font->AreTexturesLoaded()) {
            font->LoadTextures();
        }
    }
    // The scale is stored only after the loop, so `switching` compares every slot against the
    // previous scale. The cache is emptied because GetFont may now return other fonts.
    scale_ = scale;
    ClearCache();
}

UIFont* UIFontManager::GetFont(std::int32_t index, bool baseOnly) const {
    const Slot* slot = FindSlot(index);
    if (slot == nullptr || slot->font == nullptr) {
        return nullptr;
    }
    if (!baseOnly && scale_ != 1.0f) {
        const auto copy = slot->copies.find(std::bit_cast<std::uint32_t>(scale_));
        if (copy != slot->copies.end()) {
            return copy->second.get();
        }
    }
    return slot->font.get();
}

UIFont* UIFontManager::GetCachedFont(std::int32_t index) {
    // A negative index is looked up again on every call. A null result for a valid index is cached
    // too, until the next ClearCache.
    if (index != cacheIndex_ || cacheIndex_ < 0) {
        cacheFont_ = GetFont(index, false);
        cacheIndex_ = index;
    }
    return cacheFont_;
}

// Measurement follows SetBaseFontsOnly, while GetCachedFont always returns the scaled copy when
// one exists.
UIFont* UIFontManager::MeasuringFont(std::int32_t index) const { return GetFont(index, baseFontsOnly_); }

std::int32_t UIFontManager::GetLineHeight(std::int32_t index) const {
    const UIFont* font = MeasuringFont(index);
    if (font == nullptr) {
        return 0;
    }
    // The sum is taken in 64 bits and clamped, so height 16 with spacing 3 gives 19, and extreme
    // metrics saturate instead of overflowing.
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{font->GetHeight()} + font->GetLineSpacing(), INT32_MIN, INT32_MAX));
}

std::int32_t UIFontManager::GetTextWidth(std::u16string_view text, std::int32_t index, UITextTags tags) const {
    const UIFont* font = MeasuringFont(index);
    return font != nullptr ? font->MeasureLine(text, tags) : 0;
}

std::int32_t UIFontManager::GetTextHeight(std::u16string_view text, std::int32_t index, const UITextRect* rect,
                                          UITextTags tags) const {
    const UIFont* font = MeasuringFont(index);
    if (font == nullptr) {
        return 0;
    }
    const std::int64_t line = std::int64_t{font->GetHeight()} + font->GetLineSpacing();
    // Without a rectangle the text counts as one line; with one, 3 wrapped lines at 19 pixels each
    // give 57.
    const std::int64_t height = rect != nullptr ? line * font->CountLines(text, *rect, UI_JUSTIFY_LEFT, tags) : line;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(height, INT32_MIN, INT32_MAX));
}

void UIFontManager::ReleaseTextures(bool frontEndOnlyFonts) {
    for (Slot& slot : fonts_) {
        // With the flag set, a slot whose base font is not front-end-only is skipped together with
        // its copies; copies are judged by their base font's flag.
        if (slot.font == nullptr || (frontEndOnlyFonts && !slot.font->IsFrontEndOnly())) {
            continue;
        }
        slot.font->ReleaseTextures();
        for (auto& [scale, copy] : slot.copies) {
            copy->ReleaseTextures();
        }
    }
}
