#pragma once
// Shareable list of visibility keys: a time and an on/off value each, read as a step function
// (the key in force is the last one not after the time).

#include <cstdint>
#include <vector>

#include "engine/animation/SgAnimationKeys.h"
#include "engine/core/object/SgObject.h"

class SgVisData : public SgObject {
    SG_DECLARE_CLASS(SgVisData, SgObject)

public:
    SgVisData() = default;

    const std::vector<BoolKey>& GetKeys() const { return keys_; }
    std::uint32_t GetNumKeys() const { return static_cast<std::uint32_t>(keys_.size()); }
    // Replaces the keys (the old ones freed).
    void ReplaceKeys(std::vector<BoolKey> keys) { keys_ = std::move(keys); }

    // Record after the SgObject part: count, then each key's time (float) and visible byte (any
    // non-zero byte counts as visible). A count the rest of the file cannot hold fails the load.
    void LoadFromStream(SgStream& stream) override;
    void SaveToStream(SgStream& stream) override;
    // Same count, and key by key the same time and value.
    bool IsEqualTo(const SgObject* other) const override;
    // The SgObject lines, "--- SgVisData ---" and "m_uiNumVisKeys".
    void AddViewerStrings(SgViewerStrings& lines) const override;

private:
    std::vector<BoolKey> keys_;
};
