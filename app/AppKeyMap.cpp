/*
 * Translates virtual keys through a 256-entry table built at compile time, and keeps a 128-bit set
 * of the engine codes that are down plus the Caps Lock toggle. The window procedure translates a
 * key first, then passes the code to KeyDown or KeyUp; IsKeyDown and GetModifiers read the set.
 * Codes outside 1..127 are never stored.
 */
#include "app/AppKeyMap.h"

#include <array>

namespace {

// Virtual key to engine key code: most keys keep their own number; the others are renumbered.
constexpr std::array<std::int32_t, 256> BuildTable() {
    // Zero-filled, so any key not listed below translates to 0, which KeyDown and IsKeyDown
    // ignore.
    std::array<std::int32_t, 256> table{};
    constexpr int kSame[] = {8, 9, 13, 16, 17, 18, 19, 20, 32, 44, 45, 46, 91, 92, 93};
    for (const int key : kSame)
        table[key] = key;
    for (int key = 33; key <= 40; ++key)
        table[key] = key;
    for (int key = 48; key <= 57; ++key)
        table[key] = key;
    for (int key = 65; key <= 90; ++key)
        table[key] = key;
    for (int key = 96; key <= 107; ++key)
        table[key] = key;
    for (int key = 109; key <= 123; ++key)
        table[key] = key;
    constexpr int kRenumbered[][2] = {{27, 10},  {144, 95}, {145, 124}, {186, 21}, {187, 22}, {188, 23}, {189, 24},
                                      {190, 25}, {191, 26}, {192, 27},  {219, 28}, {220, 29}, {221, 30}, {222, 31}};
    for (const auto& pair : kRenumbered)
        table[pair[0]] = pair[1];
    return table;
}

constexpr std::array<std::int32_t, 256> kTable = BuildTable();

}  // namespace

// Only the low byte indexes the table, so 0x11B reads entry 0x1B (27) and gives 10. Virtual key
// 192 gives 27.
std::int32_t AppKeyMap::TranslateKey(std::uint32_t virtualKey) { return kTable[virtualKey & 0xFFu]; }

bool AppKeyMap::IsKeyDown(std::int32_t code) const {
    if (code <= 0 || code >= 128) {
        return false;
    }
    if (code == 20 && capsLock_) {
        return true;
    }
    // The byte is code / 8 and the bit is code % 8, so code 65 is bit 1 of byte 8.
    return (down_[code >> 3] & (1u << (code & 7))) != 0;
}

void AppKeyMap::KeyDown(std::int32_t code) {
    if (code > 0 && code < 128) {
        down_[code >> 3] |= static_cast<std::uint8_t>(1u << (code & 7));
    }
}

void AppKeyMap::KeyUp(std::int32_t code) {
    if (code > 0 && code < 128) {
        down_[code >> 3] &= static_cast<std::uint8_t>(~(1u << (code & 7)));
    }
    // The toggle flips on each release of code 20, so IsKeyDown(20) stays true after its bit is
    // cleared, until the next release.
    if (code == 20) {
        capsLock_ = !capsLock_;
    }
}

std::uint32_t AppKeyMap::GetModifiers() const {
    // Reads the raw bits rather than IsKeyDown, so Caps Lock enters only through the toggle.
    // Either Windows key (91 or 92) sets MOD_WINDOWS.
    const auto bit = [this](int code) { return (down_[code >> 3] & (1u << (code & 7))) != 0; };
    std::uint32_t flags = 0;
    if (bit(17))
        flags |= MOD_CONTROL;
    if (bit(18))
        flags |= MOD_ALT;
    if (bit(91) || bit(92))
        flags |= MOD_WINDOWS;
    if (bit(16))
        flags |= MOD_SHIFT;
    if (capsLock_)
        flags |= MOD_CAPS_LOCK;
    return flags;
}
