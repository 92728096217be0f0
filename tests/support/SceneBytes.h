#pragma once
// Builds scene-file bytes field by field for tests: the header and lines of the scene file on top
// of the shared byte builder, so fixtures do not depend on the stream's writer.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/ByteBuilder.h"

namespace halvorn::test {

class SceneBytes {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    // The one-line header of current files: the line with its line feed, the version word and the
    // object count.
    SceneBytes& Header(std::uint32_t objectCount, std::uint32_t version = 0x04000002,
                       std::string_view line = "Scenegraph File Format, Version 4.0.0.2");
    // A text line followed by a line feed.
    SceneBytes& Line(std::string_view text);
    SceneBytes& Raw(std::string_view bytes);
    SceneBytes& U8(std::uint8_t value);
    SceneBytes& U16(std::uint16_t value);
    SceneBytes& U32(std::uint32_t value);
    SceneBytes& F32(float value);
    // A 32-bit length and the characters.
    SceneBytes& String(std::string_view text);
    // The head of every named object's record: the class name, the object's name (empty: none),
    // and the ids of its first extra data and its controller.
    SceneBytes& ObjectHead(std::string_view className, std::string_view name = {}, std::uint32_t extraData = kNone,
                           std::uint32_t controller = kNone);

    const std::vector<std::uint8_t>& Bytes() const { return bytes_.Data(); }
    std::span<const std::uint8_t> Span() const { return bytes_.Span(); }
    std::size_t Size() const { return bytes_.Size(); }
    // The first `count` bytes.
    std::vector<std::uint8_t> Prefix(std::size_t count) const;

private:
    ByteBuilder bytes_;
};

}  // namespace halvorn::test
