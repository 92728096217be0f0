#pragma once
// Loads and saves scene files of one top-level object in memory, for record tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/core/object/SgObject.h"
#include "engine/core/object/SgPointer.h"
#include "engine/core/object/SgStream.h"
#include "tests/support/SceneBytes.h"

namespace halvorn::test {

// A file of one object, which is also the only top-level object.
inline SceneBytes OneObjectFile(const std::function<void(SceneBytes&)>& record) {
    SceneBytes b;
    b.Header(1);
    record(b);
    b.U32(1).U32(0);
    return b;
}

// The one top-level object of a file in memory; null (and a test failure) when it does not load.
inline SgPointer<SgObject> LoadOne(std::span<const std::uint8_t> bytes) {
    SgStream stream;
    if (!stream.LoadFromMemory(bytes) || stream.GetTopObjectCount() != 1) {
        ADD_FAILURE() << "load failed: " << stream.GetLastResult().detail;
        return nullptr;
    }
    return stream.GetTopObject(0);
}

// The file that saving `object` as the only top-level object writes.
inline std::vector<std::uint8_t> SaveOne(SgObject* object) {
    SgStream stream;
    stream.InsertTopObject(object);
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(stream.SaveToMemory(bytes));
    return bytes;
}

}  // namespace halvorn::test
