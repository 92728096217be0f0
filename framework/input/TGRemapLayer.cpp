/*
 * Keeps a copy of a layer's modifier keys and its scan-code map, whose misses read as key code 0.
 */
#include "framework/input/TGRemapLayer.h"

#include <algorithm>

TGRemapLayer::TGRemapLayer(std::span<const std::uint16_t> modifiers) : modifiers_(modifiers.begin(), modifiers.end()) {}

bool TGRemapLayer::MapKey(std::uint16_t scanCode, std::uint16_t keyCode) { return keys_.SetAt(scanCode, keyCode); }

std::uint16_t TGRemapLayer::Lookup(std::uint16_t scanCode) const {
    std::uint16_t keyCode = 0;
    return keys_.Lookup(scanCode, keyCode) ? keyCode : 0;
}

bool TGRemapLayer::AppliesTo(std::span<const std::uint16_t> heldKeys) const {
    // all_of over an empty modifier list is true, which makes a base layer apply with nothing
    // held.
    return std::all_of(modifiers_.begin(), modifiers_.end(), [heldKeys](std::uint16_t modifier) {
        return std::find(heldKeys.begin(), heldKeys.end(), modifier) != heldKeys.end();
    });
}
