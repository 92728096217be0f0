#pragma once
// The 256-colour table of palettised pixel data, with the renderer's own data for it. Every live
// palette sits in one program-wide list.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "engine/core/object/SgObject.h"

class SgPalette : public SgObject {
    SG_DECLARE_CLASS(SgPalette, SgObject)

public:
    // One colour: red, green, blue, alpha, in that byte order.
    struct Entry {
        std::uint8_t red = 0;
        std::uint8_t green = 0;
        std::uint8_t blue = 0;
        std::uint8_t alpha = 0;
        bool operator==(const Entry&) const = default;
    };
    static constexpr std::uint32_t kEntryCount = 256;
    using Entries = std::array<Entry, kEntryCount>;

    // What a renderer keeps for a palette; owned by the palette.
    class RendererData {
    public:
        virtual ~RendererData() = default;
    };

    // For streaming: no alpha, revision 1, all entries zero, no renderer data. Renderers are not
    // told (the stream's create function tells them once the palette is loaded).
    SgPalette();
    // Copies the given entries (at most 256; entries beyond the table given are zero) and tells
    // every renderer that a palette was created.
    SgPalette(std::span<const Entry> entries, bool hasAlpha);
    // Copies the alpha flag and the entries, without renderer data; renderers are told.
    SgPalette(const SgPalette& other);
    // Nothing for the palette itself; otherwise deletes the renderer data, copies the alpha flag
    // and the entries, and sets the revision to 1.
    SgPalette& operator=(const SgPalette& other);
    // Deletes the renderer data and leaves the list.
    ~SgPalette() override;

    bool HasAlpha() const { return hasAlpha_ != 0; }
    void SetHasAlpha(bool hasAlpha) { hasAlpha_ = hasAlpha ? 1 : 0; }
    const Entries& GetEntries() const { return entries_; }
    // Entry `index`; all zero for an index above 255.
    Entry GetEntry(std::uint32_t index) const { return index < kEntryCount ? entries_[index] : Entry{}; }
    // Changes one entry (nothing for an index above 255); call MarkChanged when done.
    void SetEntry(std::uint32_t index, const Entry& entry) {
        if (index < kEntryCount) {
            entries_[index] = entry;
        }
    }
    // Grows when the entries change, so that renderers know to upload them again.
    std::uint32_t GetRevision() const { return revision_; }
    void MarkChanged() { ++revision_; }

    RendererData* GetRendererData() const { return rendererData_.get(); }
    // Replaces (and deletes) the renderer data.
    void SetRendererData(std::unique_ptr<RendererData> data) { rendererData_ = std::move(data); }

    // The list of live palettes, oldest first.
    static SgPalette* GetListHead();
    SgPalette* GetListNext() const { return next_; }

    // Tells every renderer of the program-wide list, from the head, that `palette` was created.
    static void TellRenderersCreated(SgPalette* palette);

    // Create function of the class name "SgPalette": a default palette is loaded, then the
    // renderers are told.
    static void CreateFromStream(SgStream& stream);
    // Record after the SgObject part: has alpha (u8), an entry count (u32, written as 256, read and
    // not used), then 256 entries of red, green, blue, alpha.
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // The SgObject test, equal alpha flags and all 256 entries equal.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgObject lines and "--- SgPalette ---".
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    void LinkIntoList();

    std::uint8_t hasAlpha_ = 0;
    std::uint32_t revision_ = 1;
    Entries entries_{};
    std::unique_ptr<RendererData> rendererData_;
    SgPalette* previous_ = nullptr;
    SgPalette* next_ = nullptr;
};
