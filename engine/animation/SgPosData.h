#pragma once
// Shareable holder of one position key array: the curve of a path controller and the colour keys
// of the material and light colour controllers (clones share it).

#include "engine/animation/SgAnimationKeys.h"
#include "engine/core/SgObject.h"

class SgPosData : public SgObject {
    SG_DECLARE_CLASS(SgPosData, SgObject)

public:
    SgPosData() = default;

    const SgKeyArray& GetKeys() const { return keys_; }
    std::uint32_t GetNumKeys() const { return keys_.GetCount(); }
    std::uint32_t GetType() const { return keys_.GetType(); }
    // Replaces the keys (the old ones freed); an array of another content is ignored.
    void ReplaceKeys(SgKeyArray keys);

    // Record after the SgObject part: count; when non-zero the type and the keys, filled after
    // reading. An unknown key type fails the load.
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // Same count and type, every key equal.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgObject lines, "--- SgPosData ---" and "m_uiNumKeys".
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    SgKeyArray keys_{POSITION_KEY};
};
