/*
 * Builds scene-file bytes by forwarding each field to the shared byte builder and returning the
 * builder itself, so calls chain. Header and ObjectHead are chains of those field calls in the
 * file's order. Prefix copies a leading slice so a test can feed a cut-off file.
 */
#include "tests/support/SceneBytes.h"

#include <algorithm>

namespace halvorn::test {

SceneBytes& SceneBytes::Header(std::uint32_t objectCount, std::uint32_t version, std::string_view line) {
    // The order written is not the parameter order: the text line and its line feed first, then
    // the version word, then the object count, which is the first parameter but is written last.
    return Line(line).U32(version).U32(objectCount);
}

SceneBytes& SceneBytes::Line(std::string_view text) { return Raw(text).U8('\n'); }

SceneBytes& SceneBytes::Raw(std::string_view bytes) {
    bytes_.Raw(bytes);
    return *this;
}

SceneBytes& SceneBytes::U8(std::uint8_t value) {
    bytes_.U8(value);
    return *this;
}

SceneBytes& SceneBytes::U16(std::uint16_t value) {
    bytes_.U16(value);
    return *this;
}

SceneBytes& SceneBytes::U32(std::uint32_t value) {
    bytes_.U32(value);
    return *this;
}

SceneBytes& SceneBytes::F32(float value) {
    bytes_.F32(value);
    return *this;
}

SceneBytes& SceneBytes::String(std::string_view text) {
    bytes_.String(text);
    return *this;
}

SceneBytes& SceneBytes::ObjectHead(std::string_view className, std::string_view name, std::uint32_t extraData,
                                   std::uint32_t controller) {
    // Two length-prefixed strings, then two 32-bit ids; an empty name still writes its length word
    // of zero.
    return String(className).String(name).U32(extraData).U32(controller);
}

std::vector<std::uint8_t> SceneBytes::Prefix(std::size_t count) const {
    const std::vector<std::uint8_t>& all = bytes_.Data();
    // The count is clamped to the size, so Prefix(100) on 40 bytes returns all 40 rather than
    // reading past the end.
    return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(count, all.size()))};
}

}  // namespace halvorn::test
