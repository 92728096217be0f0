#pragma once
// TGRemapLayer: one layer of the keyboard remapping: the modifier keys that must all be held for
// the layer to apply, and its map from scan code to key code.

#include <cstdint>
#include <span>
#include <vector>

#include "framework/containers/TGTMap.h"

class TGRemapLayer {
public:
    // A layer without modifiers is a base layer: it applies whatever is held.
    explicit TGRemapLayer(std::span<const std::uint16_t> modifiers = {});
    TGRemapLayer(const TGRemapLayer&) = delete;
    TGRemapLayer& operator=(const TGRemapLayer&) = delete;

    // Maps a scan code to a key code (replacing an earlier mapping); false when memory runs out.
    bool MapKey(std::uint16_t scanCode, std::uint16_t keyCode);
    // The key code of the scan code; 0 for a scan code that is not mapped.
    std::uint16_t Lookup(std::uint16_t scanCode) const;

    const std::vector<std::uint16_t>& GetModifiers() const { return modifiers_; }
    // True when every modifier is on the list of held keys (always for a base layer).
    bool AppliesTo(std::span<const std::uint16_t> heldKeys) const;

private:
    std::vector<std::uint16_t> modifiers_;
    TGTMap<std::uint16_t, std::uint16_t> keys_;
};
