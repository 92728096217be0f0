/*
 * Builds an old-layout scene file in one SceneBytes buffer. The constructor writes the version
 * line and three dash lines, Record and TopLevel add markers, callers write fields through
 * Fields(), and Finish appends the end marker and returns the bytes.
 */
#include "tests/support/LegacySceneWriter.h"

namespace halvorn::test {

namespace {

// Packs "a.b.c.d" for the identity-word gate.
std::uint32_t Pack(std::string_view text) {
    std::uint32_t parts[4] = {0, 0, 0, 0};
    std::size_t part = 0;
    for (const char c : text) {
        if (c == '.') {
            if (++part == 4) {
                break;
            }
        } else if (c >= '0' && c <= '9') {
            parts[part] = parts[part] * 10 + static_cast<std::uint32_t>(c - '0');
        }
    }
    return parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3];
}

}  // namespace

LegacySceneWriter::LegacySceneWriter(std::string_view versionText) : identityWords_(Pack(versionText) < 0x03030007) {
    bytes_.Line(std::string("Scenegraph File Format, Version ") + std::string(versionText));
    for (const std::size_t length : kLineLengths) {
        bytes_.Line(std::string(length, '-'));
    }
}

LegacySceneWriter& LegacySceneWriter::TopLevel() {
    bytes_.String("Top Level Object");
    return *this;
}

LegacySceneWriter& LegacySceneWriter::Record(std::string_view className, std::uint32_t identity) {
    bytes_.String(className);
    if (identityWords_) {
        bytes_.U32(identity);
    }
    return *this;
}

std::vector<std::uint8_t> LegacySceneWriter::Finish() {
    bytes_.String("End Of File");
    return bytes_.Bytes();
}

}  // namespace halvorn::test
