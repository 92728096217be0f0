/*
 * Loads a bitmap font description from a data file and keeps its glyph records sorted by character
 * value, with a direct index for small values. Glyph textures are loaded on demand, and one screen
 * quad is built per glyph. Load opens the file and hands the reader to LoadFrom, which parses into
 * locals and changes no member before parsing succeeds, so a failed parse keeps the previous font.
 * LoadTextures must run before glyphs have quads to draw; ReleaseTextures drops both. Each drawing
 * or measuring call builds a temporary UITextLayout over the font.
 */
#include "ui/UIFont.h"

#include <algorithm>

#include "engine/geometry/image/SgSourceTexture.h"
#include "engine/geometry/shape/SgTexCoord.h"
#include "framework/data/TGDataReader.h"
#include "framework/data/TGImporter.h"
#include "framework/trace/TGTrace.h"
#include "ui/UIDrawModule.h"

namespace {

// Glyph textures are set up like the layouts' icon textures: 32-bit, no mipmaps, full alpha.
const SgTexture::FormatPreferences kGlyphTexturePreferences{2, 0, 3};

std::string Cut(const char* text, std::size_t length) {
    // A null text becomes empty; longer text is cut to `length` bytes.
    std::string value = text != nullptr ? text : "";
    if (value.size() > length) {
        value.resize(length);
    }
    return value;
}

// Reads one "Glyph" element into a record.
void ReadGlyph(TGDataReader& reader, UIGlyph& glyph) {
    std::int32_t value = 0;
    reader.ReadInt("Value", value);
    glyph.value = static_cast<std::uint16_t>(value);
    std::int32_t textureIndex = 0;
    reader.ReadInt("TextureIndex", textureIndex);
    // The mask keeps the texture index in 0 to 31.
    glyph.textureIndex = static_cast<std::uint8_t>(textureIndex & 0x1F);
    if (reader.EnterElement("Bounds")) {
        std::int32_t bounds[4] = {};
        reader.ReadInt("X", bounds[0]);
        reader.ReadInt("Y", bounds[1]);
        reader.ReadInt("W", bounds[2]);
        reader.ReadInt("H", bounds[3]);
        // Bounds are narrowed to 8 bits, so a value above 255 wraps: 300 becomes 44.
        glyph.x = static_cast<std::uint8_t>(bounds[0]);
        glyph.y = static_cast<std::uint8_t>(bounds[1]);
        glyph.width = static_cast<std::uint8_t>(bounds[2]);
        glyph.height = static_cast<std::uint8_t>(bounds[3]);
        reader.LeaveElement();
    }
    std::int32_t baseline = 0;
    reader.ReadInt("Baseline", baseline);
    glyph.baseline = static_cast<std::int8_t>(baseline);
}

}  // namespace

UIFont::~UIFont() { ReleaseTextures(); }

bool UIFont::Load(const char* path, bool frontEndOnly) {
    TGImporter reader;
    if (path == nullptr) {
        return false;
    }
    if (!reader.Open(path)) {
        // Without it every text of the font's index stays blank; the line says which file it was.
        TGTRACE(TGUI, "UIFont: the font file %s cannot be opened (missing, or not a regular file)\n", path);
        return false;
    }
    const bool loaded = LoadFrom(reader, frontEndOnly);
    reader.Close();
    return loaded;
}

bool UIFont::LoadFrom(TGDataReader& reader, bool frontEndOnly) {
    if (!reader.EnterElement("Font")) {
        return false;
    }
    const char* name = nullptr;
    reader.ReadString("Name", name);
    std::int32_t height = 0;
    // lineSpacing starts at kDefaultLineSpacing, and the other metrics start at 0.
    std::int32_t lineSpacing = kDefaultLineSpacing;
    std::int32_t charSpacing = 0;
    std::int32_t glyphCount = 0;
    reader.ReadInt("Height", height);
    reader.ReadInt("LineSpacing", lineSpacing);
    reader.ReadInt("CharSpacing", charSpacing);
    reader.ReadInt("NumGlyphs", glyphCount);
    // A declared count above kMaxGlyphs rejects the whole font. A negative count is accepted and
    // reserves nothing.
    if (glyphCount > kMaxGlyphs) {
        return false;
    }
    std::array<std::string, kMaxTextures> roots;
    if (!reader.EnterElement("Textures")) {
        return false;
    }
    // At most kMaxTextures Texture elements are read, and their order sets the slot that
    // TextureIndex refers to.
    for (int slot = 0; slot < kMaxTextures && reader.EnterElement("Texture"); ++slot) {
        const char* root = nullptr;
        reader.ReadString("RootName", root);
        roots[static_cast<std::size_t>(slot)] = Cut(root, kMaxRootName);
        reader.LeaveElement();
    }
    reader.LeaveElement();
    if (!reader.EnterElement("Glyphs")) {
        return false;
    }
    // Only the records the file fills are kept: an unfilled record would stand in as glyph 0.
    std::vector<UIGlyph> glyphs;
    glyphs.reserve(static_cast<std::size_t>(std::max(glyphCount, 0)));
    // Stops at the declared count, at the reserved capacity, or at the first missing Glyph
    // element, so a short file keeps fewer glyphs.
    while (glyphs.size() < glyphs.capacity() && static_cast<std::int32_t>(glyphs.size()) < glyphCount &&
           reader.EnterElement("Glyph")) {
        ReadGlyph(reader, glyphs.emplace_back());
        reader.LeaveElement();
    }
    // These leave Glyphs and then Font, balancing the elements entered above.
    reader.LeaveElement();
    reader.LeaveElement();

    // The old textures and quads go before the new glyph records replace the old ones.
    ReleaseTextures();
    name_ = Cut(name, kMaxName);
    height_ = height;
    lineSpacing_ = lineSpacing;
    charSpacing_ = charSpacing;
    // Stores the declared count clamped at 0. This can exceed glyphs_.size() when the file holds
    // fewer records.
    glyphCount_ = std::max(glyphCount, 0);
    textureRoots_ = std::move(roots);
    glyphs_ = std::move(glyphs);
    // Sorting rebuilds the index that FindGlyph relies on.
    SortGlyphs();
    frontEndOnly_ = frontEndOnly;
    return true;
}

void UIFont::LoadTextures() {
    // Textures load only once until ReleaseTextures; quads are rebuilt on every call.
    if (!texturesLoaded_) {
        std::array<bool, kMaxTextures> tried{};
        for (const UIGlyph& glyph : glyphs_) {
            const std::size_t slot = glyph.textureIndex;
            // Slots already filled, for example by SetTexture, are kept. `tried` stops a failing
            // slot from being retried for every glyph that uses it.
            if (textures_[slot] != nullptr || tried[slot] || textureRoots_[slot].empty()) {
                continue;
            }
            tried[slot] = true;
            // A root name "Main" gives the path "Textures/Main.tga".
            const std::string path = "Textures/" + textureRoots_[slot] + ".tga";
            SgPointer<SgSourceTexture> texture = SgSourceTexture::CreateFromFile(path, kGlyphTexturePreferences);
            std::uint32_t width = 0;
            std::uint32_t height = 0;
            // A texture is kept only when its size can be read, because MakeGlyphQuads needs that
            // size.
            if (texture != nullptr && UIDrawModule::GetTextureSize(texture.Get(), width, height)) {
                textures_[slot] = texture.Get();
            }
        }
        texturesLoaded_ = true;
    }
    MakeGlyphQuads();
}

void UIFont::MakeGlyphQuads() {
    for (UIGlyph& glyph : glyphs_) {
        glyph.quad = nullptr;
        SgTexture* texture = textures_[glyph.textureIndex].Get();
        std::uint32_t width = 0;
        std::uint32_t height = 0;
        // A glyph on a missing texture gets no quad, so it is never drawn.
        if (texture == nullptr || !UIDrawModule::GetTextureSize(texture, width, height)) {
            continue;
        }
        const float w = static_cast<float>(width);
        const float h = static_cast<float>(height);
        // A glyph at x 16 and 8 wide on a 128-wide texture gets u from 0.125 to 0.1875.
        const float left = static_cast<float>(glyph.x) / w;
        const float top = static_cast<float>(glyph.y) / h;
        const float right = static_cast<float>(glyph.x + glyph.width) / w;
        const float bottom = static_cast<float>(glyph.y + glyph.height) / h;
        // Bottom-left comes first, matching DrawQuad's corner order; the glyph's top row has the
        // smaller v.
        const SgTexCoord coordinates[4] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
        glyph.quad = UIDrawModule::CreateScreenQuad(texture, coordinates);
    }
}

void UIFont::ReleaseTextures() {
    for (SgPointer<SgTexture>& texture : textures_) {
        texture = nullptr;
    }
    for (UIGlyph& glyph : glyphs_) {
        glyph.quad = nullptr;
    }
    // Clearing the flag makes the next LoadTextures load the textures again.
    texturesLoaded_ = false;
}

void UIFont::SetTexture(int index, SgTexture* texture) {
    if (index >= 0 && index < kMaxTextures) {
        textures_[static_cast<std::size_t>(index)] = texture;
    }
}

SgTexture* UIFont::GetTexture(int index) const {
    return index >= 0 && index < kMaxTextures ? textures_[static_cast<std::size_t>(index)].Get() : nullptr;
}

std::int32_t UIFont::FindGlyph(char16_t value) const {
    // Values below the direct index's size are answered from it without searching.
    if (value < asciiIndex_.size()) {
        return asciiIndex_[value];
    }
    // Binary search over glyphs_, which SortGlyphs keeps ordered by value.
    const auto at = std::lower_bound(glyphs_.begin(), glyphs_.end(), value,
                                     [](const UIGlyph& glyph, char16_t v) { return glyph.value < v; });
    return at != glyphs_.end() && at->value == value ? static_cast<std::int32_t>(at - glyphs_.begin()) : -1;
}

const UIGlyph* UIFont::GlyphFor(char16_t value) const {
    std::int32_t index = FindGlyph(value);
    if (index < 0) {
        // An unknown character falls back to glyph 0; the result is null when the font has
        // neither.
        index = FindGlyph(0);
    }
    return index >= 0 ? &glyphs_[static_cast<std::size_t>(index)] : nullptr;
}

const std::string& UIFont::GetTextureRoot(int index) const {
    // A static empty string lets an out-of-range index still return a reference.
    static const std::string empty;
    return index >= 0 && index < kMaxTextures ? textureRoots_[static_cast<std::size_t>(index)] : empty;
}

void UIFont::SetMetrics(std::int32_t height, std::int32_t lineSpacing, std::int32_t charSpacing) {
    height_ = height;
    lineSpacing_ = lineSpacing;
    charSpacing_ = charSpacing;
}

void UIFont::AddGlyph(const UIGlyph& glyph) {
    glyphs_.push_back(glyph);
    // Here the count follows the records actually held, unlike LoadFrom, which keeps the declared
    // count.
    glyphCount_ = static_cast<std::int32_t>(glyphs_.size());
    SortGlyphs();
}

void UIFont::SortGlyphs() {
    // The sort is stable, so glyphs with equal values keep their insertion order.
    std::stable_sort(glyphs_.begin(), glyphs_.end(),
                     [](const UIGlyph& a, const UIGlyph& b) { return a.value < b.value; });
    asciiIndex_ = MakeEmptyIndex();
    maxGlyphWidth_ = 0;
    for (const UIGlyph& glyph : glyphs_) {
        // Tracks the widest glyph among all records.
        maxGlyphWidth_ = std::max<std::int32_t>(maxGlyphWidth_, glyph.width);
    }
    // The first of equal values, as the binary search finds it.
    for (std::size_t i = glyphs_.size(); i-- > 0;) {
        if (glyphs_[i].value < asciiIndex_.size()) {
            asciiIndex_[glyphs_[i].value] = static_cast<std::int32_t>(i);
        }
    }
}

void UIFont::DrawText(SgRenderer* renderer, std::u16string_view text, const UITextRect& rect,
                      std::int32_t justification, const float (&color)[4], const float (&shadowColor)[4], bool wrap,
                      std::int32_t shadowOffset, UITextTags tags) const {
    UITextLayout::Colors colors;
    std::copy(std::begin(color), std::end(color), colors.text);
    std::copy(std::begin(shadowColor), std::end(shadowColor), colors.shadow);
    // A temporary layout is built for each call and holds nothing between calls.
    UITextLayout(*this, text, tags).Draw(renderer, rect, justification, colors, wrap, shadowOffset);
}

void UIFont::DrawTextPlain(SgRenderer* renderer, std::u16string_view text, const UITextRect& rect,
                           std::int32_t justification, const float (&color)[4], bool wrap, std::int32_t shadowOffset,
                           UITextTags tags) const {
    // The plain variant draws its shadow in opaque black.
    const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    DrawText(renderer, text, rect, justification, color, black, wrap, shadowOffset, tags);
}

std::int32_t UIFont::MeasureLine(std::u16string_view text, UITextTags tags) const {
    return UITextLayout(*this, text, tags).MeasureLine();
}

std::int32_t UIFont::CountLines(std::u16string_view text, const UITextRect& rect, std::int32_t justification,
                                UITextTags tags) const {
    return UITextLayout(*this, text, tags).CountLines(rect, justification);
}

std::int32_t UIFont::MeasureWord(std::u16string_view text, std::size_t position, UITextTags tags) const {
    return UITextLayout(*this, text, tags).MeasureWord(position);
}
