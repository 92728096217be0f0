#pragma once
// Base of the shareable holders of one key array (float, position and colour key data; clones
// share them): the record, the comparison and the viewer lines are the same for every content,
// each kind fixes its content and whether its keys are filled after reading.

#include "engine/animation/SgAnimationKeys.h"
#include "engine/core/object/SgObject.h"

class SgKeyArrayData : public SgObject {
    SG_DECLARE_CLASS(SgKeyArrayData, SgObject)

public:
    const SgKeyArray& GetKeys() const { return keys_; }
    std::uint32_t GetNumKeys() const { return keys_.GetCount(); }
    std::uint32_t GetType() const { return keys_.GetType(); }
    // Replaces the keys (the old ones freed); an array of another content is ignored.
    void ReplaceKeys(SgKeyArray keys);

    // Record after the SgObject part: count; when non-zero the type and the keys. An unknown key
    // type fails the load.
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // Same count and type, every key equal.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgObject lines, "--- <class name> ---" and "m_uiNumKeys".
    void AddViewerStrings(SgViewerStrings& lines) const override;

protected:
    SgKeyArrayData(KeyContent content, bool fillAfterLoad) : keys_(content), fillAfterLoad_(fillAfterLoad) {}

private:
    SgKeyArray keys_;
    bool fillAfterLoad_;
};
