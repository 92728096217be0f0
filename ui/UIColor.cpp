/*
 * Reads one colour element of a layout into four float channels. Only the byte form with Type 2
 * fills the colour.
 */
#include "ui/UIColor.h"

#include <cstdint>

#include "framework/data/TGDataReader.h"

namespace {

constexpr float kChannelScale = 0.003921569f;

}  // namespace

bool UIReadColor(TGDataReader& reader, const char* name, float (&color)[4]) {
    if (!reader.EnterElement(name)) {
        return false;
    }
    std::int32_t type = -1;
    reader.ReadInt("Type", type);
    bool read = false;
    // A Type 2 element without a Color child returns false and leaves every channel unchanged.
    if (type == 2 && reader.EnterElement("Color")) {
        const char* const channels[4] = {"R", "G", "B", "A"};
        for (int i = 0; i < 4; ++i) {
            std::uint32_t value = 0;
            if (reader.ReadUInt(channels[i], value)) {
                // Example: 255 gives about 1.0 and 128 about 0.502.
                color[i] = static_cast<float>(value) * kChannelScale;
            }
        }
        reader.LeaveElement();
        read = true;
    } else if (type == 1) {
        // No code fills the named-colour table, so a named colour finds nothing.
        const char* colorName = nullptr;
        reader.ReadString("Name", colorName);
    }
    // The outer element is left on every path once it has been entered.
    reader.LeaveElement();
    return read;
}
