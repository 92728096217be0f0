/*
 * Keeps every blit source in an intrusive doubly linked list whose head and tail are file-scope
 * pointers. Construction appends, destruction unlinks, and GetListHead with GetListNext walks the
 * list oldest first. Loading takes two steps: LoadFromStream records whether a pixel data link
 * follows, and LinkFromStream resolves that link and then asks the renderers for their data.
 */
#include "engine/geometry/image/SgBltSource.h"

#include "engine/core/object/SgStream.h"
#include "engine/core/scene/SgRenderer.h"
#include "engine/geometry/image/SgSourceTexture.h"

namespace {

// constinit makes both pointers null before any dynamic initialisation, so a blit source built
// during static start-up still finds an empty list.
constinit SgBltSource* g_head = nullptr;
constinit SgBltSource* g_tail = nullptr;

}  // namespace

SgBltSource::SgBltSource() {
    // With no tail the list is empty, so the new source also becomes the head.
    previous_ = g_tail;
    (g_tail != nullptr ? g_tail->next_ : g_head) = this;
    g_tail = this;
}

SgBltSource::~SgBltSource() {
    // The renderer data goes first, while the source is still in the list.
    rendererData_.reset();
    (previous_ != nullptr ? previous_->next_ : g_head) = next_;
    (next_ != nullptr ? next_->previous_ : g_tail) = previous_;
}

SgBltSource* SgBltSource::GetListHead() { return g_head; }

void SgBltSource::SetFileName(const char* name) {
    if (name != nullptr) {
        fileName_ = std::string(name);
        platformFileName_ = SgSourceTexture::ResolveImageFileName(name, nullptr);
    } else {
        fileName_.reset();
        platformFileName_.clear();
    }
}

bool SgBltSource::CreateRendererData() {
    for (SgRenderer* renderer = SgRenderer::GetFirst(); renderer != nullptr; renderer = renderer->GetNextInList()) {
        // Renderers before a refusing one keep whatever they prepared.
        if (!renderer->PrepareBltSource(this)) {
            return false;
        }
    }
    return true;
}

std::uint32_t SgBltSource::GetWidth() const {
    if (rendererData_) {
        return rendererData_->GetWidth();
    }
    return pixelData_ ? pixelData_->GetWidth(0) : 0;
}

std::uint32_t SgBltSource::GetHeight() const {
    if (rendererData_) {
        return rendererData_->GetHeight();
    }
    return pixelData_ ? pixelData_->GetHeight(0) : 0;
}

void SgBltSource::LoadFromStream(SgStream& stream) {
    SgObject::LoadFromStream(stream);
    std::uint8_t external = 0;
    if (!stream.ReadUInt8(external)) {
        return;
    }
    if (external != 0) {
        fileName_ = stream.ReadString();
        // A null name leaves the platform name as it was.
        if (fileName_) {
            platformFileName_ = SgSourceTexture::ResolveImageFileName(*fileName_, &stream);
        }
        return;
    }
    std::uint8_t hasPixelData = 0;
    if (stream.ReadUInt8(hasPixelData) && hasPixelData != 0) {
        hasPixelDataLink_ = true;
        // The id's value is not kept here; LinkFromStream takes the link with ResolveNextLink.
        stream.ReadLinkId();
    }
}

void SgBltSource::LinkFromStream(SgStream& stream) {
    SgObject::LinkFromStream(stream);
    if (hasPixelDataLink_) {
        // Clearing the flag keeps a second call from resolving a link again.
        hasPixelDataLink_ = false;
        pixelData_ = stream.ResolveNextLink<SgPixelData>();
    }
    if (!stream.HasFailed()) {
        CreateRendererData();
    }
}

bool SgBltSource::RegisterForSave(SgStream& stream) {
    if (!SgObject::RegisterForSave(stream)) {
        return false;
    }
    // This matches SaveToStream, which writes a pixel data link only when there is no file name.
    if (!fileName_ && pixelData_) {
        pixelData_->RegisterForSave(stream);
    }
    return true;
}

void SgBltSource::SaveToStream(SgStream& stream) {
    SgObject::SaveToStream(stream);
    if (fileName_) {
        stream.WriteUInt8(1);
        stream.WriteString(fileName_);
        return;
    }
    stream.WriteUInt8(0);
    stream.WriteUInt8(pixelData_ ? 1 : 0);
    if (pixelData_) {
        stream.WriteLinkId(pixelData_.Get());
    }
}

bool SgBltSource::IsEqualTo(const SgObject* other) const { return SgObject::IsEqualTo(other); }

void SgBltSource::AddViewerStrings(SgViewerStrings& lines) const {
    SgObject::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
