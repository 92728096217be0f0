#include "tests/support/SceneBytes.h"

#include <algorithm>
#include <cstring>

namespace halvorn::test {

SceneBytes& SceneBytes::Header(std::uint32_t objectCount, std::uint32_t version, std::string_view line) {
    return Line(line).U32(version).U32(objectCount);
}

SceneBytes& SceneBytes::Line(std::string_view text) { return Raw(text).U8('\n'); }

SceneBytes& SceneBytes::Raw(std::string_view bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

SceneBytes& SceneBytes::U8(std::uint8_t value) {
    bytes_.push_back(value);
    return *this;
}

SceneBytes& SceneBytes::U16(std::uint16_t value) {
    return U8(static_cast<std::uint8_t>(value)).U8(static_cast<std::uint8_t>(value >> 8));
}

SceneBytes& SceneBytes::U32(std::uint32_t value) {
    return U16(static_cast<std::uint16_t>(value)).U16(static_cast<std::uint16_t>(value >> 16));
}

SceneBytes& SceneBytes::F32(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return U32(bits);
}

SceneBytes& SceneBytes::String(std::string_view text) {
    return U32(static_cast<std::uint32_t>(text.size())).Raw(text);
}

std::vector<std::uint8_t> SceneBytes::Prefix(std::size_t count) const {
    return {bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(std::min(count, bytes_.size()))};
}

}  // namespace halvorn::test
