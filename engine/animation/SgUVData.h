#pragma once
// Shareable key data of a texture-coordinate controller: four float key arrays, for the U and V
// offsets and the U and V tilings (clones share it).

#include <cstdint>

#include "engine/animation/SgAnimationKeys.h"
#include "engine/core/object/SgObject.h"

class SgUVData : public SgObject {
    SG_DECLARE_CLASS(SgUVData, SgObject)

public:
    // The key groups, in record order.
    enum Group : std::uint32_t { U_OFFSET = 0, V_OFFSET = 1, U_TILING = 2, V_TILING = 3 };
    static constexpr std::uint32_t kGroupCount = 4;

    SgUVData() = default;

    const SgKeyArray& GetKeys(Group group) const { return groups_[group]; }
    std::uint32_t GetNumKeys(Group group) const { return groups_[group].GetCount(); }
    // Replaces one group's keys (the old ones freed); an array of another content is ignored.
    void ReplaceKeys(Group group, SgKeyArray keys);

    // Record after the SgObject part: the four groups in order, each a key count and, when it is
    // non-zero, the key type and the keys (filled after reading). An unknown key type fails the
    // load.
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // Equal counts, types and keys in all four groups.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgObject lines, "--- SgUVData ---" and the four counts.
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    SgKeyArray groups_[kGroupCount] = {SgKeyArray(FLOAT_KEY), SgKeyArray(FLOAT_KEY), SgKeyArray(FLOAT_KEY),
                                       SgKeyArray(FLOAT_KEY)};
};
