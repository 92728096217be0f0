/*
 * Reads, writes, compares and lists the four float key groups of an SgUVData. Groups always go in
 * the fixed order U offset, V offset, U tiling, V tiling, so the loader and the saver must walk
 * them the same way.
 */
#include "engine/animation/SgUVData.h"

#include "engine/core/object/SgStream.h"

void SgUVData::ReplaceKeys(Group group, SgKeyArray keys) {
    // A group index of kGroupCount or more, or an array that does not hold float keys, is ignored;
    // the old keys then stay as they were.
    if (group < kGroupCount && keys.GetContent() == FLOAT_KEY) {
        groups_[group] = std::move(keys);
    }
}

void SgUVData::LoadFromStream(SgStream& stream) {
    SgObject::LoadFromStream(stream);
    for (SgKeyArray& group : groups_) {
        // Stops at the first group that fails to load, so the later groups keep the keys they had
        // before the load.
        if (!group.LoadFromStream(stream)) {
            return;
        }
    }
}

void SgUVData::SaveToStream(SgStream& stream) {
    SgObject::SaveToStream(stream);
    for (const SgKeyArray& group : groups_) {
        group.SaveToStream(stream);
    }
}

bool SgUVData::IsEqualTo(const SgObject* other) const {
    if (!SgObject::IsEqualTo(other)) {
        return false;
    }
    const auto* o = static_cast<const SgUVData*>(other);
    for (std::uint32_t g = 0; g < kGroupCount; ++g) {
        if (!groups_[g].IsEqualTo(o->groups_[g])) {
            return false;
        }
    }
    return true;
}

void SgUVData::AddViewerStrings(SgViewerStrings& lines) const {
    SgObject::AddViewerStrings(lines);
    lines.push_back(SgViewerHeaderString(kClassInfo.GetName()));
    lines.push_back(SgViewerStringU32("m_uiNumUOffsetKeys", GetNumKeys(U_OFFSET)));
    lines.push_back(SgViewerStringU32("m_uiNumVOffsetKeys", GetNumKeys(V_OFFSET)));
    lines.push_back(SgViewerStringU32("m_uiNumUTilingKeys", GetNumKeys(U_TILING)));
    lines.push_back(SgViewerStringU32("m_uiNumVTilingKeys", GetNumKeys(V_TILING)));
}
