/*
 * A texture whose image comes from a file name or from pixel data, made through the factories or
 * read from scene files. Scene loading runs in three steps the stream calls in order:
 * LoadFromStream reads the record, LinkFromStream resolves the pixel-data link, and PostLinkObject
 * asks renderers to precache. Flags make each of the last two act only once. Textures naming the
 * same file are shared through the stream's texture table.
 */
#include "engine/geometry/image/SgSourceTexture.h"

#include <filesystem>

#include "engine/core/object/SgStream.h"
#include "engine/core/scene/SgRenderer.h"
#include "engine/geometry/image/SgImageLoader.h"
#include "framework/trace/TGTrace.h"

namespace {

// Files older than this could store pixel-layout preference 4, which now means the default, 5.
constexpr std::uint32_t kPreferenceFixVersion = 0x0303000C;  // 3.3.0.12
constexpr std::uint32_t kOldDefaultPixelLayout = 4;

// One switch for the whole program, read by both factories and by PostLinkObject.
constinit bool g_createRendererData = true;

}  // namespace

SgSourceTexture::SgSourceTexture() = default;

SgSourceTexture::~SgSourceTexture() = default;

void SgSourceTexture::SetCreateRendererDataAtCreation(bool create) { g_createRendererData = create; }

bool SgSourceTexture::GetCreateRendererDataAtCreation() { return g_createRendererData; }

// Returns an empty string when the name does not resolve, and callers treat that as no file. With
// a stream, the name resolves through the stream's texture resolver against the scene file's name;
// otherwise it resolves through a fresh resolver's own base directory.
std::string SgSourceTexture::ResolveImageFileName(std::string_view fileName, SgStream* stream) {
    std::string name = SgImageLoader::PlatformFileName(fileName);
    if (stream != nullptr) {
        if (!stream->GetTextures().ResolvePath(name, stream->GetFileName())) {
            return {};
        }
        return (std::filesystem::path(stream->GetTextures().GetBaseDirectory()) / name).string();
    }
    // Names given by code resolve below the installation folder the same way.
    const SgTextureResolver local;
    if (!local.ResolvePath(name, {})) {
        return {};
    }
    return (std::filesystem::path(local.GetBaseDirectory()) / name).string();
}

SgPointer<SgSourceTexture> SgSourceTexture::CreateFromFile(std::string_view fileName,
                                                           const FormatPreferences& preferences) {
    SgPointer<SgSourceTexture> texture = new SgSourceTexture;
    texture->SetPreferences(preferences);
    texture->fileName_ = std::string(fileName);
    texture->platformFileName_ = ResolveImageFileName(fileName, nullptr);
    // With the switch off, the texture is returned without any renderer data. With it on, a
    // refusing renderer makes the factory return null.
    if (g_createRendererData && !SgRenderer::BroadcastPrecacheSourceTexture(texture)) {
        TGTRACE(TGASSETMANAGER, "a renderer cannot make texture %s\n", texture->fileName_->c_str());
        return nullptr;  // the texture goes with the last reference
    }
    return texture;
}

SgPointer<SgSourceTexture> SgSourceTexture::CreateFromPixelData(SgPixelData* pixelData,
                                                                const FormatPreferences& preferences) {
    SgPointer<SgSourceTexture> texture = new SgSourceTexture;
    texture->SetPreferences(preferences);
    // No file name is set, so LoadPixelDataFromFile leaves this pixel data alone.
    texture->pixelData_ = pixelData;
    if (g_createRendererData && !SgRenderer::BroadcastPrecacheSourceTexture(texture)) {
        TGTRACE(TGASSETMANAGER, "a renderer cannot make a texture of pixel data\n");
        return nullptr;
    }
    return texture;
}

void SgSourceTexture::SetFileName(const char* name) {
    if (name != nullptr) {
        fileName_ = std::string(name);
        platformFileName_ = ResolveImageFileName(name, nullptr);
    } else {
        fileName_.reset();
        platformFileName_.clear();
    }
}

void SgSourceTexture::LoadPixelDataFromFile() {
    if (!fileName_) {
        return;
    }
    if (platformFileName_.empty()) {
        // The file may have arrived since the name was first looked for.
        platformFileName_ = ResolveImageFileName(*fileName_, nullptr);
    }
    if (platformFileName_.empty()) {
        TGTRACE(TGASSETMANAGER, "texture image %s is not a file inside the installation folder\n", fileName_->c_str());
        pixelData_ = nullptr;
        return;
    }
    // The current pixel data is offered for refilling, and whatever the loader returns, null
    // included, replaces it.
    pixelData_ = SgImageLoader::GetCurrent()->ReadFile(platformFileName_, pixelData_.Get());
}

std::uint32_t SgSourceTexture::GetWidth() const {
    // Renderer data, once made, gives the size. Without it, level 0 of the pixel data gives the
    // size, and the result is 0 when there is neither.
    if (const RendererData* data = GetRendererData()) {
        return data->GetWidth();
    }
    return pixelData_ ? pixelData_->GetWidth(0) : 0;
}

std::uint32_t SgSourceTexture::GetHeight() const {
    if (const RendererData* data = GetRendererData()) {
        return data->GetHeight();
    }
    return pixelData_ ? pixelData_->GetHeight(0) : 0;
}

// --- Scene files ---------------------------------------------------------------------------------

void SgSourceTexture::CreateFromStream(SgStream& stream) {
    // When the record names a file that an earlier texture in the same stream already shows, the
    // stream's last loaded object is swapped for that earlier texture. Links in the file then
    // reach the shared texture, and this new one goes when `texture` leaves scope.
    SgPointer<SgSourceTexture> texture = new SgSourceTexture;
    texture->LoadFromStream(stream);
    if (texture->sharedWith_) {
        stream.ReplaceLastLoaded(texture->sharedWith_);
        // Clearing it drops this texture's reference to the earlier one.
        texture->sharedWith_ = nullptr;
    }
}

void SgSourceTexture::LoadFromStream(SgStream& stream) {
    SgTexture::LoadFromStream(stream);
    // Both flags are set before any field is read, so linking and post-link still run when the
    // record ends early.
    linkPending_ = true;
    postLinkPending_ = true;
    std::uint8_t external = 0;
    if (!stream.ReadUInt8(external)) {
        return;
    }
    // A record holds either a file name or a flag with a pixel-data link, never both, and
    // SaveToStream writes them in this same order.
    if (external != 0) {
        fileName_ = stream.ReadString();
        if (fileName_) {
            platformFileName_ = ResolveImageFileName(*fileName_, &stream);
            // Textures are shared by the file they show: the resolved path where there is one, so
            // that names differing only in letter case or separators still meet.
            const std::string key =
                platformFileName_.empty() ? SgImageLoader::PlatformFileName(*fileName_) : platformFileName_;
            if (SgSourceTexture* earlier = stream.GetTextures().FindSharedTexture(key)) {
                sharedWith_ = earlier;
            } else {
                stream.GetTextures().AddSharedTexture(key, this);
            }
        }
    } else {
        std::uint8_t hasPixelData = 0;
        if (!stream.ReadUInt8(hasPixelData)) {
            return;
        }
        if (hasPixelData != 0) {
            hasPixelDataLink_ = true;
            // The link itself is resolved later in LinkFromStream through ResolveNextLink; the
            // flag records that one is due.
            stream.ReadLinkId();
        }
    }
    std::uint32_t pixelLayout = 0;
    std::uint32_t mipmap = 0;
    std::uint32_t alpha = 0;
    if (!stream.ReadUInt32(pixelLayout) || !stream.ReadUInt32(mipmap) || !stream.ReadUInt32(alpha) ||
        !stream.ReadUInt8(static_)) {
        return;
    }
    if (stream.GetVersion() < kPreferenceFixVersion && pixelLayout == kOldDefaultPixelLayout) {
        pixelLayout = kDefaultPixelLayout;
    }
    SetPreferences(pixelLayout, mipmap, alpha);
}

void SgSourceTexture::LinkFromStream(SgStream& stream) {
    // A texture shared by several records is linked in the place of each; only its own record's
    // links are its own.
    if (!linkPending_) {
        return;
    }
    // The flag is cleared before the base class links, so a repeat call for a shared texture does
    // nothing.
    linkPending_ = false;
    SgTexture::LinkFromStream(stream);
    if (hasPixelDataLink_) {
        hasPixelDataLink_ = false;
        pixelData_ = stream.ResolveNextLink<SgPixelData>();
    }
}

void SgSourceTexture::PostLinkObject() {
    if (!postLinkPending_) {
        return;
    }
    postLinkPending_ = false;
    // Renderer data that already exists, for example from a factory, is not requested again.
    if (g_createRendererData && GetRendererData() == nullptr) {
        SgRenderer::BroadcastPrecacheSourceTexture(this);
    }
}

bool SgSourceTexture::RegisterForSave(SgStream& stream) {
    if (!SgTexture::RegisterForSave(stream)) {
        return false;
    }
    // Pixel data is registered only when there is no file name, which matches the only case in
    // which SaveToStream writes a link to it.
    if (!fileName_ && pixelData_) {
        pixelData_->RegisterForSave(stream);
    }
    return true;
}

void SgSourceTexture::SaveToStream(SgStream& stream) {
    SgTexture::SaveToStream(stream);
    stream.WriteUInt8(fileName_ ? 1 : 0);
    if (fileName_) {
        stream.WriteString(fileName_);
    } else {
        stream.WriteUInt8(pixelData_ ? 1 : 0);
        if (pixelData_) {
            stream.WriteLinkId(pixelData_.Get());
        }
    }
    stream.WriteUInt32(GetPixelLayoutPreference());
    stream.WriteUInt32(GetMipmapPreference());
    stream.WriteUInt32(GetAlphaPreference());
    stream.WriteUInt8(static_);
}

bool SgSourceTexture::IsEqualTo(const SgObject* other) const {
    if (!SgTexture::IsEqualTo(other)) {
        return false;
    }
    const auto* texture = static_cast<const SgSourceTexture*>(other);
    // File names compare as optional values, so two absent names count as equal.
    if (fileName_ != texture->fileName_) {
        return false;
    }
    // Pixel data compares by content, and two null pointers count as equal.
    if ((pixelData_ == nullptr) != (texture->pixelData_ == nullptr) ||
        (pixelData_ != nullptr && !pixelData_->IsEqualTo(texture->pixelData_.Get()))) {
        return false;
    }
    return GetPreferences() == texture->GetPreferences() && static_ == texture->static_;
}

void SgSourceTexture::AddViewerStrings(SgViewerStrings& lines) const {
    SgTexture::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
}
