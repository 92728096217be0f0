/*
 * Reads, writes, copies, compares and lists the maps of a texturing property. Each slot of the
 * array owns at most one Map, and the bump slot owns a BumpMap whose six floats follow the plain
 * fields in the stream form, the copy and the comparison. Loading takes two calls. LoadFromStream
 * reads the entries and leaves each map's texture link id with the stream. LinkFromStream then
 * hands the resolved textures back to the maps in the same slot order and counts the decal maps.
 * For saving, RegisterForSave registers every map's texture with the stream, and SaveToStream then
 * writes each texture by its link id.
 */
#include "engine/core/properties/SgTexturingProperty.h"

#include <algorithm>
#include <utility>

#include "engine/core/object/SgStream.h"
#include "engine/geometry/image/SgPixelData.h"
#include "engine/geometry/image/SgSourceTexture.h"
#include "engine/geometry/image/SgTexture.h"

namespace {

// Viewer names of the slots; the base map and the decal maps share the decal name.
const char* SlotViewerName(std::uint32_t slot) {
    switch (slot) {
        case SgTexturingProperty::DARK_MAP:
            return "MultiTexture Dark Map";
        case SgTexturingProperty::DETAIL_MAP:
            return "MultiTexture Detail Map";
        case SgTexturingProperty::GLOSS_MAP:
            return "MultiTexture Gloss Map";
        case SgTexturingProperty::GLOW_MAP:
            return "MultiTexture Glow Map";
        case SgTexturingProperty::BUMP_MAP:
            return "MultiTexture Bump Map";
        default:
            return "MultiTexture Decal Map";
    }
}

}  // namespace

// --- Map -----------------------------------------------------------------------------------------

SgTexturingProperty::Map::Map(SgTexture* texture, std::uint32_t textureCoordinateSet, ClampMode clamp,
                              FilterMode filter)
    : texture_(texture), clamp_(clamp), filter_(filter), textureCoordinateSet_(textureCoordinateSet) {}

SgTexturingProperty::Map::~Map() = default;

void SgTexturingProperty::Map::SetTexture(SgTexture* texture) { texture_ = texture; }

bool SgTexturingProperty::Map::Load(SgStream& stream) {
    std::uint32_t clamp = 0;
    std::uint32_t filter = 0;
    // If any read fails, false is returned with the fields partly overwritten.
    // textureCoordinateSet_ is read straight into the member, but clamp and filter go through
    // locals so that a value outside its table never reaches the enum fields.
    if (!stream.ReadLinkId() || !stream.ReadUInt32(clamp) || !stream.ReadUInt32(filter) ||
        !stream.ReadUInt32(textureCoordinateSet_)) {
        return false;
    }
    // The renderer turns both modes into device values through tables of these sizes.
    if (clamp >= kClampModeCount) {
        return stream.Fail("a texture map's clamp mode is outside its table");
    }
    if (filter >= kFilterModeCount) {
        return stream.Fail("a texture map's filter mode is outside its table");
    }
    clamp_ = static_cast<ClampMode>(clamp);
    filter_ = static_cast<FilterMode>(filter);
    std::uint16_t l = 0;
    std::uint16_t k = 0;
    if (!stream.ReadUInt16(l) || !stream.ReadUInt16(k) || !stream.ReadBool(firstFlag_) ||
        !stream.ReadBool(secondFlag_)) {
        return false;
    }
    // The two 16-bit values are read unsigned and reinterpreted as signed. For example, 0xFFB5
    // becomes -75, the K default, and Save casts back so the bits round-trip.
    l_ = static_cast<std::int16_t>(l);
    k_ = static_cast<std::int16_t>(k);
    return true;
}

void SgTexturingProperty::Map::Save(SgStream& stream) const {
    // Only the link id is written here; the texture itself is saved as its own object once
    // RegisterForSave has registered it.
    stream.WriteLinkId(texture_.Get());
    stream.WriteUInt32(clamp_);
    stream.WriteUInt32(filter_);
    stream.WriteUInt32(textureCoordinateSet_);
    stream.WriteUInt16(static_cast<std::uint16_t>(l_));
    stream.WriteUInt16(static_cast<std::uint16_t>(k_));
    stream.WriteBool(firstFlag_);
    stream.WriteBool(secondFlag_);
}

std::unique_ptr<SgTexturingProperty::Map> SgTexturingProperty::Map::Copy() const {
    // Copy construction is deleted, so a default map is made and then overwritten field by field;
    // the texture pointer is shared rather than duplicated.
    auto copy = std::make_unique<Map>();
    CopyFieldsTo(*copy);
    return copy;
}

void SgTexturingProperty::Map::CopyFieldsTo(Map& copy) const {
    copy.texture_ = texture_;
    copy.clamp_ = clamp_;
    copy.filter_ = filter_;
    copy.textureCoordinateSet_ = textureCoordinateSet_;
    copy.l_ = l_;
    copy.k_ = k_;
    copy.firstFlag_ = firstFlag_;
    copy.secondFlag_ = secondFlag_;
}

bool SgTexturingProperty::Map::FieldsEqual(const Map& other) const {
    return texture_.Get() == other.texture_.Get() && clamp_ == other.clamp_ && filter_ == other.filter_ &&
           textureCoordinateSet_ == other.textureCoordinateSet_ && l_ == other.l_ && k_ == other.k_ &&
           firstFlag_ == other.firstFlag_ && secondFlag_ == other.secondFlag_;
}

// A plain map never equals a bump map, even when the shared fields match. BumpMap::IsEqualTo
// refuses the reverse pairing, so the comparison is symmetric.
bool SgTexturingProperty::Map::IsEqualTo(const Map& other) const { return !other.IsBumpMap() && FieldsEqual(other); }

void SgTexturingProperty::Map::AddViewerStrings(SgViewerStrings& lines) const {
    lines.push_back(SgViewerStringPointer("m_spTexture ", texture_.Get()));
    lines.push_back(SgViewerStringEnum("m_eClamp ", clamp_, kClampModeNames, kClampModeCount));
    lines.push_back(SgViewerStringEnum("m_eFilter ", filter_, kFilterModeNames, kFilterModeCount));
    lines.push_back(SgViewerStringU32("m_uiTexCoord ", textureCoordinateSet_));
    lines.push_back(SgViewerStringI16("m_sL", l_));
    lines.push_back(SgViewerStringI16("m_sK", k_));
}

// --- BumpMap -------------------------------------------------------------------------------------

bool SgTexturingProperty::BumpMap::Load(SgStream& stream) {
    // The && chain short-circuits, so a failure in the map fields stops before the floats and
    // leaves them at their defaults or earlier values.
    return Map::Load(stream) && stream.ReadFloat(lumaScale_) && stream.ReadFloat(lumaOffset_) &&
           stream.ReadFloat(matrix_[0][0]) && stream.ReadFloat(matrix_[0][1]) && stream.ReadFloat(matrix_[1][0]) &&
           stream.ReadFloat(matrix_[1][1]);
}

void SgTexturingProperty::BumpMap::Save(SgStream& stream) const {
    Map::Save(stream);
    stream.WriteFloat(lumaScale_);
    stream.WriteFloat(lumaOffset_);
    stream.WriteFloat(matrix_[0][0]);
    stream.WriteFloat(matrix_[0][1]);
    stream.WriteFloat(matrix_[1][0]);
    stream.WriteFloat(matrix_[1][1]);
}

std::unique_ptr<SgTexturingProperty::Map> SgTexturingProperty::BumpMap::Copy() const {
    auto copy = std::make_unique<BumpMap>();
    CopyFieldsTo(*copy);
    copy->lumaScale_ = lumaScale_;
    copy->lumaOffset_ = lumaOffset_;
    // The 2x2 matrix is copied as four contiguous floats in row-major order.
    std::copy(&matrix_[0][0], &matrix_[0][0] + 4, &copy->matrix_[0][0]);
    return copy;
}

bool SgTexturingProperty::BumpMap::IsEqualTo(const Map& other) const {
    if (!other.IsBumpMap() || !FieldsEqual(other)) {
        return false;
    }
    // This downcast relies on the IsBumpMap check above.
    const auto& o = static_cast<const BumpMap&>(other);
    return lumaScale_ == o.lumaScale_ && lumaOffset_ == o.lumaOffset_ && matrix_[0][0] == o.matrix_[0][0] &&
           matrix_[0][1] == o.matrix_[0][1] && matrix_[1][0] == o.matrix_[1][0] && matrix_[1][1] == o.matrix_[1][1];
}

void SgTexturingProperty::BumpMap::AddBumpViewerStrings(SgViewerStrings& lines) const {
    lines.push_back(SgViewerStringFloat("m_fLumaScale", lumaScale_));
    lines.push_back(SgViewerStringFloat("m_fLumaOffset", lumaOffset_));
    lines.push_back(SgViewerStringFloat("m_fBumpMat00", matrix_[0][0]));
    lines.push_back(SgViewerStringFloat("m_fBumpMat01", matrix_[0][1]));
    lines.push_back(SgViewerStringFloat("m_fBumpMat10", matrix_[1][0]));
    lines.push_back(SgViewerStringFloat("m_fBumpMat11", matrix_[1][1]));
}

// --- SgTexturingProperty -------------------------------------------------------------------------

SgTexturingProperty::SgTexturingProperty() = default;

SgTexturingProperty::SgTexturingProperty(const char* imageFileName) {
    // A null file name becomes an empty string before it reaches CreateFromFile.
    const SgPointer<SgSourceTexture> texture =
        SgSourceTexture::CreateFromFile(imageFileName != nullptr ? imageFileName : "", SgTextureDefaultPrefs);
    maps_.SetAt(BASE_MAP, std::make_unique<Map>(texture.Get(), 0, WRAP_S_WRAP_T, FILTER_BILERP));
}

SgTexturingProperty::SgTexturingProperty(SgPixelData* pixelData) {
    const SgPointer<SgSourceTexture> texture = SgSourceTexture::CreateFromPixelData(pixelData, SgTextureDefaultPrefs);
    maps_.SetAt(BASE_MAP, std::make_unique<Map>(texture.Get(), 0, WRAP_S_WRAP_T, FILTER_BILERP));
}

SgTexturingProperty::~SgTexturingProperty() = default;

bool SgTexturingProperty::StoreMap(std::uint32_t slot, std::unique_ptr<Map> map) {
    // Slot 0xFFFFFFFF is refused because slot + 1, the size it would need, does not fit in 32
    // bits.
    if (slot == 0xFFFFFFFFu) {
        return false;
    }
    if (slot >= maps_.GetCapacity()) {
        // Growth takes the larger of double the capacity and slot + 1, capped at 0xFFFFFFFF. With
        // capacity 7, slot 9 gives max(14, 10) = 14 and slot 40 gives 41; the 64-bit arithmetic
        // keeps the doubling from wrapping.
        const std::uint64_t doubled = std::uint64_t{maps_.GetCapacity()} * 2;
        maps_.SetCapacity(static_cast<std::uint32_t>(
            std::min<std::uint64_t>(std::max<std::uint64_t>(doubled, std::uint64_t{slot} + 1), 0xFFFFFFFFu)));
    }
    maps_.SetAt(slot, std::move(map));
    return true;
}

bool SgTexturingProperty::SetMap(std::uint32_t slot, std::unique_ptr<Map> map) {
    // A null map skips the kind check, so any slot can be emptied. A BumpMap outside slot 5, or a
    // plain map in slot 5, is refused, and the unique_ptr deletes it on return.
    if (map && map->IsBumpMap() != (slot == BUMP_MAP)) {
        return false;
    }
    return StoreMap(slot, std::move(map));
}

SgTexturingProperty::Map& SgTexturingProperty::BaseMap() {
    if (GetBaseMap() == nullptr) {
        maps_.SetAt(BASE_MAP, std::make_unique<Map>());
    }
    return *GetBaseMap();
}

void SgTexturingProperty::SetBaseClampMode(ClampMode clamp) { BaseMap().SetClampMode(clamp); }

void SgTexturingProperty::SetBaseFilterMode(FilterMode filter) { BaseMap().SetFilterMode(filter); }

bool SgTexturingProperty::HasMultiTexture() const {
    // The loop starts at the dark slot, so a base map alone does not count; the size bounds it, so
    // nothing past the highest used slot is read.
    for (std::uint32_t slot = DARK_MAP; slot < maps_.GetSize(); ++slot) {
        if (GetMap(slot) != nullptr) {
            return true;
        }
    }
    return false;
}

SgObject* SgTexturingProperty::CreateClone() {
    auto* copy = new SgTexturingProperty;
    CopyMembersTo(copy);
    return copy;
}

void SgTexturingProperty::CopyMembersTo(SgTexturingProperty* copy) {
    SgProperty::CopyMembersTo(copy);
    copy->applyMode_ = applyMode_;
    copy->decalMapCount_ = decalMapCount_;
    // The copy's existing maps are dropped first so that none of its own slots survive into the
    // result.
    copy->maps_.RemoveAll();
    const std::uint32_t count = maps_.GetSize();
    if (count == 0) {
        return;
    }
    // Trailing empty slots are kept too, so that the copy compares equal to its source.
    copy->maps_.SetCapacity(std::max(copy->maps_.GetCapacity(), count));
    copy->maps_.SetElement(count - 1, nullptr);
    // Each present map copies itself through its virtual Copy, so the bump slot stays a BumpMap
    // and textures are shared.
    for (std::uint32_t slot = 0; slot < count; ++slot) {
        if (const Map* map = GetMap(slot)) {
            copy->maps_.SetElement(slot, map->Copy());
        }
    }
}

void SgTexturingProperty::LoadFromStream(SgStream& stream) {
    SgProperty::LoadFromStream(stream);
    std::uint32_t count = 0;
    if (!stream.ReadUInt32(applyMode_) || !stream.ReadUInt32(count) ||
        !stream.CheckCount(count, sizeof(std::uint32_t))) {
        return;
    }
    const bool hasBumpSlot = stream.GetVersion() >= kBumpMapVersion;
    // Existing maps are dropped first; a failing read below leaves only the entries read so far.
    maps_.RemoveAll();
    for (std::uint32_t entry = 0; entry < count; ++entry) {
        std::uint32_t present = 0;
        if (!stream.ReadUInt32(present)) {
            return;
        }
        // In an older file entry 5 goes to slot 6 and entry 6 to slot 7; from the bump version on,
        // entry i goes to slot i. The value is computed in 64 bits because entry + 1 can pass the
        // 32-bit range.
        const std::uint64_t slot = hasBumpSlot || entry < BUMP_MAP ? entry : std::uint64_t{entry} + 1;
        std::unique_ptr<Map> map;
        if (present != 0) {
            // A BumpMap is made only for slot 5 of a file with the bump slot. In older files no
            // entry maps to slot 5, because entry 5 already lands in slot 6.
            map = hasBumpSlot && slot == BUMP_MAP ? std::make_unique<BumpMap>() : std::make_unique<Map>();
            if (!map->Load(stream)) {
                return;
            }
        }
        // An absent entry is still stored, as null, so the map count reaches the last entry read.
        if (slot >= 0xFFFFFFFFu || !StoreMap(static_cast<std::uint32_t>(slot), std::move(map))) {
            stream.Fail("a texturing property has more map entries than slots");
            return;
        }
    }
}

void SgTexturingProperty::LinkFromStream(SgStream& stream) {
    SgProperty::LinkFromStream(stream);
    // The count is reset so that each link pass counts afresh.
    decalMapCount_ = 0;
    // The load kept one texture id per map it made, in slot order; slots it left empty have none.
    for (std::uint32_t slot = 0; slot < maps_.GetSize() && !stream.HasFailed(); ++slot) {
        Map* map = GetMap(slot);
        if (map == nullptr) {
            continue;
        }
        SgTexture* texture = stream.ResolveNextLink<SgTexture>();
        // When no texture resolves, the map is left as it is and is not counted as a decal.
        if (texture == nullptr) {
            continue;
        }
        map->SetTexture(texture);
        if (slot >= DECAL_MAP) {
            ++decalMapCount_;
        }
    }
}

bool SgTexturingProperty::RegisterForSave(SgStream& stream) {
    if (!SgProperty::RegisterForSave(stream)) {
        return false;
    }
    for (std::uint32_t slot = 0; slot < maps_.GetSize(); ++slot) {
        // Maps without a texture have nothing to register.
        if (const Map* map = GetMap(slot); map != nullptr && map->GetTexture() != nullptr) {
            map->GetTexture()->RegisterForSave(stream);
        }
    }
    return true;
}

void SgTexturingProperty::SaveToStream(SgStream& stream) {
    SgProperty::SaveToStream(stream);
    stream.WriteUInt32(applyMode_);
    // The count is the array size, trailing empty slots included, and every slot gets a presence
    // word, so a load puts each map back in the same slot.
    stream.WriteUInt32(maps_.GetSize());
    for (std::uint32_t slot = 0; slot < maps_.GetSize(); ++slot) {
        const Map* map = GetMap(slot);
        stream.WriteUInt32(map != nullptr ? 1 : 0);
        if (map != nullptr) {
            map->Save(stream);
        }
    }
}

bool SgTexturingProperty::IsEqualTo(const SgObject* other) const {
    if (!SgObjectNET::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgTexturingProperty*>(other);
    // The sizes must match exactly, so a trailing empty slot makes two otherwise equal properties
    // differ.
    if (applyMode_ != o->applyMode_ || maps_.GetSize() != o->maps_.GetSize()) {
        return false;
    }
    for (std::uint32_t slot = 0; slot < maps_.GetSize(); ++slot) {
        const Map* a = GetMap(slot);
        const Map* b = o->GetMap(slot);
        if ((a == nullptr) != (b == nullptr) || (a != nullptr && !a->IsEqualTo(*b))) {
            return false;
        }
    }
    return true;
}

void SgTexturingProperty::AddViewerStrings(SgViewerStrings& lines) const {
    SgProperty::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    for (std::uint32_t slot = 0; slot < maps_.GetSize(); ++slot) {
        const Map* map = GetMap(slot);
        if (map == nullptr) {
            continue;
        }
        // The value shown is the slot number itself, for example 7 for the second decal slot under
        // the decal name.
        lines.push_back(SgViewerStringU32(SlotViewerName(slot), slot));
        if (map->IsBumpMap()) {
            static_cast<const BumpMap*>(map)->AddBumpViewerStrings(lines);
        }
        map->AddViewerStrings(lines);
    }
}
