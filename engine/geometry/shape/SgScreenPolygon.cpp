/*
 * Draws a screen-space polygon that owns copies of its positions, texture coordinates and colours,
 * plus a property bundle of its own. It draws by handing that bundle, and no effect state, to the
 * renderer. The record stores the positions with no presence word and the other two arrays behind
 * presence words, then a count of property links. Loading leaves that count in the link record for
 * LinkFromStream, which resolves that many properties into the bundle. Clones copy the arrays and
 * the bundle.
 */
#include "engine/geometry/shape/SgScreenPolygon.h"

#include <algorithm>
#include <vector>

#include "engine/core/object/SgStream.h"
#include "engine/core/properties/SgPropertyBundle.h"
#include "engine/core/scene/SgRenderer.h"
#include "engine/geometry/shape/SgGeometryStream.h"

namespace {

// A null source gives a null copy, so an absent array stays absent. Otherwise `count` entries are
// copied.
template <class T>
std::unique_ptr<T[]> CopyPolygonArray(const T* source, std::uint16_t count) {
    if (source == nullptr) {
        return nullptr;
    }
    auto copy = std::make_unique<T[]>(count);
    std::copy(source, source + count, copy.get());
    return copy;
}

}  // namespace

SgScreenPolygon::SgScreenPolygon() : bundle_(new SgPropertyBundle) {}

// Without positions the polygon has no vertices.
SgScreenPolygon::SgScreenPolygon(std::uint16_t vertexCount, const SgVector3* positions, const SgTexCoord* texCoords,
                                 const SgRGBA* colors)
    : vertexCount_(positions != nullptr ? vertexCount : 0),
      vertices_(CopyPolygonArray(positions, vertexCount_)),
      texCoords_(CopyPolygonArray(texCoords, vertexCount_)),
      colors_(CopyPolygonArray(colors, vertexCount_)),
      bundle_(new SgPropertyBundle) {}

SgScreenPolygon::~SgScreenPolygon() = default;

// The null effect state replaces whatever the previous draw set, so the polygon is drawn with its
// own properties and no effects.
void SgScreenPolygon::Draw(SgRenderer& renderer) {
    renderer.SetPropertyState(bundle_);
    renderer.SetEffectState(nullptr);
    renderer.DrawScreenPolygon(vertexCount_, vertices_.get(), texCoords_.get(), colors_.get());
}

// The constructor copies the arrays. The copy's fresh bundle is then replaced by a copy of this
// polygon's bundle.
SgObject* SgScreenPolygon::CreateClone() {
    auto* copy = new SgScreenPolygon(vertexCount_, vertices_.get(), texCoords_.get(), colors_.get());
    RecordClone(this, copy);
    copy->bundle_ = new SgPropertyBundle(*bundle_);
    return copy;
}

// Positions have no presence word and are always read; a count of 0 gives an empty array. The
// property count is checked against the bytes left at 4 bytes per link id, then left in the link
// record before the ids are read.
void SgScreenPolygon::LoadFromStream(SgStream& stream) {
    SgObject::LoadFromStream(stream);
    std::uint32_t present = 0;
    if (!stream.ReadUInt16(vertexCount_) || !SgGeometryStream::ReadArray(stream, vertexCount_, vertices_) ||
        !stream.ReadUInt32(present)) {
        return;
    }
    if (present != 0 && !SgGeometryStream::ReadArray(stream, vertexCount_, texCoords_)) {
        return;
    }
    if (!stream.ReadUInt32(present) || (present != 0 && !SgGeometryStream::ReadArray(stream, vertexCount_, colors_))) {
        return;
    }
    std::uint32_t count = 0;
    if (!stream.ReadUInt32(count) || !stream.CheckCount(count, sizeof(std::uint32_t))) {
        return;
    }
    stream.GetLinkRecord().AddLinkId(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!stream.ReadLinkId()) {
            return;
        }
    }
}

// The count comes back from the link record in load order. Resolving stops once the stream fails.
// Null links are skipped when the properties are applied.
void SgScreenPolygon::LinkFromStream(SgStream& stream) {
    SgObject::LinkFromStream(stream);
    const std::uint32_t count = stream.GetLinkRecord().TakeLinkId();
    if (count == SgLinkIdNone || stream.HasFailed()) {
        return;
    }
    std::vector<SgProperty*> properties;
    for (std::uint32_t i = 0; i < count && !stream.HasFailed(); ++i) {
        properties.push_back(stream.ResolveNextLink<SgProperty>());
    }
    // From the last to the first, so that of two properties of one kind the first listed stays.
    for (auto it = properties.rbegin(); it != properties.rend(); ++it) {
        if (*it != nullptr) {
            bundle_->ApplyProperty(*it);
        }
    }
}

// When the base step returns false, the properties are not registered again. Otherwise every
// filled slot's property is registered, so it is saved too.
bool SgScreenPolygon::RegisterForSave(SgStream& stream) {
    if (!SgObject::RegisterForSave(stream)) {
        return false;
    }
    for (std::uint32_t type = 0; type < SgPropertyBundle::kSlotCount; ++type) {
        if (SgProperty* property = bundle_->GetProperty(type)) {
            property->RegisterForSave(stream);
        }
    }
    return true;
}

// One link per slot is written, empty slots included, so the stored count is always the slot
// count. Empty slots load as null links, which linking skips.
void SgScreenPolygon::SaveToStream(SgStream& stream) {
    SgObject::SaveToStream(stream);
    stream.WriteUInt16(vertexCount_);
    SgGeometryStream::WriteArray(stream, vertices_.get(), vertexCount_);
    stream.WriteUInt32(texCoords_ ? 1 : 0);
    SgGeometryStream::WriteArray(stream, texCoords_.get(), vertexCount_);
    stream.WriteUInt32(colors_ ? 1 : 0);
    SgGeometryStream::WriteArray(stream, colors_.get(), vertexCount_);
    stream.WriteUInt32(SgPropertyBundle::kSlotCount);
    for (std::uint32_t type = 0; type < SgPropertyBundle::kSlotCount; ++type) {
        stream.WriteLinkId(bundle_->GetProperty(type));
    }
}

// Properties are compared by pointer, slot by slot, so equal but separate property objects make
// the polygons unequal.
bool SgScreenPolygon::IsEqualTo(const SgObject* other) const {
    if (!SgObject::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgScreenPolygon*>(other);
    if (vertexCount_ != o->vertexCount_ ||
        !SgGeometryStream::ArraysEqual(vertices_.get(), o->vertices_.get(), vertexCount_) ||
        !SgGeometryStream::ArraysEqual(texCoords_.get(), o->texCoords_.get(), vertexCount_) ||
        !SgGeometryStream::ArraysEqual(colors_.get(), o->colors_.get(), vertexCount_)) {
        return false;
    }
    for (std::uint32_t type = 0; type < SgPropertyBundle::kSlotCount; ++type) {
        if (bundle_->GetProperty(type) != o->bundle_->GetProperty(type)) {
            return false;
        }
    }
    return true;
}

// One line per slot follows, labelled with the property's class name or "(none)".
void SgScreenPolygon::AddViewerStrings(SgViewerStrings& lines) const {
    SgObject::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringU16("m_usVertices", vertexCount_));
    lines.push_back(SgViewerStringPointer("m_pVertex", vertices_.get()));
    lines.push_back(SgViewerStringPointer("m_pTexture", texCoords_.get()));
    lines.push_back(SgViewerStringPointer("m_pColor", colors_.get()));
    for (std::uint32_t type = 0; type < SgPropertyBundle::kSlotCount; ++type) {
        const SgProperty* property = bundle_->GetProperty(type);
        lines.push_back(
            SgViewerStringPointer(property != nullptr ? property->GetClassInfo().GetName() : "(none)", property));
    }
}
