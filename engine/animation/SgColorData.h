#pragma once
// Shareable holder of one colour key array (clones share it).

#include "engine/animation/SgAnimationKeys.h"
#include "engine/core/SgObject.h"

class SgColorData : public SgObject {
    SG_DECLARE_CLASS(SgColorData, SgObject)

public:
    SgColorData() = default;

    const SgKeyArray& GetKeys() const { return keys_; }
    std::uint32_t GetNumKeys() const { return keys_.GetCount(); }
    // Replaces the keys (the old ones freed); an array of another content is ignored.
    void SetKeys(SgKeyArray keys);

    // Record after the SgObject part: count; when non-zero the type (none or linear) and the colour
    // keys (time, r, g, b, a). No fill step runs.
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    bool IsEqualTo(const SgObject* other) const override;
    // The SgObject lines, "--- SgColorData ---" and "m_uiNumKeys".
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    SgKeyArray keys_{COLOR_KEY};
};
