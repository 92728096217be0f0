#pragma once
// The engine's hash map keyed by text: each key is copied on insert and freed on removal.

#include "engine/core/containers/SgTMap.h"

#include <cstdint>
#include <string>
#include <string_view>

// Text keys, compared exactly (case matters) and hashed as h = h * 33 + c over the characters taken
// as signed bytes, h starting at 0 and wrapping at 32 bits, modulo the bucket count.
struct SgTStringKeyTraits {
    using Stored = std::string;
    using View = std::string_view;

    static View ViewOf(const Stored& key) { return key; }
    static Stored Store(View key) { return Stored(key); }
    static bool Equal(View a, View b) { return a == b; }
    static std::uint32_t Hash(View key, std::uint32_t buckets) {
        std::uint32_t h = 0;
        for (const char c : key) {
            h = h * 33u + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
        }
        return h % buckets;
    }
};

template <class Value>
class SgTStringMap : public SgTMap<std::string, Value, SgTStringKeyTraits> {
public:
    using SgTMap<std::string, Value, SgTStringKeyTraits>::SgTMap;
};
