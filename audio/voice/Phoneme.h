#pragma once
// One mouth shape of a voice line's lip sync: which phoneme, when and for how long.

#include <cstdint>

class TGDataReader;

class Phoneme {
public:
    virtual ~Phoneme() = default;
    // Reads "PhonemeNumber" (integer), "StartTime" and "Duration" (floats); absent values keep
    // their defaults. True when all three were there.
    bool Serialize(TGDataReader& reader);

    float startTime = 0.0f;
    float duration = 0.0f;
    std::int32_t number = 0;
};
