/*
 * Reads an RGBA colour element through any TGDataReader, turning each stored channel count into a
 * float.
 */
#include "framework/data/TGDataReader.h"

bool ReadColorElement(TGDataReader& reader, const char* name, float (&color)[4]) {
    // 255 gives about 1.0 and 128 about 0.502. Larger values are not clamped.
    constexpr float kScale = 0.003921569f;  // 1/255 as the stored colours were made with it
    if (!reader.EnterElement(name)) {
        return false;
    }
    static constexpr const char* kChannels[4] = {"R", "G", "B", "A"};
    for (int i = 0; i < 4; ++i) {
        std::uint32_t channel = 0;
        if (!reader.ReadUInt(kChannels[i], channel)) {
            return false;
        }
        color[i] = static_cast<float>(channel) * kScale;
    }
    return reader.LeaveElement();
}
