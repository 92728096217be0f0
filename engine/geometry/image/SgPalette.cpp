/*
 * Keeps every SgPalette in a program-wide doubly linked list: each palette is appended when built
 * and spliced out when destroyed. Each constructor given entries, or a palette to copy, tells
 * every renderer at once. The default constructor leaves that to CreateFromStream, which loads
 * first and tells them only if the stream did not fail. A stored record is the SgObject part, the
 * alpha flag, a count and 256 four-byte entries.
 */
#include "engine/geometry/image/SgPalette.h"

#include <algorithm>

#include "engine/core/object/SgStream.h"
#include "engine/core/scene/SgRenderer.h"

namespace {

// Head and tail of the list; both are null while no palette lives.
constinit SgPalette* g_firstPalette = nullptr;
constinit SgPalette* g_lastPalette = nullptr;

}  // namespace

SgPalette::SgPalette() { LinkIntoList(); }

SgPalette::SgPalette(std::span<const Entry> entries, bool hasAlpha) : hasAlpha_(hasAlpha ? 1 : 0) {
    // Copies min(size, 256) entries, so a span of 10 fills entries 0 to 9 and leaves 10 to 255 at
    // their zero default.
    std::copy_n(entries.begin(), std::min<std::size_t>(entries.size(), kEntryCount), entries_.begin());
    LinkIntoList();
    TellRenderersCreated(this);
}

// The SgObject part is default-constructed rather than copied from `other`.
SgPalette::SgPalette(const SgPalette& other) : SgObject(), hasAlpha_(other.hasAlpha_), entries_(other.entries_) {
    LinkIntoList();
    TellRenderersCreated(this);
}

SgPalette& SgPalette::operator=(const SgPalette& other) {
    if (&other != this) {
        rendererData_.reset();
        hasAlpha_ = other.hasAlpha_;
        entries_ = other.entries_;
        revision_ = 1;
    }
    return *this;
}

SgPalette::~SgPalette() {
    // The two unlink steps below write to the global head or tail in place of a missing
    // neighbour's link, so the first and the last palette leave the list like any other.
    rendererData_.reset();
    (previous_ != nullptr ? previous_->next_ : g_firstPalette) = next_;
    (next_ != nullptr ? next_->previous_ : g_lastPalette) = previous_;
}

void SgPalette::LinkIntoList() {
    // Appends at the tail; on an empty list this palette becomes both head and tail.
    previous_ = g_lastPalette;
    (g_lastPalette != nullptr ? g_lastPalette->next_ : g_firstPalette) = this;
    g_lastPalette = this;
}

SgPalette* SgPalette::GetListHead() { return g_firstPalette; }

void SgPalette::TellRenderersCreated(SgPalette* palette) {
    for (SgRenderer* renderer = SgRenderer::GetFirst(); renderer != nullptr; renderer = renderer->GetNextInList()) {
        renderer->PaletteCreated(palette);
    }
}

void SgPalette::CreateFromStream(SgStream& stream) {
    SgPointer<SgPalette> palette = new SgPalette;
    palette->LoadFromStream(stream);
    if (!stream.HasFailed()) {
        TellRenderersCreated(palette);
    }
}

void SgPalette::LoadFromStream(SgStream& stream) {
    SgObject::LoadFromStream(stream);
    std::uint32_t storedCount = 0;
    // The flag is kept as read, so any nonzero byte counts as alpha.
    stream.ReadUInt8(hasAlpha_);
    // The count is not used: every palette record holds all 256 entries.
    stream.ReadUInt32(storedCount);
    std::uint8_t bytes[kEntryCount * 4] = {};
    // When the 1024 bytes cannot be read the entries keep their earlier values, yet the revision
    // below is still reset to 1.
    if (stream.ReadBytes(bytes, sizeof bytes)) {
        for (std::uint32_t i = 0; i < kEntryCount; ++i) {
            entries_[i] = Entry{bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2], bytes[4 * i + 3]};
        }
    }
    revision_ = 1;
}

void SgPalette::SaveToStream(SgStream& stream) {
    SgObject::SaveToStream(stream);
    stream.WriteUInt8(hasAlpha_);
    stream.WriteUInt32(kEntryCount);
    std::uint8_t bytes[kEntryCount * 4];
    for (std::uint32_t i = 0; i < kEntryCount; ++i) {
        bytes[4 * i] = entries_[i].red;
        bytes[4 * i + 1] = entries_[i].green;
        bytes[4 * i + 2] = entries_[i].blue;
        bytes[4 * i + 3] = entries_[i].alpha;
    }
    stream.WriteBytes(bytes, sizeof bytes);
}

bool SgPalette::IsEqualTo(const SgObject* other) const {
    if (!SgObject::IsEqualTo(other)) {
        return false;
    }
    const auto* palette = static_cast<const SgPalette*>(other);
    return hasAlpha_ == palette->hasAlpha_ && entries_ == palette->entries_;
}

void SgPalette::AddViewerStrings(SgViewerStrings& lines) const {
    SgObject::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
